#include "dispatch/RecipientFile.h"

#include "batch/ComposeMessage.h"
#include "batch/Record.h"

namespace dispatch {

RecipientFile::RecipientFile(const std::filesystem::path& path) : reader_(path) {}

std::optional<NumberedLine> RecipientFile::next() {
    auto read = reader_.next();
    if (!read) return std::nullopt;
    NumberedLine line{read->number, std::move(read->text)};
    if (line.number == 1) layoutLabel_ = line.text;
    if (line.number == 2) messageTemplate_ = line.text;
    return line;
}

ComposedMessage RecipientFile::compose(const NumberedLine& line) const {
    const auto record = batch::SplitRecipientLine(line.text);
    return ComposedMessage{record.telefone, batch::ComposeMessage(messageTemplate_, record)};
}

}  // namespace dispatch
