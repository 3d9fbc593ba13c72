#pragma once
// The opt-out list's history: one line per change, appended and synced, never rewritten.
//     04/01/2027 09:30:00<TAB>bloqueado<TAB>5511987650002<TAB>pediu SAIR<TAB>ana
#include <filesystem>

#include "common/FileDescriptor.h"
#include "dispatch/OptOutFile.h"

namespace dispatch {

class OptOutHistory {
public:
    // Opens (or makes, owner-only) the history; std::runtime_error (Windows-1252) when it
    // cannot be opened or others may read or change it.
    explicit OptOutHistory(const std::filesystem::path& path);
    // Appends the edit's changes, stamped with the local time and the user's name.
    void record(const OptOutEdited& edited);

private:
    std::filesystem::path path_;
    common::FileDescriptor fd_;
};

}  // namespace dispatch
