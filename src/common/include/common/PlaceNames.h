#pragma once
// How the help and the messages name the tool's places and the owner-only fix to a
// reader of this platform: $XDG_CONFIG_HOME and chmod on Linux, %APPDATA% and icacls on
// Windows. Texts are UTF-8.
#include <string>

namespace common {

struct PlaceNames {
    std::string settingsFile;                 // the settings file, by its variable
    std::string settingsFileWithoutVariable;  // where it is when the variable is not set; empty: always set
    std::string dataFolder;                   // the folder of the reports and the opt-out list, by its variable
    std::string optOutFile;                   // the opt-out list
    char separator;                           // between a folder and a name
};

PlaceNames placeNames();

}  // namespace common
