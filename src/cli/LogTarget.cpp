#include "cli/LogTarget.h"

#include <cerrno>
#include <iostream>

#include "cli/CommandLine.h"
#include "common/ErrorText.h"
#include "common/Files.h"
#include "common/PathText.h"

namespace cli {

LogTarget::LogTarget(const std::optional<std::string>& file, bool quiet) : stream_(&std::cout) {
    if (!file) {
        if (quiet) {
            // A stream without a buffer drops what is written to it.
            discard_ = std::make_unique<std::ostream>(nullptr);
            stream_ = discard_.get();
        }
        return;
    }
    const std::filesystem::path path = common::pathFromText(common::Utf8View(*file));
    const int fd = common::openOwnerOnlyForAppend(path);
    if (fd < 0)
        throw UsageError{"não foi possível abrir o arquivo de log " + *file + ": " + common::errorText(errno).bytes()};
    common::closeFile(fd);
    file_ = std::make_unique<std::ofstream>(path, std::ios::app | std::ios::binary);
    if (!*file_) throw UsageError{"não foi possível abrir o arquivo de log " + *file};
    stream_ = file_.get();
}

}  // namespace cli
