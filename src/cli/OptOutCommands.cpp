#include "cli/OptOutCommands.h"

#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "batch/FileError.h"
#include "cli/FailureText.h"
#include "cli/InputFile.h"
#include "common/CodePage.h"
#include "common/LocalTime.h"
#include "common/PathText.h"
#include "dispatch/OptOutFile.h"
#include "dispatch/OptOutList.h"

namespace cli {
namespace {

constexpr const char* kProgram = "remessa-cli: ";
constexpr int kDone = 0;
constexpr int kRefused = 2;

std::string today() {
    const std::tm t = common::localTime(std::time(nullptr));
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
    return text;
}

// A line of a file as it may be shown on a terminal: its control bytes as '?'.
std::string shown(std::string_view text) {
    std::string out =
        codepage::isValidUtf8(text) ? std::string(text) : codepage::toUtf8(common::Cp1252View(text)).bytes();
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = '?';
    return out;
}

struct Import {
    std::vector<dispatch::OptOutRequest> requests;
    std::vector<std::pair<int, std::string>> invalid;  // line, its text
};

// The numbers of an import file, one per line, read as the list itself is read; a line's own
// comment is its reason, else --motivo's.
Import readImport(const std::string& argument, const std::string& reason) {
    const InputFile input(argument);
    std::ifstream file(input.path(), std::ios::binary);
    if (!file) throw batch::FileError(batch::FileError::Step::Open, argument, errno);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) throw batch::FileError(batch::FileError::Step::Read, argument, errno);
    Import import;
    dispatch::forEachOptOutLine(text, [&](int number, std::string_view line, const dispatch::OptOutLine& parsed) {
        using Kind = dispatch::OptOutLine::Kind;
        if (parsed.kind == Kind::Blank) return;
        if (parsed.kind == Kind::Unreadable || !dispatch::listablePhone(parsed.phone)) {
            import.invalid.emplace_back(number, shown(line));
            return;
        }
        const std::string own = shown(parsed.reason);
        import.requests.push_back({std::string(parsed.phone), own.empty() ? reason : own});
    });
    return import;
}

void printSize(std::ostream& out, const std::filesystem::path& path) {
    const auto load = dispatch::loadOptOutList(path);
    out << "Lista de bloqueio : " << load.list.size() << " telefone(s) (" << common::pathText(path) << ")\n";
}

int edit(const Options& options, std::ostream& out, std::ostream& err) {
    const bool adding = options.command == Command::Bloquear;
    if (!dispatch::reasonIsWritable(options.reason)) {
        err << kProgram
            << "o motivo não pode ter quebras de linha nem outros caracteres de controle (nada foi alterado)\n";
        return kRefused;
    }
    std::vector<dispatch::OptOutRequest> requests;
    for (const std::string& phone : options.phones) {
        // A number no recipient can match would look listed and hold nobody back.
        const bool valid = adding ? dispatch::listablePhone(phone) : dispatch::listedPhone(phone).has_value();
        if (!valid) {
            err << kProgram << "não é um telefone de 10 a 13 dígitos: " << shown(phone) << " (nada foi alterado)\n";
            return kRefused;
        }
        requests.push_back({phone, options.reason});
    }
    std::size_t skipped = 0;
    if (options.importFile) {
        Import import;
        try {
            import = readImport(*options.importFile, options.reason);
        } catch (const batch::FileError& error) {
            err << kProgram << failureText(error) << " (nada foi alterado)\n";
            return kRefused;
        }
        for (const auto& [line, text] : import.invalid)
            err << kProgram << *options.importFile << ": linha " << line
                << " não é um telefone de 10 a 13 dígitos: " << text << "\n";
        if (!import.invalid.empty() && !options.ignoreInvalid) {
            err << kProgram << import.invalid.size()
                << " linha(s) inválida(s); nada foi alterado (--ignorar-invalidos põe as outras)\n";
            return kRefused;
        }
        skipped = import.invalid.size();
        requests.insert(requests.end(), std::make_move_iterator(import.requests.begin()),
                        std::make_move_iterator(import.requests.end()));
    }
    const std::filesystem::path path = dispatch::defaultOptOutPath();
    std::vector<dispatch::OptOutChange> changes;
    try {
        const std::string date = today();
        changes = dispatch::editOptOutList(path, [&](const std::string& text) {
            dispatch::OptOutEdited edited;
            edited.adding = adding;
            std::vector<std::string> phones;
            for (const auto& request : requests) phones.push_back(request.phone);
            edited.text = adding ? dispatch::withPhonesAdded(text, requests, date, edited.changes)
                                 : dispatch::withPhonesRemoved(text, phones, edited.changes);
            return edited;
        });
    } catch (const std::exception& error) {
        err << kProgram << codepage::toUtf8(common::Cp1252View(error.what())) << " (nada foi alterado)\n";
        return kRefused;
    }
    if (options.quiet) return kDone;
    if (options.importFile) {
        std::size_t added = 0;
        for (const auto& change : changes) added += change.changed ? 1 : 0;
        out << "Bloqueados : " << added << "; já estavam na lista : " << changes.size() - added
            << "; linhas ignoradas : " << skipped << "\n";
    } else {
        for (const auto& change : changes) {
            if (adding)
                out << (change.changed ? "Bloqueado : " : "Já estava na lista : ") << change.phone << " (linha "
                    << change.line << ")\n";
            else if (change.changed) out << "Desbloqueado : " << change.phone << "\n";
            else out << "Não estava na lista : " << change.phone << "\n";
        }
    }
    printSize(out, path);
    return kDone;
}

}  // namespace

bool isOptOutCommand(Command command) {
    return command == Command::Bloquear || command == Command::Desbloquear || command == Command::Bloqueados;
}

int runOptOutCommand(const Options& options, std::ostream& out, std::ostream& err) {
    return options.command == Command::Bloqueados ? runBloqueados(options, out, err) : edit(options, out, err);
}

}  // namespace cli
