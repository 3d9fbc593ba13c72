#pragma once
// Where remessa-cli takes the API user's password from. Never the command line:
// a file only its owner may read, the environment, or a prompt without echo.
#include <optional>
#include <string>

namespace cli {

inline constexpr const char* kPasswordVariable = "REMESSA_SENHA";

struct PasswordError {
    std::string message;  // Portuguese, UTF-8; never holds the password
};

// The first line of the file, its line end taken off. Refused (PasswordError) unless
// it is a regular file that neither its group nor others may read, write or run.
std::string readPasswordFile(const std::string& path);

// --senha-arquivo first, then REMESSA_SENHA (taken out of the environment once
// read), then a prompt on the controlling terminal with echo off. Text as given
// (UTF-8), nothing trimmed.
std::string obtainPassword(const std::optional<std::string>& passwordFile);

}  // namespace cli
