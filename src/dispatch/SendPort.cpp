#include "dispatch/SendPort.h"

#include "dispatch/ReadingLog.h"

namespace dispatch {

std::string SendPort::fileShownAs(const std::filesystem::path& path) {
    return pathText(path);
}

}  // namespace dispatch
