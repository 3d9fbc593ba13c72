#pragma once
// `dados`: the composed messages of a scheduled send, in file order. The rows are
// packed one after another; past a bound they go on in a private temporary file,
// so a file of ten million recipients takes no more memory than one of a million.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/SpillStore.h"
#include "dispatch/Dataset.h"

namespace dispatch {

struct MessageRow {
    std::string telefone;
    std::string mensagem;
};

class MessageTable : public Dataset {
public:
    // Field sizes in characters (one byte each in Windows-1252); longer values are cut.
    static constexpr std::size_t kTelefoneSize = 30;
    static constexpr std::size_t kMensagemSize = 160;
    // Packed rows kept in memory before the rest go to the temporary file.
    static constexpr std::size_t kBytesInMemory = 16u * 1024 * 1024;

    // Opens the temporary file; by default an unnamed one that goes when it is closed.
    // Tests hand in one that fails. Without one the rows all stay in memory.
    using SpillOpener = std::function<std::FILE*()>;

    explicit MessageTable(std::string name = "dados", std::size_t bytesInMemory = kBytesInMemory,
                          SpillOpener openSpill = {});

    // Opening gives an empty table; opening an open one changes nothing.
    void open();
    // Closing discards every row, and the temporary file with them.
    void close();

    std::size_t rowCount() const noexcept { return count_; }
    // Throws TableError when the temporary file cannot take the row.
    void append(std::string_view telefone, std::string_view mensagem);
    // The row, valid until the next call; reading in order is the quick way.
    const MessageRow& row(std::size_t index) const;

    // What the rows take in memory, for the benchmark's memory figure.
    std::size_t bytesHeld() const noexcept;
    // Whether rows went to the temporary file.
    bool spilled() const noexcept { return packed_.spilled(); }

private:
    static constexpr std::size_t kIndexEvery = 64;  // rows per entry of the sparse index

    [[noreturn]] void failed(const common::SpillFailure& failure) const;

    std::size_t count_ = 0;
    common::SpillStore packed_;
    std::vector<std::uint64_t> index_;  // offset of every kIndexEvery-th row

    // The reading side: the row last read and where the next one starts.
    mutable MessageRow current_;
    mutable std::size_t nextRow_ = 0;
    mutable std::uint64_t nextOffset_ = 0;
};

}  // namespace dispatch
