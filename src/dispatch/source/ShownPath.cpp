#include "dispatch/ShownPath.h"

#include "common/CodePage.h"
#include "common/PathText.h"

namespace dispatch {

common::Cp1252Text pathText(const std::filesystem::path& path) {
    return codepage::fromUtf8(common::pathText(path));
}

common::Cp1252Text platformErrorText(const std::exception& error) {
    return codepage::fromUtf8(common::Utf8View(error.what()));
}

}  // namespace dispatch
