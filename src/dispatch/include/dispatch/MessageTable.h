#pragma once
// `dados`: the composed messages of a scheduled send, in file order.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

    explicit MessageTable(std::string name = "dados");

    // Opening gives an empty table; opening an open one changes nothing.
    void open();
    // Closing discards every row.
    void close();

    std::size_t rowCount() const noexcept { return rows_.size(); }
    void append(std::string_view telefone, std::string_view mensagem);
    const MessageRow& row(std::size_t index) const;

    // What the rows take, for the benchmark's memory figure.
    std::size_t bytesHeld() const noexcept;

private:
    std::vector<MessageRow> rows_;
};

}  // namespace dispatch
