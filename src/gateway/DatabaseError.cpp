/*
 * Carries ODBC diagnostic records as an exception and tidies the text of their messages. what()
 * joins the messages of the whole list, while the accessors answer from the first record alone,
 * with zero or an empty string when there is nothing to report.
 */
#include "gateway/DatabaseError.h"

#include <array>
#include <string_view>

namespace gateway {
namespace {

// Messages are separated by "\r\n", with none after the last; failureReason in the message store
// splits on the same mark.
std::string joined(const std::vector<DiagnosticRecord>& records) {
    std::string text;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += records[i].message;
    }
    return text;
}

// The tags ODBC layers put before a message: driver manager, drivers, and the
// data source they name last ("[SQL Server]").
bool isClientTag(std::string_view tag) {
    constexpr std::array<std::string_view, 6> kTags = {"unixODBC", "FreeTDS",    "Microsoft",
                                                       "iODBC",    "SQL Server", "ODBC Driver Manager"};
    for (const auto known : kTags)
        if (tag == known) return true;
    return tag.starts_with("ODBC Driver ") || tag.starts_with("ODBC SQL Server Driver") ||
           tag.starts_with("SQL Server Native Client");
}

}  // namespace

// The base class is initialised before records_, so the text is built before the records are moved
// away.
DatabaseError::DatabaseError(std::vector<DiagnosticRecord> records)
    : std::runtime_error(joined(records)), records_(std::move(records)) {}

// An error raised on the client side becomes one record with number 0 and an empty SQLSTATE.
DatabaseError::DatabaseError(const std::string& clientMessage)
    : std::runtime_error(clientMessage), records_{DiagnosticRecord{"", 0, clientMessage, {}, {}, {}}} {}

std::int32_t DatabaseError::number() const {
    return records_.empty() ? 0 : records_.front().number;
}

std::int32_t DatabaseError::state() const {
    return records_.empty() ? 0 : records_.front().state.value_or(0);
}

std::int32_t DatabaseError::severity() const {
    return records_.empty() ? 0 : records_.front().severity.value_or(0);
}

std::string DatabaseError::sqlState() const {
    return records_.empty() ? std::string{} : records_.front().sqlState;
}

std::string DatabaseError::procedure() const {
    return records_.empty() ? std::string{} : records_.front().procedure;
}

// "[unixODBC][FreeTDS][SQL Server]Login failed" becomes "Login failed". Stripping stops at the
// first unknown tag, so a bracketed name that opens the server's own text survives.
std::string withoutClientPrefixes(const std::string& message) {
    std::string_view rest = message;
    while (rest.starts_with('[')) {
        const auto close = rest.find(']');
        if (close == std::string_view::npos || !isClientTag(rest.substr(1, close - 1))) break;
        rest.remove_prefix(close + 1);
    }
    return std::string(rest);
}

// Classes 00 and 01 are success and warning; an empty SQLSTATE counts as an error.
bool isErrorRecord(const DiagnosticRecord& record) {
    return !(record.sqlState.starts_with("01") || record.sqlState.starts_with("00"));
}

}  // namespace gateway
