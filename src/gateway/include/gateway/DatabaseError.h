#pragma once
// A failure reported by the message store or by the client on its way there.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gateway {

// One diagnostic record; texts in Windows-1252.
struct DiagnosticRecord {
    std::string sqlState;     // five characters, "" when the client raised it itself
    std::int32_t number = 0;  // the server's error number (native error)
    std::string message;      // the server's own text, client prefixes removed
    std::optional<std::int32_t> state;
    std::optional<std::int32_t> severity;
    std::string procedure;  // the stored procedure that raised it, "" when none or not told
};

class DatabaseError : public std::runtime_error {
public:
    // what(): every record's message, joined by CR LF.
    explicit DatabaseError(std::vector<DiagnosticRecord> records);
    // An error the client raises itself, with no server record behind it.
    explicit DatabaseError(const std::string& clientMessage);

    const std::vector<DiagnosticRecord>& records() const { return records_; }
    // Of the first record; 0 / "" when unknown.
    std::int32_t number() const;
    std::int32_t state() const;
    std::int32_t severity() const;
    std::string sqlState() const;
    std::string procedure() const;

private:
    std::vector<DiagnosticRecord> records_;
};

// "[unixODBC][FreeTDS][SQL Server]Login failed" -> "Login failed": the
// bracketed client tags in front of the text, and only those.
std::string withoutClientPrefixes(const std::string& message);

// Whether a record says something went wrong, as opposed to an informational
// message (SQLSTATE class 01, such as PRINT or a changed database context).
bool isErrorRecord(const DiagnosticRecord& record);

}  // namespace gateway
