#include "cli/FailureText.h"

#include "batch/FileErrorText.h"
#include "common/CodePage.h"
#include "gateway/ConnectionSettings.h"

namespace cli {

std::string failureText(const std::exception& error) {
    if (const auto* file = dynamic_cast<const batch::FileError*>(&error); file && !file->path().empty())
        return batch::fileErrorText(*file).bytes();
    // The core's errors speak Windows-1252.
    return codepage::toUtf8(common::Cp1252View(error.what())).bytes();
}

std::filesystem::path settingsFileOf(const Options& options) {
    return options.configFile ? std::filesystem::path(*options.configFile) : gateway::defaultSettingsPath();
}

}  // namespace cli
