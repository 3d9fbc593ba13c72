#include "dispatch/MessageTable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/Files.h"

namespace dispatch {
namespace {

// A row: the two lengths, then the texts; both fit a byte once cut to their fields.
constexpr std::size_t kRowHead = 2;
constexpr std::size_t kWindowBytes = 64 * 1024;
static_assert(MessageTable::kTelefoneSize <= 255 && MessageTable::kMensagemSize <= 255);

}  // namespace

MessageTable::MessageTable(std::string name, std::size_t bytesInMemory, SpillOpener openSpill)
    : Dataset(std::move(name)),
      bytesInMemory_(bytesInMemory),
      openSpill_(openSpill ? std::move(openSpill) : SpillOpener([] { return common::openTemporaryFile(); })) {}

void MessageTable::open() {
    setOpen(true);
}

void MessageTable::close() {
    // Frees the rows' memory, not only their count, and removes the file.
    std::string().swap(packed_);
    std::vector<std::uint64_t>().swap(index_);
    std::vector<char>().swap(window_);
    spill_.reset();
    count_ = 0;
    end_ = 0;
    spillStart_ = kNoSpill;
    nextRow_ = 0;
    nextOffset_ = 0;
    windowSize_ = 0;
    reading_ = false;
    windowStart_ = 0;
    setOpen(false);
}

void MessageTable::append(std::string_view telefone, std::string_view mensagem) {
    requireOpen();
    telefone = telefone.substr(0, kTelefoneSize);
    mensagem = mensagem.substr(0, kMensagemSize);
    char row[kRowHead + kTelefoneSize + kMensagemSize];
    row[0] = static_cast<char>(telefone.size());
    row[1] = static_cast<char>(mensagem.size());
    std::memcpy(row + kRowHead, telefone.data(), telefone.size());
    std::memcpy(row + kRowHead + telefone.size(), mensagem.data(), mensagem.size());
    const std::size_t size = kRowHead + telefone.size() + mensagem.size();

    if (!spilled() && packed_.size() + size > bytesInMemory_) {
        // No room for a file: the rest stays in memory, as a short send's rows do.
        spill_.reset(openSpill_());
        if (spill_) spillStart_ = end_;
    }
    if (spilled()) {
        if (reading_) {
            // Back from reading to the end, where rows are added.
            if (std::fseek(spill_.get(), 0, SEEK_END) != 0) failed("gravar");
            reading_ = false;
        }
        if (std::fwrite(row, 1, size, spill_.get()) != size) failed("gravar");
    } else {
        // Grown by doubling, but never past the bound: that is all memory may hold.
        if (packed_.size() + size > packed_.capacity())
            packed_.reserve(std::max(packed_.size() + size, std::min(bytesInMemory_, 2 * packed_.capacity())));
        packed_.append(row, size);
    }
    if (count_ % kIndexEvery == 0) index_.push_back(end_);
    end_ += size;
    ++count_;
}

void MessageTable::failed(const char* what) const {
    const int error = errno;
    throw TableError(std::error_code(error, std::generic_category()),
                     name() + ": nao foi possivel " + what + " o arquivo temporario (" + std::strerror(error) + ")");
}

void MessageTable::fill(std::uint64_t offset, std::size_t size) const {
    // Read on from the start of the file, never by seeking, which long offsets break on
    // some platforms; rows are read in order, so the file is read once.
    if (!reading_) {
        if (std::fflush(spill_.get()) != 0) failed("gravar");
        reading_ = true;
        windowStart_ = end_;  // nothing read yet: start over below
    }
    if (offset < windowStart_) {
        std::rewind(spill_.get());
        windowStart_ = spillStart_;
        windowSize_ = 0;
    }
    window_.resize(kWindowBytes);
    const std::uint64_t windowEnd = windowStart_ + windowSize_;  // where the file's reading stands
    if (offset <= windowEnd) {
        const auto keep = static_cast<std::size_t>(windowEnd - offset);
        std::memmove(window_.data(), window_.data() + (offset - windowStart_), keep);
        windowSize_ = keep;
    } else {
        for (std::uint64_t skip = offset - windowEnd; skip > 0;) {
            const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(skip, kWindowBytes));
            if (std::fread(window_.data(), 1, chunk, spill_.get()) != chunk) failed("ler");
            skip -= chunk;
        }
        windowSize_ = 0;
    }
    windowStart_ = offset;
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes - windowSize_, end_ - (offset + windowSize_)));
    if (std::fread(window_.data() + windowSize_, 1, want, spill_.get()) != want) failed("ler");
    windowSize_ += want;
    if (size > windowSize_) failed("ler");
}

const char* MessageTable::bytesAt(std::uint64_t offset, std::size_t size) const {
    if (offset < spillStart_) return packed_.data() + offset;
    if (!reading_ || offset < windowStart_ || offset + size > windowStart_ + windowSize_) fill(offset, size);
    return window_.data() + (offset - windowStart_);
}

const MessageRow& MessageTable::row(std::size_t index) const {
    requireOpen();
    if (index >= count_) throw TableError(name() + ": Record not found");
    if (index != nextRow_) {
        // Out of order: from the nearest indexed row before it.
        nextRow_ = index - index % kIndexEvery;
        nextOffset_ = index_[index / kIndexEvery];
    }
    for (;;) {
        const char* head = bytesAt(nextOffset_, kRowHead);
        const auto telefoneSize = static_cast<unsigned char>(head[0]);
        const auto mensagemSize = static_cast<unsigned char>(head[1]);
        const std::size_t size = kRowHead + telefoneSize + mensagemSize;
        if (nextRow_ == index) {
            const char* bytes = bytesAt(nextOffset_, size);
            current_.telefone.assign(bytes + kRowHead, telefoneSize);
            current_.mensagem.assign(bytes + kRowHead + telefoneSize, mensagemSize);
        }
        nextOffset_ += size;
        if (nextRow_++ == index) return current_;
    }
}

std::size_t MessageTable::bytesHeld() const noexcept {
    return packed_.capacity() + index_.capacity() * sizeof(std::uint64_t) + window_.capacity() +
           current_.telefone.capacity() + current_.mensagem.capacity();
}

}  // namespace dispatch
