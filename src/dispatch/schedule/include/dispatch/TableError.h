#pragma once
#include <stdexcept>
#include <string>
#include <system_error>

namespace dispatch {

// A refused operation on one of the in-memory tables; the message names the table.
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // A table's temporary file that failed, with the system's code (a full disk, say).
    TableError(std::error_code code, const std::string& message) : std::runtime_error(message), code_(code) {}
    const std::error_code& code() const { return code_; }

private:
    std::error_code code_;
};

}  // namespace dispatch
