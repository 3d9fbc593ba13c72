#include "dispatch/MessageTable.h"

#include <utility>

namespace dispatch {

MessageTable::MessageTable(std::string name) : name_(std::move(name)) {}

void MessageTable::open() { open_ = true; }

void MessageTable::close() {
    // Frees the rows' memory, not only their count.
    std::vector<MessageRow>().swap(rows_);
    open_ = false;
}

void MessageTable::requireOpen() const {
    if (!open_) throw TableError(name_ + ": Cannot perform this operation on a closed dataset");
}

void MessageTable::append(std::string_view telefone, std::string_view mensagem) {
    requireOpen();
    rows_.push_back({std::string(telefone.substr(0, kTelefoneSize)), std::string(mensagem.substr(0, kMensagemSize))});
}

const MessageRow& MessageTable::row(std::size_t index) const {
    requireOpen();
    if (index >= rows_.size()) throw TableError(name_ + ": Record not found");
    return rows_[index];
}

std::size_t MessageTable::bytesHeld() const noexcept {
    std::size_t bytes = rows_.capacity() * sizeof(MessageRow);
    for (const MessageRow& row : rows_) {
        // Short texts live inside the string object itself.
        if (row.telefone.capacity() > std::string().capacity()) bytes += row.telefone.capacity() + 1;
        if (row.mensagem.capacity() > std::string().capacity()) bytes += row.mensagem.capacity() + 1;
    }
    return bytes;
}

}  // namespace dispatch
