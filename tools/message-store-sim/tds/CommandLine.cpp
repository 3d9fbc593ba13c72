/*
 * Turns the program's arguments into one CommandLine, or throws UsageError at the first one it
 * cannot accept. A single pass walks the arguments from left to right, and small parsers check and
 * convert the values that need it. Logins and API users may also come from files, whose lines go
 * through the same parsers as the options, so both forms obey the same rules. What depends on
 * several options, such as a login's default database and language, is settled after the pass,
 * which lets options come in any order. Nothing here opens the store or a socket; only the secrets
 * files are read.
 */
#include "CommandLine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "sim/Engine.h"

namespace sim::tds {
namespace {

// Serves both as the logins' database when no --database is given and as the one name added to the
// list if absent.
constexpr const char* kMasterDatabase = "master";

// Takes the whole text or nothing. from_chars stops at the first character that does not fit, so
// "12x" leaves end short of the text's end and is refused; a leading space or '+' and a value
// beyond 64 bits are refused too. The parameter what only opens the error message.
std::int64_t parseInteger(const std::string& text, const std::string& what) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        throw UsageError(what + " is not an integer: '" + text + "'");
    return value;
}

// For options where zero has no meaning; those that accept 0 call parseInteger and check the range
// themselves.
std::int64_t parseCount(const std::string& text, const std::string& option) {
    const std::int64_t n = parseInteger(text, option);
    if (n < 1) throw UsageError(option + " needs a count of 1 or more: '" + text + "'");
    return n;
}

// Splits at the first (parts - 1) colons; the last part keeps any further colons.
std::vector<std::string> splitColons(const std::string& text, std::size_t parts, const std::string& option) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    // Stops with one field still to fill, so the rest of the text goes into it uncut: with parts
    // 2, "a:b:c" gives "a" and "b:c".
    while (out.size() + 1 < parts) {
        std::size_t colon = text.find(':', pos);
        if (colon == std::string::npos)
            throw UsageError(option + " needs " + std::to_string(parts) + " fields separated by ':'");
        out.push_back(text.substr(pos, colon - pos));
        pos = colon + 1;
    }
    // After a trailing colon pos equals the text's length, which substr accepts, so the last field
    // is empty rather than an error.
    out.push_back(text.substr(pos));
    return out;
}

// The lines of a file of secrets; refused unless it is a regular file only its owner can read or write.
// Blank lines and lines starting with '#' are skipped; a line's own text is never quoted in errors.
std::vector<std::pair<int, std::string>> secretLines(const std::string& path, const std::string& option) {
    // Opened first and checked through the descriptor afterwards, so the type and mode tested
    // belong to the very file that is read, even if the path is replaced meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw UsageError(option + ": cannot open '" + path + "'");
    // Closes the descriptor on every way out, the throws below included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // A directory can be opened read-only as well, so the type needs its own test.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw UsageError(option + ": '" + path + "' is not a regular file");
    // 077 covers all group and other bits: 0640 leaves 040 and is refused, while 0600 and 0400
    // leave 0 and pass.
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        throw UsageError(option + ": '" + path + "' is open to others (mode " + mode +
                         "); only its owner may read it (chmod 600)");
    }
    std::string text;
    char buf[4096];
    for (;;) {
        // A read may return less than the buffer holds, so only 0 marks the end of the file.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) throw UsageError(option + ": cannot read '" + path + "'");
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    std::vector<std::pair<int, std::string>> lines;
    std::istringstream in(text);
    std::string line;
    // Counts skipped lines too, so the number in an error matches what an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        // Files with CRLF line ends work: without this the '\r' would become part of the last
        // field, and a blank line would not look empty.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        lines.emplace_back(number, line);
    }
    return lines;
}

// Runs parse on each line, naming file and line in its errors.
template <typename F>
void eachSecretLine(const std::string& path, const std::string& option, F&& parse) {
    // The file is read in full before the first line is parsed. Errors from secretLines arise
    // outside the try and already name the path, so only errors from parse get the line number
    // added.
    for (const auto& [number, line] : secretLines(path, option)) {
        try {
            parse(line);
        } catch (const UsageError& e) {
            throw UsageError(option + " '" + path + "' line " + std::to_string(number) + ": " + e.what());
        }
    }
}

// The password is the last field and keeps its colons: "ana:x:y" is login "ana" with password
// "x:y". An empty password is accepted, an empty name is not.
std::pair<std::string, std::string> parseLogin(const std::string& text) {
    std::vector<std::string> f = splitColons(text, 2, "--login");
    if (f[0].empty()) throw UsageError("--login needs a login name");
    return {f[0], f[1]};
}

// PARAMETER=CHARACTERS of --column-width and --parameter-width.
std::pair<std::string, std::size_t> parseWidth(const std::string& text, const std::string& option) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) throw UsageError(option + " needs PARAMETER=CHARACTERS");
    std::string name = text.substr(0, equals);
    // The known names are matched in lower case, so "Mensagem=160" is accepted and returned as
    // "mensagem". The lambda takes unsigned char because tolower is undefined for negative values,
    // which bytes above 127 can be where char is signed.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    // The list comes from the engine, so a parameter added there is accepted here without a
    // change.
    const std::vector<std::string> known = newDocTextParameters();
    if (std::find(known.begin(), known.end(), name) == known.end()) {
        std::string list;
        for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
        throw UsageError(option + ": '" + text.substr(0, equals) + "' is not a text parameter of cliente_NewDoc (" +
                         list + ")");
    }
    // parseCount guarantees at least 1, so the cast to an unsigned type cannot turn a negative
    // number into a huge width.
    return {name, static_cast<std::size_t>(parseCount(text.substr(equals + 1), option))};
}

// NOME is the last of the five fields, so "1:s:7:9:Ana:B" gives nome "Ana:B". Both codes must be
// integers, and an empty one is an error, not NULL. mestre and bloqueado keep the defaults of
// ApiUser.
ApiUser parseApiUser(const std::string& text) {
    std::vector<std::string> f = splitColons(text, 5, "--api-user");
    ApiUser u;
    u.celular = f[0];
    u.senhaApi = f[1];
    u.codigo = parseInteger(f[2], "--api-user CODIGO");
    u.codigoCliente = parseInteger(f[3], "--api-user CODIGO_CLIENTE");
    u.nome = f[4];
    return u;
}

}  // namespace

// The defaults quoted in this text are typed by hand: a change to those in Config.h or
// ServerLimits.h has to be repeated here.
std::string usageText() {
    return "usage: message-store-sim [options]\n"
           "A TDS (SQL Server) server over SQLite that stands in for the message store.\n"
           "\n"
           "  --listen HOST:PORT     address to listen on (default 127.0.0.1:0; port 0 takes a free port)\n"
           "  --store FILE           SQLite file of the store (default: in memory)\n"
           "  --login LOGIN:PASSWORD SQL login that may connect (repeatable); opens in the first --database\n"
           "  --database NAME        a database that exists (repeatable; the first is the logins' default;\n"
           "                         'master' always exists)\n"
           "  --logins-file FILE     the same, one LOGIN:PASSWORD a line, from a file only its owner may\n"
           "                         read (mode 600); blank lines and lines starting with '#' are skipped.\n"
           "                         Unlike --login, the passwords do not show in the process list\n"
           "  --api-user CELULAR:SENHA:CODIGO:CODIGO_CLIENTE:NOME\n"
           "                         puts a row in vexa_usuario (mestre 'A', bloqueado 'N'; repeatable;\n"
           "                         SENHA cannot hold ':', NOME can), in place of any row with that CELULAR\n"
           "  --api-users-file FILE  the same, one a line, from a file only its owner may read (as above)\n"
           "  --case-sensitive       compare texts case-sensitively (SQL Server's default is insensitive)\n"
           "  --column-width PARAMETER=CHARACTERS\n"
           "                         the width of the column behind a text parameter of cliente_NewDoc\n"
           "                         (mensagem=160, say; repeatable): a longer value fails with error 2628,\n"
           "                         \"String or binary data would be truncated\", and is not stored\n"
           "  --parameter-width PARAMETER=CHARACTERS\n"
           "                         the declared width of a text parameter of cliente_NewDoc (mensagem=160,\n"
           "                         say; repeatable): a longer value is cut to it without an error, as\n"
           "                         SQL Server binds a varchar(n) parameter; the cut value is what is stored\n"
           "  --language LANGUAGE    the logins' default language (default us_english; also Brazilian,\n"
           "                         British, Deutsch, French, Portuguese, by name or alias): its date\n"
           "                         order (mdy, or dmy for the others) reads datetime texts, unless the\n"
           "                         client's login names a language of its own, which wins\n"
           "  --server-name NAME     the server name in messages (default MSGSTORE)\n"
           "  --quiet                no session log lines on standard error\n"
           "  --max-connections N    connections served at once (default 256); more are closed at once\n"
           "  --idle-timeout SECONDS close a connection that sends nothing this long outside a running\n"
           "                         request, or whose packet (or the next packet of its request) stops\n"
           "                         half way this long (default: never)\n"
           "  --login-timeout SECONDS\n"
           "                         close a connection that has not logged in this long after it opened\n"
           "                         (default 15, the usual client login time-out; 0: never)\n"
           "  --dump                 print the cliente_NewDoc calls committed in --store and exit:\n"
           "                         one line per call, tab-separated: sequence, session, batch and the\n"
           "                         twelve arguments; inside a value a tab, CR, LF and backslash are\n"
           "                         written \\t, \\r, \\n and \\\\, other control characters \\xNN, the\n"
           "                         C1 controls and U+2028, U+2029 \\uNNNN\n"
           "\n"
           "Faults, to rehearse failures (counts are over the server's life, from 1):\n"
           "  --fail-phone PHONE     every cliente_NewDoc call for this phone argument fails as the procedure's\n"
           "                         RAISERROR would: error 50000, severity 16, state 1, \"Recusado pelo\n"
           "                         servidor\"; only that statement fails, XACT_ABORT or not (repeatable)\n"
           "  --fail-call N          the Nth cliente_NewDoc call fails the same way, once\n"
           "  --drop-before-reply N  the Nth request (SQL batch or RPC) is read, then the connection closes\n"
           "                         before any of it runs\n"
           "  --drop-after-commit N  the Nth SQL batch runs to its end (what it commits stays committed),\n"
           "                         then the connection closes without its reply: the lost acknowledgement\n"
           "  --lock-table SECONDS   hold cliente_NewDoc's table locked for SECONDS from the start: writers\n"
           "                         wait, and those with SET LOCK_TIMEOUT get error 1222\n"
           "  --ignore-client-language\n"
           "                         read every login as if its client named no language (as Microsoft's\n"
           "                         drivers send it; FreeTDS names us_english), so --language holds\n"
           "  --exit-after-calls N   once the Nth cliente_NewDoc call has run, the process exits at once with\n"
           "                         status 3: no reply, no clean-up; what was committed stays, the rest is lost\n"
           "  --help                 this text\n"
           "\n"
           "Once listening it prints one line, \"message-store-sim listening on HOST:PORT\", and serves\n"
           "until SIGINT or SIGTERM. Session events and malformed requests are logged on standard error.\n";
}

// A repeated option that holds one value keeps the last one given; the repeatable ones append in
// order.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    // Held back as name and password pairs, because --database and --language may still follow the
    // login they apply to.
    std::vector<std::pair<std::string, std::string>> logins;
    std::string language = Login{}.language;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the value, and the loop's own increment then steps past it, so a branch
        // must call this exactly once. Whatever comes next is taken, even text that looks like an
        // option. The reference a stays on the option itself, so errors can still name it.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return args[++i];
        };
        // Parsing goes on after --help, so a later bad argument still throws.
        if (a == "--help" || a == "-h") {
            cl.help = true;
        } else if (a == "--listen") {
            const std::string& v = value();
            // Splits at the last colon because an IPv6 host has colons of its own: "::1:1433"
            // gives host "::1" and port 1433.
            std::size_t colon = v.rfind(':');
            if (colon == std::string::npos) throw UsageError("--listen needs HOST:PORT");
            cl.host = v.substr(0, colon);
            std::int64_t port = parseInteger(v.substr(colon + 1), "--listen port");
            // Must come before the cast to 16 bits, which would turn 65536 into 0, the value that
            // asks for a free port.
            if (port < 0 || port > 65535) throw UsageError("--listen port out of range");
            cl.port = static_cast<std::uint16_t>(port);
        } else if (a == "--store") {
            cl.config.storePath = value();
        } else if (a == "--login") {
            logins.push_back(parseLogin(value()));
        } else if (a == "--logins-file") {
            // Appends to the same list as --login, so the two can be mixed and keep their order on
            // the command line.
            eachSecretLine(value(), a, [&](const std::string& line) { logins.push_back(parseLogin(line)); });
        } else if (a == "--api-users-file") {
            eachSecretLine(value(), a, [&](const std::string& line) { cl.apiUsers.push_back(parseApiUser(line)); });
        } else if (a == "--database") {
            cl.config.databases.push_back(value());
        } else if (a == "--api-user") {
            cl.apiUsers.push_back(parseApiUser(value()));
        } else if (a == "--case-sensitive") {
            cl.config.caseSensitive = true;
        } else if (a == "--server-name") {
            cl.config.serverName = value();
        } else if (a == "--max-connections") {
            cl.limits.maxConnections = static_cast<std::size_t>(parseCount(value(), a));
        } else if (a == "--idle-timeout") {
            // parseCount refuses 0 here, unlike --login-timeout; leaving the option out is how to
            // have no idle limit.
            cl.limits.idleTimeout = std::chrono::seconds(parseCount(value(), a));
        } else if (a == "--column-width") {
            cl.config.columnWidths.push_back(parseWidth(value(), a));
        } else if (a == "--parameter-width") {
            cl.config.parameterWidths.push_back(parseWidth(value(), a));
        } else if (a == "--language") {
            const std::string& v = value();
            // Resolves an alias to the server's own name, and that name is what the logins get.
            const auto name = serverLanguageName(v);
            if (!name)
                throw UsageError(a + ": '" + v + "' is not a language of the server (" + serverLanguages() + ")");
            language = *name;
        } else if (a == "--ignore-client-language") {
            cl.config.ignoreClientLanguage = true;
        } else if (a == "--login-timeout") {
            const std::string& v = value();
            const std::int64_t seconds = parseInteger(v, a);
            // 0 is let through because it means no limit.
            if (seconds < 0) throw UsageError(a + " needs 0 or more seconds: '" + v + "'");
            cl.limits.loginTimeout = std::chrono::seconds(seconds);
        } else if (a == "--quiet") {
            cl.quiet = true;
        } else if (a == "--fail-phone") {
            cl.failPhones.push_back(value());
        } else if (a == "--fail-call") {
            cl.failCall = parseCount(value(), a);
        } else if (a == "--drop-before-reply") {
            cl.dropBeforeReply = parseCount(value(), a);
        } else if (a == "--drop-after-commit") {
            cl.dropAfterCommit = parseCount(value(), a);
        } else if (a == "--lock-table") {
            cl.lockTableSeconds = parseCount(value(), a);
        } else if (a == "--exit-after-calls") {
            cl.exitAfterCalls = parseCount(value(), a);
        } else if (a == "--dump") {
            cl.dump = true;
        } else {
            // Also reached by "--store=x", since a value must be an argument of its own.
            throw UsageError("unknown option " + a);
        }
    }
    // The first --database wins: with A then B, logins open in A.
    std::string defaultDatabase = cl.config.databases.empty() ? kMasterDatabase : cl.config.databases.front();
    // Added at the end, and only if the user did not list it, so the list's first entry stays the
    // logins' default.
    if (std::find(cl.config.databases.begin(), cl.config.databases.end(), kMasterDatabase) == cl.config.databases.end())
        cl.config.databases.push_back(kMasterDatabase);
    // Every login gets the same database and language, wherever it stood among the arguments.
    for (auto& [name, password] : logins) cl.config.logins.push_back(Login{name, password, defaultDatabase, language});
    // Checked after the loop because --store may follow --dump. An in-memory store starts empty
    // with the process, so there would be no calls to print.
    if (cl.dump && cl.config.storePath == ":memory:") throw UsageError("--dump needs --store FILE");
    return cl;
}

}  // namespace sim::tds
