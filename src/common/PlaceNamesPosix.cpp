/*
 * Returns the POSIX place texts and separator; variables and ~ stay unexpanded.
 */
#include "common/PlaceNames.h"

namespace common {

PlaceNames placeNames() {
    return {"$XDG_CONFIG_HOME/remessa/remessa.conf", "~/.config/remessa/remessa.conf", "$XDG_DATA_HOME/remessa",
            "$XDG_DATA_HOME/remessa/bloqueados.txt", '/'};
}

}  // namespace common
