/*
 * Rebuilds a system_error as a FileFailure, keeping its code and converting its UTF-8 message.
 */
#include "common/FileFailure.h"

#include "common/CodePage.h"

namespace common {

FileFailure fileFailure(const std::system_error& error) {
    return FileFailure(error.code(), codepage::fromUtf8(Utf8View(error.what())));
}

}  // namespace common
