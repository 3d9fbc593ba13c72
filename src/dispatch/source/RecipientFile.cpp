#include "dispatch/RecipientFile.h"

#include "batch/ComposeMessage.h"
#include "batch/FileError.h"
#include "batch/Record.h"
#include "dispatch/ShownPath.h"

namespace dispatch {

RecipientFile::RecipientFile(const std::filesystem::path& path, TextConversion conversion)
    : reader_(path), conversion_(conversion) {}

std::optional<NumberedLine> RecipientFile::next() {
    auto read = reader_.next();
    if (!read) return std::nullopt;
    if (conversion_ != TextConversion::None) {
        // Checked when the operator chose to convert; the file may have changed since.
        auto converted = convertLine(read->text, read->number, conversion_);
        if (!converted)
            throw UnconvertibleLine("A linha " + std::to_string(read->number.value()) + " de \"" +
                                    pathText(reader_.path()).bytes() + "\" nao pode ser convertida para Windows-1252");
        read->text = std::move(*converted);
    }
    lastNumber_ = read->number;
    NumberedLine line{read->number, std::move(read->text)};
    if (line.number == batch::kLayoutLine) layoutLabel_ = line.text;
    if (line.number == batch::kTemplateLine) messageTemplate_ = line.text;
    return line;
}

ComposedMessage RecipientFile::compose(const NumberedLine& line) const {
    const auto record = batch::SplitRecipientLine(line.text);
    return ComposedMessage{record.telefone, batch::ComposeMessage(messageTemplate_, record)};
}

}  // namespace dispatch
