#include "dispatch/SendPort.h"

#include "dispatch/ShownPath.h"

namespace dispatch {

common::Cp1252Text SendPort::fileShownAs(const std::filesystem::path& path) {
    return pathText(path);
}

}  // namespace dispatch
