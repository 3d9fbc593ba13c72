/*
 * Parses and carries out the commands that add, remove and list phones in the opt-out list. An
 * edit goes through dispatch::editOptOutList, which is given a function from the old text to the
 * new one, and then reports each change. Listing writes the phones to the output stream and its
 * notices to the error stream, so a script can read the phones alone.
 */
#include "cli/OptOutCommands.h"

#include <stdexcept>

#include "common/CodePage.h"
#include "dispatch/OptOutFile.h"
#include "dispatch/OptOutList.h"

namespace cli {
namespace {

constexpr const char* kProgram = "remessa-cli: ";
constexpr int kDone = 0;
constexpr int kRefused = 2;

std::string shownPath(const std::filesystem::path& path) {
    return path.string();
}

int edit(const Options& options, std::ostream& out, std::ostream& err) {
    const bool adding = options.command == Command::Bloquear;
    // Every phone is checked before the edit starts, so one bad argument among several leaves the
    // list as it was.
    for (const std::string& phone : options.phones) {
        if (!dispatch::listedPhone(phone)) {
            err << kProgram << "não é um telefone: " << phone << " (nada foi alterado)\n";
            return kRefused;
        }
    }
    const std::filesystem::path path = dispatch::defaultOptOutPath();
    std::vector<dispatch::OptOutChange> changes;
    try {
        dispatch::editOptOutList(path, [&](const std::string& text) {
            // Cleared on each call, so that the changes of an earlier pass are not reported twice
            // should the editor run this function again.
            changes.clear();
            return adding ? dispatch::withPhonesAdded(text, options.phones, changes)
                          : dispatch::withPhonesRemoved(text, options.phones, changes);
        });
    } catch (const std::exception& error) {
        err << kProgram << codepage::toUtf8(error.what()) << " (nada foi alterado)\n";
        return kRefused;
    }
    for (const auto& change : changes) {
        if (adding)
            out << (change.changed ? "Bloqueado : " : "Já estava na lista : ") << change.phone << " (linha "
                << change.line << ")\n";
        else if (change.changed) out << "Desbloqueado : " << change.phone << "\n";
        else out << "Não estava na lista : " << change.phone << "\n";
    }
    // The total comes from loading the list again, so it counts what the file holds and not what
    // was asked for.
    const auto load = dispatch::loadOptOutList(path);
    out << "Lista de bloqueio : " << load.list.size() << " telefone(s) (" << shownPath(path) << ")\n";
    return kDone;
}

int list(std::ostream& out, std::ostream& err) {
    const std::filesystem::path path = dispatch::defaultOptOutPath();
    const auto load = dispatch::loadOptOutList(path);
    if (load.state == dispatch::OptOutLoad::State::Refused) {
        err << kProgram << codepage::toUtf8(load.problem) << "\n";
        return kRefused;
    }
    // One phone a line, as written, for scripts; what is skipped goes to the error stream.
    std::string_view text = load.text;
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        // On a last line without a line break, end is npos: substr then takes all that is left,
        // and the next statement empties text to end the loop.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (const auto phone = dispatch::listedPhone(line)) out << codepage::toUtf8(*phone) << "\n";
    }
    for (const int line : load.unreadable)
        err << kProgram << "linha " << line << " da lista ignorada (não é um telefone)\n";
    err << kProgram << "lista de bloqueio : " << load.list.size() << " telefone(s) (" << shownPath(path) << ")\n";
    return kDone;
}

}  // namespace

bool isOptOutCommand(Command command) {
    return command == Command::Bloquear || command == Command::Desbloquear || command == Command::Bloqueados;
}

Options parseOptOutArguments(Options options, const std::vector<std::string>& args) {
    bool optionsEnded = false;
    // args[0] is the command word, which the error below quotes, so parsing starts at 1.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // After the first "--", whatever follows counts as a phone, even with leading dashes. For
        // bloqueados the "--" itself passes, but an argument after it is refused.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Drops the command and the phones gathered so far in favour of default options.
        if (!optionsEnded && arg == "--help") return Options{};
        // An argument with a single dash is not taken for an option: it joins the phones, and
        // edit() judges it.
        if (!optionsEnded && arg.starts_with("--"))
            throw UsageError{"opção desconhecida para " + args.front() + ": " + arg};
        if (options.command == Command::Bloqueados) throw UsageError{"bloqueados não leva argumentos: " + arg};
        options.phones.push_back(arg);
    }
    if (options.command != Command::Bloqueados && options.phones.empty())
        throw UsageError{"falta ao menos um TELEFONE"};
    return options;
}

int runOptOutCommand(const Options& options, std::ostream& out, std::ostream& err) {
    return options.command == Command::Bloqueados ? list(out, err) : edit(options, out, err);
}

}  // namespace cli
