#pragma once
#include <stdexcept>
#include <string>

namespace batch {

// A batch file that cannot be opened or read; the message names the file and the reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace batch
