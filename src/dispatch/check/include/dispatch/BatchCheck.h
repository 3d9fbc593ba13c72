#pragma once
// The pre-send check of a batch file: what the sends would read from it and
// what in it is likely a mistake, found without connecting to anything.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "batch/LineNumber.h"
#include "dispatch/OptOutList.h"
#include "dispatch/TextEncoding.h"

namespace dispatch {

enum class FindingKind {
    // The file as a whole
    NotText,              // blocking: binary data, or UTF-16/UTF-32
    NoRecipients,         // blocking: fewer than three non-blank lines
    Utf8Text,             // would reach the store as "OlÃ¡" unless converted
    Utf8NotConvertible,   // a character Windows-1252 lacks (first such line)
    MixedLineEnds,        // LF and CR LF in one file
    CtrlZBeforeEnd,       // text after a Ctrl-Z that starts a line is never read
    UnfilledPlaceholder,  // $par...$-like text in the template that no field fills
    LongMessages,         // composed messages over 160 characters: the scheduled send cuts them
    OverStoreWidth,       // longer than envio.TamanhoMaximo: a store may cut them with no error
    // One line each
    NulBytes,
    ControlCharacters,    // below 32 (tab aside) or 127
    LoneCarriageReturns,  // dropped by the reading: the text around them is joined
    CtrlZInsideLine,      // the rest of the line is skipped
    EmptyPhone,
    PhoneNotDigits,
    PhoneTooShort,
    PhoneTooLong,
    DuplicatePhone,
    TooManyFields,  // past telefone and par1..par5: ignored
    EmptyMessage,
};

enum class Severity { Warning, Blocking };
Severity severityOf(FindingKind kind);
// Stable names for scripts and the JSON output.
const char* findingCode(FindingKind kind);

struct Finding {
    FindingKind kind;
    batch::LineNumber line;       // as the log shows it; 0 for the file
    batch::LineNumber firstLine;  // DuplicatePhone: the line that had the phone first
    std::int64_t count = 0;       // how many: bytes, fields, digits, messages, as the kind says
    std::string detail;           // Windows-1252: the phone, the placeholder
};

enum class Verdict { Ok, Warnings, Blocking };

struct MessageFigures {
    std::int64_t longest = 0;  // characters of the longest composed message
    batch::LineNumber longestLine;
    std::int64_t overLimit = 0;       // messages longer than the scheduled send keeps
    std::int64_t overStoreWidth = 0;  // longer than the store's width, when one is set
    std::int64_t gsm7Messages = 0;
    std::int64_t ucs2Messages = 0;
    std::int64_t mostParts = 0;
    std::int64_t totalParts = 0;
};

struct BatchCheck {
    std::filesystem::path path;
    bool hasLabel = false, hasTemplate = false;
    std::string layoutLabel, messageTemplate;  // as read (Windows-1252 bytes, or UTF-8 ones)
    std::int64_t recipientLines = 0;
    std::int64_t blankLines = 0;
    std::vector<int> placeholdersUsed;  // 1..5: $par1$..$par5$ in the template
    std::vector<std::string> unfilledPlaceholders;
    EncodingScan encoding;
    MessageFigures messages;
    std::vector<Finding> findings;               // file-wide ones first, then by line
    std::vector<batch::LineNumber> listedLines;  // recipients on the opt-out list: no send reaches them
    std::optional<std::int64_t> storeWidth;      // envio.TamanhoMaximo, when the settings give it

    Verdict verdict() const;
};

// Reads the file by the sends' own rules, its recipients held against `list` when given and
// its messages against the store's width when one is given. Throws batch::FileError when it
// cannot be read.
BatchCheck checkBatchFile(const std::filesystem::path& path, const OptOutList* list = nullptr,
                          std::optional<std::int64_t> storeWidth = std::nullopt);

}  // namespace dispatch
