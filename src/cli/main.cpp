// remessa-cli: the pre-send check and both sends from a terminal or a script.
#include <iostream>
#include <string>
#include <vector>

#include "cli/ApiPassword.h"
#include "cli/CommandHelp.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ConnectionCheck.h"
#include "cli/FailureText.h"
#include "cli/OptOutCommands.h"
#include "cli/TerminalCharset.h"
#include "common/Interruption.h"
#include "common/PathText.h"
#include "common/ProcessHardening.h"
#include "common/Terminal.h"

// Options decide which handler runs, and its return value becomes the exit status. An exception
// that reaches the handlers below becomes a message on standard error and a failing status, so a
// script can rely on the status alone.
int main(int argc, char** argv) {
    // Before any password is read: no core file, no debugger attach.
    common::hardenProcess();
    // From the first write on: the recovery of an earlier send writes reports too.
    common::ignoreFileSizeSignal();
    common::setUpConsole();
    const std::vector<std::string> args = common::commandArguments(argc, argv);
    // Declared outside the try block so that it is still alive while the catch handlers write
    // their messages; inside it, unwinding would destroy it first.
    const cli::TerminalOutput terminal;
    try {
        // Parsing comes before the report on interrupted sends, so a usage error ends the run
        // without that report.
        const cli::Options options = cli::parseCommandLine(args);
        cli::reportInterruptedSends(std::cerr);
        switch (options.command) {
            case cli::Command::Help: std::cout << cli::helpText(options.helpFor); return 0;
            case cli::Command::Version: std::cout << "remessa-cli " REMESSA_VERSION "\n"; return 0;
            case cli::Command::Conferir: return cli::runConferir(options, std::cout, std::cerr);
            case cli::Command::Enviar: return cli::runEnviar(options, std::cout, std::cerr);
            case cli::Command::Programar: return cli::runProgramar(options, std::cout, std::cerr);
            case cli::Command::Testar: return cli::runTestar(options, std::cerr);
            // The three opt-out commands share one handler, which receives the whole options to
            // tell them apart.
            case cli::Command::Bloquear:
            case cli::Command::Desbloquear:
            case cli::Command::Bloqueados: return cli::runOptOutCommand(options, std::cout, std::cerr);
        }
    } catch (const cli::UsageError& error) {
        // When the error carries a command, the hint names that command's help; otherwise it names
        // the general one.
        const std::string help =
            error.command ? "remessa-cli help " + cli::commandName(*error.command) : "remessa-cli help";
        std::cerr << "remessa-cli: " << error.message << "\nUse " << help << " para ver como usar.\n";
        return cli::kNothingSent;
    } catch (const cli::PasswordError& error) {
        std::cerr << "remessa-cli: " << error.message << "\n";
        return cli::kNothingSent;
    } catch (const std::exception& error) {
        std::cerr << "remessa-cli: " << cli::failureText(error) << "\n";
        // A stop request may surface as an exception, so the stop's own status takes precedence
        // over the general one.
        return common::stopRequested() ? common::stopExitStatus() : cli::kNothingSent;
    }
    return cli::kNothingSent;
}
