#include "cli/Commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "batch/FileError.h"
#include "batch/RecordCount.h"
#include "cli/ApiPassword.h"
#include "cli/CheckReport.h"
#include "cli/ScheduleRows.h"
#include "cli/TerminalWindow.h"
#include "dispatch/BatchCheck.h"
#include "dispatch/DeliveryReportFile.h"
#include "dispatch/InstantSend.h"
#include "dispatch/JournalRecovery.h"
#include "dispatch/MessageTable.h"
#include "dispatch/SchedulePreparation.h"
#include "dispatch/ScheduleTable.h"
#include "dispatch/ScheduledSend.h"
#include "common/CodePage.h"
#include "gateway/ConnectionSettings.h"
#include "gateway/MessageStore.h"
#include "common/Interruption.h"
#include "common/SecretText.h"

namespace cli {

namespace {

constexpr const char* kProgram = "remessa-cli: ";

// The log of a send: standard output, or a file appended to and readable by its owner only.
class LogTarget {
public:
    explicit LogTarget(const std::optional<std::string>& file) {
        if (!file) return;
        const int fd = ::open(file->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) throw UsageError{"não abre o arquivo de log " + *file + ": " + std::strerror(errno)};
        ::close(fd);
        file_ = std::make_unique<std::ofstream>(*file, std::ios::app | std::ios::binary);
        if (!*file_) throw UsageError{"não abre o arquivo de log " + *file};
    }
    std::ostream& stream() { return file_ ? *file_ : std::cout; }

private:
    std::unique_ptr<std::ofstream> file_;
};

struct SendSetup {
    std::filesystem::path file;
    dispatch::ApiCredentials credentials;
};

SendSetup prepare(const Options& options) {
    SendSetup setup;
    // The log names the file by its full path, as the window's dialog gives it.
    setup.file = std::filesystem::absolute(options.file);
    setup.credentials.login = codepage::fromUtf8(*options.login);
    std::string password = obtainPassword(options.passwordFile);
    setup.credentials.password = codepage::fromUtf8(password);
    common::wipeSecret(password);
    return setup;
}

std::int64_t recipientsIn(const std::filesystem::path& file) {
    try {
        return batch::numberOfRecordsInFile(file);
    } catch (const batch::FileError&) {
        return 0;  // the send's own opening says what is wrong
    }
}

// Runs one click of a send; an escaped error is told as the window's error box would.
template <typename Click>
bool runClick(TerminalWindow& window, std::ostream& err, Click click) {
    try {
        click();
        return true;
    } catch (const std::exception& error) {
        window.endProgress();
        err << kProgram << codepage::toUtf8(error.what()) << "\n";
        return false;
    }
}

// Each recipient's outcome decides; a send that never got a round trip out sent nothing.
int exitCode(const dispatch::SendOutcome& outcome) {
    if (outcome.interrupted || common::stopRequested()) return common::stopExitStatus();
    if (!outcome.submitted) return kNothingSent;
    if (!outcome.report || outcome.counts.naoGravado > 0 || outcome.counts.incerto > 0) return kSomeNotStored;
    return kAllStored;
}

}  // namespace

void reportInterruptedSends(std::ostream& err) {
    for (const auto& send : dispatch::recoverInterruptedSends(dispatch::defaultDeliveryFolder()))
        err << kProgram << codepage::toUtf8(dispatch::interruptedSendNotice(send)) << "\n";
}

int runConferir(const Options& options, std::ostream& out, std::ostream& err) {
    try {
        const auto check = dispatch::checkBatchFile(options.file);
        out << (options.json ? checkJson(check) : checkText(check));
        return checkExitCode(check);
    } catch (const batch::FileError& error) {
        err << kProgram << codepage::toUtf8(error.what()) << "\n";
        return 2;
    }
}

int runEnviar(const Options& options, std::ostream& /*out*/, std::ostream& err) {
    LogTarget log(options.logFile);
    const SendSetup setup = prepare(options);
    // From here a stop finishes the round trip on the wire and writes the report; until the
    // password is in, Ctrl-C ends the program as usual. A closed pipe ends nothing.
    common::installStopHandlers();
    TerminalWindow window(setup.file, log.stream(), err, options.utf8, false, options.sendAnyway);
    const std::int64_t recipients = recipientsIn(setup.file);
    window.showProgress(std::make_unique<ProgressCounter>(recipients));

    gateway::MessageStore store(gateway::defaultSettingsPath());
    dispatch::InstantSend send(store, window, [&] { return setup.credentials; });
    runClick(window, err, [&] { send.Button1Click(); });
    window.endProgress();
    return exitCode(send.outcome());
}

int runProgramar(const Options& options, std::ostream& /*out*/, std::ostream& err) {
    LogTarget log(options.logFile);
    dispatch::ScheduleTable tmp;
    dispatch::MessageTable dados;
    {
        // The rows are checked for form before anything is read or asked.
        dispatch::ScheduleTable trial;
        trial.open();
        fillSchedule(trial, options.rows);
    }
    const SendSetup setup = prepare(options);
    common::installStopHandlers();  // as for enviar
    TerminalWindow window(setup.file, log.stream(), err, options.utf8, options.ask, options.sendAnyway);

    // "Arquivo : Selecionar": the file is counted and the schedule starts empty.
    dispatch::SchedulePreparation preparation(window, tmp);
    if (!runClick(window, err, [&] { preparation.Button2Click(); })) return kNothingSent;
    if (!tmp.isOpen()) return kNothingSent;  // the UTF-8 question was not answered
    fillSchedule(tmp, options.rows);

    std::vector<std::int64_t> quantities;
    for (const auto& row : tmp.fromFirst()) quantities.push_back(row.qtdValue());
    const std::int64_t recipients = window.qtdDestinos();
    window.showProgress(std::make_unique<ProgressCounter>(recipients, quantities));

    gateway::MessageStore store(gateway::defaultSettingsPath());
    dispatch::ScheduledSend send(store, window, tmp, dados, [&] { return setup.credentials; });
    runClick(window, err, [&] { send.Button5Click(); });
    window.endProgress();
    return exitCode(send.outcome());
}

}  // namespace cli
