#include "cli/LogTarget.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/CommandLine.h"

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
    const int fd = ::open(file->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) throw UsageError{"não abre o arquivo de log " + *file + ": " + std::strerror(errno)};
    ::close(fd);
    file_ = std::make_unique<std::ofstream>(*file, std::ios::app | std::ios::binary);
    if (!*file_) throw UsageError{"não abre o arquivo de log " + *file};
    stream_ = file_.get();
}

}  // namespace cli
