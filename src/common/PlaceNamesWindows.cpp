/*
 * Returns the Windows place texts with variables unexpanded; the second is empty.
 */
#include "common/PlaceNames.h"

namespace common {

PlaceNames placeNames() {
    return {"%APPDATA%\\remessa\\remessa.conf", "", "%LOCALAPPDATA%\\remessa",
            "%LOCALAPPDATA%\\remessa\\bloqueados.txt", '\\'};
}

}  // namespace common
