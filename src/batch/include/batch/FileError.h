#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>

namespace batch {

// A batch file that cannot be opened or read; the message names the file and the reason.
// The parts are kept too, so the window can say it in its own words with the path as
// the file system spells it.
class FileError : public std::runtime_error {
public:
    enum class Step { Open, Read };
    // errorNumber: the errno of the failing call, or 0 for more lines than can be numbered.
    FileError(Step step, std::filesystem::path path, int errorNumber);
    // Any other trouble with a file, told by its message alone (no path, errno 0).
    explicit FileError(const std::string& message) : std::runtime_error(message) {}

    Step step() const { return step_; }
    const std::filesystem::path& path() const { return path_; }
    int errorNumber() const { return errorNumber_; }

private:
    Step step_ = Step::Read;
    std::filesystem::path path_;
    int errorNumber_ = 0;
};

}  // namespace batch
