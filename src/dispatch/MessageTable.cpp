/*
 * Holds composed messages in memory as rows of phone and text, in the order they were appended.
 * Closing empties the table and opening does not, so a fresh load closes first and then opens.
 */
#include "dispatch/MessageTable.h"

#include <utility>

namespace dispatch {

MessageTable::MessageTable(std::string name) : Dataset(std::move(name)) {}

void MessageTable::open() {
    setOpen(true);
}

void MessageTable::close() {
    // Frees the rows' memory, not only their count.
    std::vector<MessageRow>().swap(rows_);
    setOpen(false);
}

// Both texts are cut to their column sizes without notice, counted in bytes.
void MessageTable::append(std::string_view telefone, std::string_view mensagem) {
    requireOpen();
    rows_.push_back({std::string(telefone.substr(0, kTelefoneSize)), std::string(mensagem.substr(0, kMensagemSize))});
}

const MessageRow& MessageTable::row(std::size_t index) const {
    return rowAt(rows_, index);
}

std::size_t MessageTable::bytesHeld() const noexcept {
    // Capacity counts slots reserved but not yet used; the + 1 below is a heap text's terminating
    // null.
    std::size_t bytes = rows_.capacity() * sizeof(MessageRow);
    for (const MessageRow& row : rows_) {
        // Short texts live inside the string object itself.
        if (row.telefone.capacity() > std::string().capacity()) bytes += row.telefone.capacity() + 1;
        if (row.mensagem.capacity() > std::string().capacity()) bytes += row.mensagem.capacity() + 1;
    }
    return bytes;
}

}  // namespace dispatch
