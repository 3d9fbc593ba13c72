#pragma once
// The question a send asks before anything else when its file looks like UTF-8:
// convert it to the tool's Windows-1252, send its bytes as they are, or stop.
#include <filesystem>
#include <optional>
#include <string>

#include "batch/LineNumber.h"
#include "dispatch/SendPort.h"
#include "dispatch/TextEncoding.h"

namespace dispatch {

inline constexpr char kUtf8Question[] =
    "O arquivo parece estar em UTF-8. Converter para Windows-1252 antes de enviar ?";
// Logged right after "Abrindo arquivo : " when the file is converted.
inline constexpr char kConversionLogLine[] = "Arquivo convertido de UTF-8 para Windows-1252";

// "A linha N do arquivo tem um caractere que o Windows-1252 não representa, confira !"
std::string unconvertibleLineText(batch::LineNumber line);

// No question for a file that is not UTF-8 with non-ASCII text, nor for one that
// cannot be read (the send's own opening reports that). nullopt: the handler ends,
// after Cancel, or after Yes on a file with a character Windows-1252 lacks.
std::optional<TextConversion> askTextConversion(SendPort& window, const std::filesystem::path& path);

}  // namespace dispatch
