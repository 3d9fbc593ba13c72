/*
 * Chooses where the log goes: standard output, nowhere when quiet, or a named file, for which
 * quiet makes no difference.
 */
#include "cli/LogTarget.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/CommandLine.h"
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
    const std::filesystem::path path = common::pathFromText(*file);
    // Opened by descriptor first because std::ofstream gives no control over permissions. The
    // stream then reopens the same path in append mode, so earlier entries stay.
    const int fd = common::openOwnerOnlyForAppend(path);
    if (fd < 0) throw UsageError{"não abre o arquivo de log " + *file + ": " + std::strerror(errno)};
    common::closeFile(fd);
    file_ = std::make_unique<std::ofstream>(path, std::ios::app | std::ios::binary);
    if (!*file_) throw UsageError{"não abre o arquivo de log " + *file};
    stream_ = file_.get();
}

}  // namespace cli
