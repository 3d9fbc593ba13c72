/*
 * Keeps rows as length-prefixed records packed end to end in a spill store, which reports its
 * failures as SpillFailure and has them rethrown here as TableError. Appending notes the offset of
 * the first row in each block of kIndexEvery, and reading starts from such an offset or from where
 * the last read stopped. Reads move that shared position even though they are const, so two
 * readers of one table disturb each other.
 */
#include "dispatch/MessageTable.h"

#include <cstring>
#include <utility>

namespace dispatch {
namespace {

// A row: the two lengths, then the texts; both fit a byte once cut to their fields.
constexpr std::size_t kRowHead = 2;
static_assert(MessageTable::kTelefoneSize <= 255 && MessageTable::kMensagemSize <= 255);

}  // namespace

MessageTable::MessageTable(std::string name, std::size_t bytesInMemory, SpillOpener openSpill)
    : Dataset(std::move(name)), packed_(bytesInMemory, std::move(openSpill)) {}

void MessageTable::open() {
    setOpen(true);
}

void MessageTable::close() {
    // Frees the rows' memory, not only their count, and removes the file.
    packed_.clear();
    // Swapping with an empty vector gives the index's memory back, which clear() would not; the
    // read position returns to zero so that a reopened table starts at its first row.
    std::vector<std::uint64_t>().swap(index_);
    count_ = 0;
    nextRow_ = 0;
    nextOffset_ = 0;
    setOpen(false);
}

void MessageTable::failed(const common::SpillFailure& failure) const {
    throw TableError(failure.code(), name() + ": nao foi possivel " + (failure.writing() ? "gravar" : "ler") +
                                         " o arquivo temporario (" + std::strerror(failure.code().value()) + ")");
}

void MessageTable::append(std::string_view telefone, std::string_view mensagem) {
    requireOpen();
    // Cutting comes before the lengths are stored: each must fit its byte, and the row buffer
    // holds exactly the two full fields.
    telefone = telefone.substr(0, kTelefoneSize);
    mensagem = mensagem.substr(0, kMensagemSize);
    char row[kRowHead + kTelefoneSize + kMensagemSize];
    row[0] = static_cast<char>(telefone.size());
    row[1] = static_cast<char>(mensagem.size());
    std::memcpy(row + kRowHead, telefone.data(), telefone.size());
    std::memcpy(row + kRowHead + telefone.size(), mensagem.data(), mensagem.size());
    const std::uint64_t at = packed_.end();
    try {
        packed_.append(std::string_view(row, kRowHead + telefone.size() + mensagem.size()));
    } catch (const common::SpillFailure& failure) {
        failed(failure);
    }
    // Runs only once the row is stored, so a failed append adds neither an index entry nor a row
    // to the count.
    if (count_ % kIndexEvery == 0) index_.push_back(at);
    ++count_;
}

const MessageRow& MessageTable::row(std::size_t index) const {
    requireOpen();
    if (index >= count_) throw TableError(name() + ": Record not found");
    // For row 130 after a jump, reading restarts at row 128 with index_[2], passes over 128 and
    // 129 by their heads alone, then copies 130. Asking for the same row twice also counts as a
    // jump.
    if (index != nextRow_) {
        // Out of order: from the nearest indexed row before it.
        nextRow_ = index - index % kIndexEvery;
        nextOffset_ = index_[index / kIndexEvery];
    }
    try {
        for (;;) {
            const std::string_view head = packed_.read(nextOffset_, kRowHead);
            const auto telefoneSize = static_cast<unsigned char>(head[0]);
            const auto mensagemSize = static_cast<unsigned char>(head[1]);
            const std::size_t size = kRowHead + telefoneSize + mensagemSize;
            if (nextRow_ == index) {
                const std::string_view bytes = packed_.read(nextOffset_, size);
                current_.telefone.assign(bytes.substr(kRowHead, telefoneSize));
                current_.mensagem.assign(bytes.substr(kRowHead + telefoneSize, mensagemSize));
            }
            nextOffset_ += size;
            if (nextRow_++ == index) return current_;
        }
    } catch (const common::SpillFailure& failure) {
        failed(failure);
    }
}

std::size_t MessageTable::bytesHeld() const noexcept {
    return packed_.bytesHeld() + index_.capacity() * sizeof(std::uint64_t) + current_.telefone.capacity() +
           current_.mensagem.capacity();
}

}  // namespace dispatch
