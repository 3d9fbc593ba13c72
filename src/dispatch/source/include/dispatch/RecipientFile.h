#pragma once
// A batch file read for sending: its non-blank lines in order, the label and the
// template kept as they pass, and each recipient line turned into its message.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "batch/BatchFileReader.h"
#include "batch/LineNumber.h"
#include "dispatch/TextEncoding.h"

namespace dispatch {

struct NumberedLine {
    batch::LineNumber number;  // label and template included
    std::string text;          // as read, untrimmed
    bool isRecipient() const noexcept { return number > batch::kTemplateLine; }
};

struct ComposedMessage {
    std::string telefone;
    std::string mensagem;
};

class RecipientFile {
public:
    // Throws batch::FileError when the file cannot be opened. Lines are converted as asked.
    explicit RecipientFile(const std::filesystem::path& path, TextConversion conversion = TextConversion::None);

    // The next non-blank line, or nullopt at the end; read errors, and a line that
    // cannot be converted, throw batch::FileError.
    std::optional<NumberedLine> next();

    // The number of the last line read whole; the next one is the one a read error stopped at.
    batch::LineNumber lastNumber() const noexcept { return lastNumber_; }
    const std::filesystem::path& path() const noexcept { return reader_.path(); }

    const std::string& layoutLabel() const noexcept { return layoutLabel_; }
    const std::string& messageTemplate() const noexcept { return messageTemplate_; }

    // Only for a recipient line, once the template has passed.
    ComposedMessage compose(const NumberedLine& line) const;

private:
    batch::BatchFileReader reader_;
    TextConversion conversion_;
    std::string layoutLabel_;
    std::string messageTemplate_;
    batch::LineNumber lastNumber_;
};

// Thrown for a line that cannot be converted as the operator chose.
class UnconvertibleLine : public batch::FileError {
public:
    using batch::FileError::FileError;
};

}  // namespace dispatch
