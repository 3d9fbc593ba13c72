#include "dispatch/SendPort.h"

#include "dispatch/ShownPath.h"

namespace dispatch {

std::string SendPort::fileShownAs(const std::filesystem::path& path) {
    return pathText(path).bytes();
}

}  // namespace dispatch
