#pragma once
// A batch file that stops reading in mid-send (a line that cannot be converted, an
// input/output error): no line of it may be missing from the report.
#include <exception>
#include <filesystem>
#include <string_view>

#include "dispatch/DeliveryReport.h"
#include "dispatch/RecipientFile.h"

namespace dispatch {

// Adds every recipient line from the one `file` stopped at to the end, read again
// without conversion, as nao_gravado "nao lido: <reason>", and throws the error box's text,
// "A linha N de <path> nao pode ser lida: <reason>" (Windows-1252), as a common::FileFailure
// with the system's code of an input/output error.
// `shown` is the file as the operator named it.
[[noreturn]] void failOnUnreadLine(DeliveryReport& report, const RecipientFile& file,
                                   const std::filesystem::path& shown, std::string_view envio,
                                   const std::exception& error);

}  // namespace dispatch
