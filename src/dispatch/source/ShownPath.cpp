#include "dispatch/ShownPath.h"

#include "common/CodePage.h"
#include "common/PathText.h"

namespace dispatch {

std::string pathText(const std::filesystem::path& path) {
    return codepage::fromUtf8(common::pathText(path));
}

}  // namespace dispatch
