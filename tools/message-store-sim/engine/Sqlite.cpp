/*
 * Wraps SQLite handles so that they are released with their owners and failed opens, prepares and
 * steps become exceptions. A connection compiles SQL into statements, which are bound, stepped
 * until no row is left, and reset before being bound again. A statement keeps a pointer to its
 * connection for error texts, so the connection must stay in place while the statement is used.
 */
#include "Sqlite.h"

#include <sqlite3.h>

namespace sim::sqlite {
namespace {

// A commit writes its transaction's calls in one short write; another one may hold it up briefly.
constexpr int kBusyTimeoutMs = 10000;

// The message is copied into the exception here, before unwinding can close the connection it came
// from.
[[noreturn]] void fail(sqlite3* db, int code, const std::string& context) {
    throw Error(code, context + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
}

}  // namespace

// With the v2 call, a connection that still has unfinalized statements is closed only once the
// last of them is finalized.
void Connection::Closer::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

Connection::Connection(const std::string& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // SQLite can hand back a handle even when opening fails, so it is owned before the result is
    // checked.
    db_.reset(raw);
    if (rc != SQLITE_OK) fail(raw, rc, "cannot open the store");
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
}

void Connection::exec(const std::string& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errstr(rc);
        // SQLite allocated the message, so it is freed once copied; freeing null does nothing.
        sqlite3_free(message);
        throw Error(rc, text);
    }
}

Statement Connection::prepare(const std::string& sql) {
    return Statement(*this, sql);
}

std::int64_t Connection::changes() const {
    return sqlite3_changes(db_.get());
}

void Statement::Finalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

Statement::Statement(Connection& connection, const std::string& sql) : connection_(&connection) {
    sqlite3_stmt* raw = nullptr;
    // Only the first statement in the text is compiled, as the tail is not asked for; scripts of
    // several go through exec.
    const int rc = sqlite3_prepare_v2(connection.handle(), sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
    statement_.reset(raw);
    if (rc != SQLITE_OK) fail(connection.handle(), rc, "cannot prepare");
}

void Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(statement_.get(), index, value);
}

void Statement::bind(int index, const std::string& value) {
    sqlite3_bind_text(statement_.get(), index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

void Statement::bindUnowned(int index, const std::string& value) {
    sqlite3_bind_text(statement_.get(), index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
}

void Statement::bind(int index, const std::optional<std::string>& value) {
    if (value) bind(index, *value);
    else sqlite3_bind_null(statement_.get(), index);
}

void Statement::bind(int index, const std::optional<std::int64_t>& value) {
    if (value) bind(index, *value);
    else sqlite3_bind_null(statement_.get(), index);
}

bool Statement::step() {
    const int rc = sqlite3_step(statement_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(connection_->handle(), rc, "statement failed");
}

void Statement::reset() {
    sqlite3_reset(statement_.get());
}  // a failed step was reported already

bool Statement::isNull(int column) const {
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(statement_.get(), column);
}

std::string Statement::text(int column) const {
    const auto* data = sqlite3_column_text(statement_.get(), column);
    // The size is asked for after the text, because fetching the text may convert the value and
    // change its byte count. A NULL column gives an empty string, so callers that must tell them
    // apart use isNull first.
    const int size = sqlite3_column_bytes(statement_.get(), column);
    return data ? std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

}  // namespace sim::sqlite
