#include "cli/Commands.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "batch/FileError.h"
#include "batch/RecordCount.h"
#include "cli/ApiPassword.h"
#include "cli/CheckReport.h"
#include "cli/FailureText.h"
#include "cli/FlushingStore.h"
#include "cli/InputFile.h"
#include "cli/LogTarget.h"
#include "cli/ScheduleRows.h"
#include "cli/TerminalPort.h"
#include "common/CodePage.h"
#include "common/Interruption.h"
#include "common/PathText.h"
#include "common/SecretText.h"
#include "dispatch/BatchCheck.h"
#include "dispatch/DeliveryReportFile.h"
#include "dispatch/InstantSend.h"
#include "dispatch/JournalRecovery.h"
#include "dispatch/MessageTable.h"
#include "dispatch/OptOutList.h"
#include "dispatch/SchedulePreparation.h"
#include "dispatch/ScheduleTable.h"
#include "dispatch/ScheduledSend.h"
#include "gateway/ConnectionSettings.h"
#include "gateway/MessageStore.h"

namespace cli {

namespace {

constexpr const char* kProgram = "remessa-cli: ";

struct SendSetup {
    std::filesystem::path file;
    dispatch::ApiCredentials credentials;
};

SendSetup prepare(const Options& options, const InputFile& input) {
    SendSetup setup;
    // The log names the file by its full path, as the window's dialog gives it.
    setup.file = std::filesystem::absolute(input.path());
    setup.credentials.login = codepage::fromUtf8(common::Utf8View(*options.login)).bytes();
    std::string password = obtainPassword(options);
    setup.credentials.password = codepage::fromUtf8(common::Utf8View(password)).bytes();
    common::wipeSecret(password);
    return setup;
}

// What the log calls a batch read from standard input or a pipe.
common::Utf8Text readFrom(const InputFile& input) {
    if (!input.copied()) return {};
    if (input.argument() == "-") return "entrada padr\xC3\xA3o";
    return "pipe " + common::Utf8Text(input.argument());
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
bool runClick(TerminalPort& window, std::ostream& err, Click click) {
    try {
        click();
        return true;
    } catch (const std::exception& error) {
        window.endProgress();
        err << kProgram << failureText(error) << "\n";
        return false;
    }
}

// The send's own end decides; a stop asked for before it began or after it ended is the
// process's, and ends it the same way.
int exitCode(const dispatch::SendOutcome& outcome) {
    if (common::stopRequested()) return common::stopExitStatus();
    switch (outcome.ending()) {
        case dispatch::SendOutcome::Ending::Stopped: return common::stopExitStatus();
        case dispatch::SendOutcome::Ending::NothingSent: return kNothingSent;
        case dispatch::SendOutcome::Ending::SomeNotStored: return kSomeNotStored;
        case dispatch::SendOutcome::Ending::AllStored: return kAllStored;
    }
    return kSomeNotStored;  // not reached: every ending has its status
}

// The command line never asks: outside the sending hours it sends only when told to.
dispatch::SendRules sendRules(const Options& options) {
    dispatch::SendRules rules;
    rules.outsideHours = options.outsideHours ? dispatch::OutsideHours::Allow : dispatch::OutsideHours::Refuse;
    return rules;
}

// envio.TamanhoMaximo when the settings file gives it; a file that cannot be read gives none,
// since the check connects to nothing.
std::optional<std::int64_t> storeWidth(const Options& options) {
    gateway::SettingsLoad load = gateway::loadSettingsFile(settingsFileOf(options));
    if (!load.settings) return std::nullopt;
    common::wipeSecret(load.settings->password);
    return load.settings->maxMessageLength;
}

}  // namespace

void reportInterruptedSends(std::ostream& err) {
    for (const auto& send : dispatch::recoverInterruptedSends(dispatch::defaultDeliveryFolder())) {
        err << kProgram << codepage::toUtf8(dispatch::interruptedSendNotice(send)) << "\n";
        // A damaged journal kept beside its report is named too, as the window's log does.
        if (send.report && send.damagedJournal)
            err << kProgram << "Diario de remessa danificado : " << common::pathText(*send.damagedJournal) << "\n";
    }
}

int runConferir(const Options& options, std::ostream& out, std::ostream& err) {
    const auto list = dispatch::loadOptOutList(dispatch::defaultOptOutPath());
    if (list.state == dispatch::OptOutLoad::State::Refused) {
        // Its count would be a guess.
        if (options.json)
            out << checkErrorJson(options.file, "lista_de_bloqueio", codepage::toUtf8(list.problem).bytes());
        err << kProgram << codepage::toUtf8(list.problem) << "\n";
        return 2;
    }
    try {
        const InputFile input(options.file);
        auto check = dispatch::checkBatchFile(input.path(), &list.list, storeWidth(options));
        check.path = common::pathFromText(common::Utf8View(options.file));
        out << (options.json ? checkJson(check) : checkText(check));
        return checkExitCode(check);
    } catch (const batch::FileError& error) {
        if (options.json) out << checkErrorJson(options.file, error);
        err << kProgram << failureText(error) << "\n";
        return common::stopRequested() ? common::stopExitStatus() : 2;
    }
}

int runEnviar(const Options& options, std::ostream& /*out*/, std::ostream& err) {
    LogTarget log(options.logFile, options.quiet);
    // Standard input and pipes are spooled beside the send's own files.
    const InputFile input(options.file, InputFile::kMaxCopy, dispatch::defaultDeliveryFolder());
    const SendSetup setup = prepare(options, input);
    // From here a stop finishes the round trip on the wire and writes the report; until the
    // password is in, Ctrl-C ends the program as usual. A closed pipe ends nothing.
    common::installStopHandlers();
    TerminalPort window(setup.file, log.stream(), err, options.utf8, false, options.sendAnyway);
    window.allowSendingAgain(options.sendAgain);
    window.setFileShownAs(readFrom(input));
    const std::int64_t recipients = recipientsIn(setup.file);
    if (!options.quiet) window.showProgress(recipients);

    gateway::MessageStore messageStore(settingsFileOf(options));
    FlushingStore store(messageStore, [&] { window.flushLog(); });
    dispatch::InstantSend send(store, window, [&] { return setup.credentials; });
    send.setRules(sendRules(options));
    runClick(window, err, [&] { send.run(); });
    window.endProgress();
    return exitCode(send.outcome());
}

int runProgramar(const Options& options, std::ostream& /*out*/, std::ostream& err) {
    LogTarget log(options.logFile, options.quiet);
    dispatch::ScheduleTable tmp;
    dispatch::MessageTable dados;
    dispatch::ChosenFile chosen;
    {
        // The rows are checked for form before anything is read or asked.
        dispatch::ScheduleTable trial;
        trial.open();
        fillSchedule(trial, options.rows);
    }
    const InputFile input(options.file, InputFile::kMaxCopy, dispatch::defaultDeliveryFolder());
    const SendSetup setup = prepare(options, input);
    common::installStopHandlers();  // as for enviar
    TerminalPort window(setup.file, log.stream(), err, options.utf8, options.ask, options.sendAnyway);
    window.allowSendingAgain(options.sendAgain);
    window.setFileShownAs(readFrom(input));

    // "Arquivo : Selecionar": the file is counted and the schedule starts empty.
    dispatch::SchedulePreparation preparation(window, tmp, chosen);
    if (!runClick(window, err, [&] { preparation.chooseFile(); })) return kNothingSent;
    if (!tmp.isOpen()) return kNothingSent;  // the UTF-8 question was not answered
    fillSchedule(tmp, options.rows);

    if (!options.quiet) window.showProgress(chosen.qtd_destinos);

    gateway::MessageStore messageStore(settingsFileOf(options));
    FlushingStore store(messageStore, [&] { window.flushLog(); });
    dispatch::ScheduledSend send(store, window, tmp, dados, chosen, [&] { return setup.credentials; });
    send.setRules(sendRules(options));
    runClick(window, err, [&] { send.run(); });
    window.endProgress();
    return exitCode(send.outcome());
}

}  // namespace cli
