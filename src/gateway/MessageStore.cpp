/*
 * Keeps one ODBC session to the database and runs SQL text on it through a single reused statement
 * handle. Connecting reads the settings file, opens the session, applies the session settings and
 * only then marks the store connected. Connection failures are logged and returned as false,
 * whereas open and execute throw, also when there is no session. Disconnecting drops the statement
 * and the session but keeps the environment for the next connect.
 */
#include "gateway/MessageStore.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "OdbcDiagnostics.h"
#include "OdbcHandles.h"
#include "OdbcStatement.h"
#include "OdbcText.h"
#include "common/CodePage.h"
#include "common/SecretText.h"
#include "gateway/ConnectionString.h"

namespace gateway {
namespace {

constexpr SQLULEN kLoginTimeoutSeconds = 15;
// Zero means no limit in ODBC, so a long statement is left to finish; waits on locks are bounded
// by the session settings below.
constexpr SQLULEN kNoQueryTimeout = 0;
// Said once per session, before anything else: the scheduled send's 'yyyy/MM/dd HH:mm'
// must read year, month, day whatever the login's language (under dmy it reads year, day,
// month), and a statement held by a lock fails after 2 s instead of waiting.
constexpr const char* kSessionSettings = "SET DATEFORMAT ymd;SET LOCK_TIMEOUT 2000";

// The handle must be the one the call was made on, because the error is read from its diagnostics;
// `what` serves only when it holds none. Success with warnings passes.
void check(SQLRETURN rc, SQLSMALLINT kind, SQLHANDLE handle, const std::string& what) {
    if (!SQL_SUCCEEDED(rc)) throw odbc::errorFrom(kind, handle, what);
}

// ODBC takes integer attributes in the pointer argument itself, not through an address.
SQLPOINTER integerAttribute(SQLULEN value) {
    return reinterpret_cast<SQLPOINTER>(value);
}

// The driver's messages on one log line, each once; a message that would show the
// password never does.
std::string failureReason(const std::string& messages, const std::string& passwordUtf8) {
    // The messages are in code page 1252, so the password is converted from UTF-8 first; otherwise
    // one with accents would not be found in them.
    std::string password = codepage::fromUtf8(common::Utf8View(passwordUtf8)).bytes();
    // An empty password would match any text and hide every reason, hence the first test.
    const bool showsPassword = !password.empty() && messages.find(password) != std::string::npos;
    common::wipeSecret(password);
    if (showsPassword) return "a mensagem do driver foi omitida porque cita a senha";
    std::vector<std::string_view> seen;
    std::string line;
    // "A\r\nB\r\nA" gives "A / B". On the last piece end equals the size, so start moves past it
    // and the loop ends.
    for (std::size_t start = 0; start <= messages.size();) {
        const std::size_t end = std::min(messages.find("\r\n", start), messages.size());
        const std::string_view message = std::string_view(messages).substr(start, end - start);
        if (!message.empty() && std::find(seen.begin(), seen.end(), message) == seen.end()) {
            if (!line.empty()) line += " / ";
            line += message;
            seen.push_back(message);
        }
        start = end + 2;
    }
    return line;
}

}  // namespace

// Members go in reverse order: the statement, then the session, then the environment.
struct MessageStore::Impl {
    std::filesystem::path settingsFile;
    odbc::EnvironmentHandle environment;
    odbc::ConnectionHandle connection;
    odbc::StatementHandle query;
    common::Cp1252Text server;  // the server setting of the last connect
    // Set after openSession has returned, so a session whose settings were refused is not used.
    bool connected = false;

    // Runs its setup once and keeps the result across reconnects. The new handle is stored only
    // after both attributes were accepted, so a failed attempt starts afresh next time.
    void prepareEnvironment() {
        if (environment.valid()) return;
        odbc::EnvironmentHandle fresh(SQL_NULL_HANDLE);
        if (!fresh.valid()) throw DatabaseError("Nao foi possivel iniciar o ODBC");
        // The version has to be declared before a connection can be allocated under this
        // environment.
        check(SQLSetEnvAttr(fresh.get(), SQL_ATTR_ODBC_VERSION, integerAttribute(SQL_OV_ODBC3), 0), SQL_HANDLE_ENV,
              fresh.get(), "Versao do ODBC recusada");
        // Every connect opens a new server session.
        check(SQLSetEnvAttr(fresh.get(), SQL_ATTR_CONNECTION_POOLING, integerAttribute(SQL_CP_OFF), SQL_IS_UINTEGER),
              SQL_HANDLE_ENV, fresh.get(), "Nao foi possivel desligar o pool de conexoes");
        environment = std::move(fresh);
    }

    // May throw halfway and leave handles behind; ConnectMessageStore's catch block closes them.
    void openSession(const ConnectionSettings& settings) {
        prepareEnvironment();
        connection = odbc::ConnectionHandle(environment.get());
        if (!connection.valid()) throw odbc::errorFrom(SQL_HANDLE_ENV, environment.get(), "Falha ao criar a conexao");
        SQLHDBC dbc = connection.get();
        // Has to be set before connecting, since it limits the login itself.
        check(SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT, integerAttribute(kLoginTimeoutSeconds), 0),
              SQL_HANDLE_DBC, dbc, "Tempo de conexao recusado");
        check(SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, integerAttribute(SQL_AUTOCOMMIT_ON), 0), SQL_HANDLE_DBC, dbc,
              "Auto-commit recusado");
        // A request, not a condition: a driver that keeps its own size still connects.
        SQLSetConnectAttrW(dbc, SQL_ATTR_PACKET_SIZE, integerAttribute(kRequestedPacketSize), 0);

        std::string pairs = connectionString(settings);
        auto text = odbc::wideFromUtf8(pairs);
        common::wipeSecret(pairs);
        SQLSMALLINT completedLength = 0;
        const SQLRETURN rc =
            SQLDriverConnectW(dbc, nullptr, text.data(), SQL_NTS, nullptr, 0, &completedLength, SQL_DRIVER_NOPROMPT);
        // Wiped before the result is checked, because check may throw and the text holds the
        // password.
        common::wipeSecret(text);
        check(rc, SQL_HANDLE_DBC, dbc, "Falha ao conectar");
        // From here on, dropping the handle also ends the session; before a successful connect
        // there is none to end.
        connection.markConnected();

        query = odbc::StatementHandle(dbc);
        if (!query.valid()) throw odbc::errorFrom(SQL_HANDLE_DBC, dbc, "Falha ao criar o comando");
        check(SQLSetStmtAttrW(query.get(), SQL_ATTR_QUERY_TIMEOUT, integerAttribute(kNoQueryTimeout), 0),
              SQL_HANDLE_STMT, query.get(), "Tempo de comando recusado");
        // The text goes to the server as written: no escape clauses are rewritten.
        check(SQLSetStmtAttrW(query.get(), SQL_ATTR_NOSCAN, integerAttribute(SQL_NOSCAN_ON), 0), SQL_HANDLE_STMT,
              query.get(), "Nao foi possivel desligar a leitura de escapes");
        odbc::executeBatch(query.get(), kSessionSettings);
    }

    // The statement goes first: disconnecting frees the statements of a connection, and freeing
    // this one afterwards would use a dead handle. With nothing open this changes nothing.
    void closeSession() {
        query.reset();
        connection = odbc::ConnectionHandle{};
        connected = false;
    }

    // The gate for open and execute: without a session they throw here, before any ODBC call.
    SQLHSTMT statement() const {
        if (!connected) throw DatabaseError("Banco nao conectado");
        return query.get();
    }
};

// Only stores the path. The file is read at each connect, so changed settings apply from the next
// one.
MessageStore::MessageStore(std::filesystem::path settingsFile) : impl_(std::make_unique<Impl>()) {
    impl_->settingsFile = std::move(settingsFile);
}

MessageStore::~MessageStore() = default;

// Returns true at once when already connected, without testing the link. On failure the log gets
// the specific problem first if it lies in the settings, then the general line, and last the
// driver's reason if there is one.
bool MessageStore::ConnectMessageStore(LogSink& log) {
    const common::Cp1252Text success = "banco conectado com sucesso em ";
    const common::Cp1252Text failure = "ERRO: banco nao conectou em ";
    if (impl_->connected) {
        log.logLine(success + impl_->server);
        return true;
    }
    // Cleared so that a failure before the settings are read does not name the previous server.
    impl_->server = {};
    std::string reason;  // the driver's, for the line after the failure's own
    try {
        SettingsLoad load = loadSettingsFile(impl_->settingsFile);
        // Needed only until the session is open, whichever way this ends.
        struct Wipe {
            SettingsLoad& load;
            ~Wipe() {
                if (load.settings) common::wipeSecret(load.settings->password);
            }
        } wipe{load};
        if (!load.settings) {
            log.logFailure(load.problem);
            // The problem is already logged; throwing leads to the shared failure path, and the
            // empty reason keeps it from being logged twice.
            throw DatabaseError(load.problem.bytes());
        }
        impl_->server = codepage::fromUtf8(common::Utf8View(load.settings->server));
        try {
            impl_->openSession(*load.settings);
        } catch (const UnquotableSetting& problem) {
            // Caught ahead of the general handler because this text names a setting and did not
            // come from the driver.
            log.logFailure(common::Cp1252View(problem.what()));
            throw;
        } catch (const std::exception& error) {
            // Must be worked out here: the password is wiped on leaving the outer try block,
            // before its handler runs.
            reason = failureReason(error.what(), load.settings->password);
            throw;
        }
        impl_->connected = true;
        log.logLine(success + impl_->server);
        return true;
    } catch (const std::exception&) {
        DisconnectMessageStore();
        log.logFailure(failure + impl_->server);
        if (!reason.empty()) log.logFailure("Motivo : " + common::Cp1252Text(reason));
        return false;
    }
}

void MessageStore::DisconnectMessageStore() {
    impl_->closeSession();
}

// Reports the flag, not the state of the link: a session the server has dropped still counts as
// connected until it is closed here.
bool MessageStore::isConnected() const {
    return impl_->connected;
}

std::optional<std::filesystem::path> MessageStore::settingsFile() const {
    return impl_->settingsFile;
}

// Gives the first row of the first result that has columns, or an empty result if it has no rows;
// a batch without such a result throws.
QueryResult MessageStore::open(const std::string& sqlCp1252) {
    return odbc::openFirstRow(impl_->statement(), sqlCp1252);
}

// Goes through the results of the whole batch before throwing, so an error in a later statement is
// reported too.
void MessageStore::execute(const std::string& sqlCp1252) {
    odbc::executeBatch(impl_->statement(), sqlCp1252);
}

void MessageStore::close() {
    if (impl_->connected) odbc::closeCursor(impl_->query.get());
}

}  // namespace gateway
