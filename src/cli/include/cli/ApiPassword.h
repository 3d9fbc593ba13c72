#pragma once
// Where remessa-cli takes the API user's password from. Never the command line:
// a file only its owner may read, standard input or a descriptor a script opened
// (a secret store's pipe), the environment, or a prompt without echo.
#include <optional>
#include <string>

#include "cli/CommandLine.h"

namespace cli {

inline constexpr const char* kPasswordVariable = "REMESSA_SENHA";

struct PasswordError {
    std::string message;  // Portuguese, UTF-8; never holds the password
};

// The first line of the file, its line end taken off. Refused (PasswordError) unless
// it is a regular file that neither its group nor others may read, write or run.
std::string readPasswordFile(const std::string& path);

// The first line read from the descriptor, nothing past its end; refused when the
// descriptor gives nothing at all. `shown` names it in the message.
std::string readPasswordFrom(int fd, const std::string& shown);

// The source the options name, else REMESSA_SENHA (taken out of the environment once
// read), else a prompt on the controlling terminal with echo off. Text as given (UTF-8),
// nothing trimmed; the caller wipes it after use.
std::string obtainPassword(const Options& options);

}  // namespace cli
