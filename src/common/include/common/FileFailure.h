#pragma once
// A file that could not be made, written or read, with the system's error code kept beside
// the text, so that where a send's end is decided a full disk and a refused permission are
// still told apart.
#include <stdexcept>
#include <string>
#include <system_error>

#include "common/Text.h"

namespace common {

class FileFailure : public std::runtime_error {
public:
    // `message` is the text the operator is shown; `code` may be empty when the failure is
    // no system call's.
    FileFailure(std::error_code code, Cp1252View message)
        : std::runtime_error(std::string(message.bytes())), code_(code) {}
    const std::error_code& code() const { return code_; }

private:
    std::error_code code_;
};

// The system error as the core libraries carry it: the code, and its text in Windows-1252.
FileFailure fileFailure(const std::system_error& error);

}  // namespace common
