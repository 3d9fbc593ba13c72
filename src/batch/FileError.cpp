#include "batch/FileError.h"

#include <system_error>
#include <utility>

#include "common/CodePage.h"
#include "common/PathText.h"

namespace batch {

namespace {

std::string describe(FileError::Step step, const std::filesystem::path& path, int errorNumber) {
    const char* what = step == FileError::Step::Open ? "Cannot open file" : "Cannot read file";
    const std::string reason = errorNumber == 0 ? "Too many lines" : std::generic_category().message(errorNumber);
    // Windows-1252, like the message of every other error of the core.
    return std::string(what) + " \"" + codepage::fromUtf8(common::pathText(path)).bytes() + "\". " + reason;
}

}  // namespace

// The base class is initialised first, so describe() reads path before it is moved into path_.
FileError::FileError(Step step, std::filesystem::path path, int errorNumber)
    : std::runtime_error(describe(step, path, errorNumber)),
      step_(step),
      path_(std::move(path)),
      errorNumber_(errorNumber) {}

}  // namespace batch
