/*
 * Closes the report of a send whose batch file stopped being readable partway. It reads the file
 * again with the plain batch reader, adds the line that failed and those after it as not stored,
 * with the reason, and then always throws a failure naming that line. The added rows thereby reach
 * the pendentes file too.
 */
#include "dispatch/UnreadLines.h"

#include <stdexcept>
#include <string>
#include <system_error>

#include "batch/BatchFileReader.h"
#include "batch/FileErrorText.h"
#include "batch/Record.h"
#include "common/CodePage.h"
#include "common/FileFailure.h"
#include "dispatch/ReadingLog.h"

namespace dispatch {
namespace {

std::string reasonOf(const std::exception& error) {
    if (dynamic_cast<const UnconvertibleLine*>(&error) != nullptr) return "nao pode ser convertida para Windows-1252";
    if (const auto* file = dynamic_cast<const batch::FileError*>(&error); file && !file->path().empty())
        return codepage::fromUtf8(batch::readFailureReason(file->errorNumber())).bytes();
    return platformErrorText(error).bytes();
}

}  // namespace

void failOnUnreadLine(DeliveryReport& report, const RecipientFile& file, const std::filesystem::path& shown,
                      std::string_view envio, const std::exception& error) {
    const std::string reason = reasonOf(error);
    const std::string detalhe = "nao lido: " + reason;
    // The first line the send did not get: if 41 was the last one read, 42 is where it stopped.
    const batch::LineNumber stoppedAt = file.lastNumber() + 1;
    try {
        batch::BatchFileReader again(file.path());
        while (auto line = again.next()) {
            // Lines before stoppedAt were already handed out by the first reading, and those up to
            // the template line are no recipients.
            if (line->number < stoppedAt || line->number <= batch::kTemplateLine) continue;
            const batch::Record record = batch::SplitRecipientLine(line->text);
            const ReportRow row = report.add(line->number, record.telefone, envio, line->text);
            report.mark(row, Situacao::NaoGravado, detalhe);
        }
    } catch (const std::exception&) {
        // Past an input/output error nothing more reads; the box says where it stopped.
    }
    // The system's code goes with it: where the send's end is decided, a failing disk is not a bad line.
    std::error_code code;
    // An error number of 0 leaves code empty, so the failure then carries only its text.
    if (const auto* failed = dynamic_cast<const batch::FileError*>(&error); failed && failed->errorNumber() != 0)
        code = std::error_code(failed->errorNumber(), std::generic_category());
    throw common::FileFailure(code, common::Cp1252Text("A linha " + std::to_string(stoppedAt.value()) + " de " +
                                                       pathText(shown).bytes() + " nao pode ser lida: " + reason));
}

}  // namespace dispatch
