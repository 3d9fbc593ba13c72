#include "common/UserFolders.h"

#include <cstdlib>

namespace common {

std::filesystem::path xdgBaseFolder(const char* variable, const std::filesystem::path& underHome) {
    // A relative value is to be ignored, as the XDG rules say.
    if (const char* xdg = std::getenv(variable); xdg != nullptr && *xdg == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::filesystem::path(home) / underHome;
    return underHome;
}

}  // namespace common
