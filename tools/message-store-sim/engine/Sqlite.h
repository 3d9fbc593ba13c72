#pragma once
// Thin RAII over the SQLite C API: one connection, one prepared statement.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace sim::sqlite {

struct Error : std::runtime_error {
    Error(int code, const std::string& what) : std::runtime_error(what), code(code) {}
    int code;
};

class Statement;

// Owns one sqlite3 connection.
class Connection {
public:
    explicit Connection(const std::string& path);
    void exec(const std::string& sql);
    Statement prepare(const std::string& sql);
    std::int64_t changes() const;
    sqlite3* handle() const { return db_.get(); }

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> db_;
};

// Owns one prepared statement; bind indexes start at 1, column indexes at 0.
class Statement {
public:
    Statement(Connection& connection, const std::string& sql);
    void bind(int index, std::int64_t value);
    void bind(int index, const std::string& value);
    // Not copied: value must outlive the next step, and be bound again before any later one.
    void bindUnowned(int index, const std::string& value);
    void bind(int index, const std::optional<std::string>& value);
    void bind(int index, const std::optional<std::int64_t>& value);
    bool step();   // true: a row is ready
    void reset();  // ready to be bound and stepped again
    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    std::string text(int column) const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    Connection* connection_;
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

}  // namespace sim::sqlite
