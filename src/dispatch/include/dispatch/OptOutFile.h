#pragma once
// Changing the opt-out list: under a lock, read, changed as text (comments and the
// other lines stay as written), then written whole to a temporary file, synced and
// renamed into place, so a crash leaves the old list or the new one, never half of one.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dispatch {

struct OptOutChange {
    std::string phone;     // as given
    bool changed = false;  // added, or taken off
    int line = 0;          // where it already was (adding) or was (taking off)
};

// The text with each phone not yet listed added at the end, one per line; `changes` says
// which were. Every phone must be one listedPhone() reads.
std::string withPhonesAdded(std::string_view text, const std::vector<std::string>& phones,
                            std::vector<OptOutChange>& changes);
// The text without the lines that list any of the phones, in either form of the country code.
std::string withPhonesRemoved(std::string_view text, const std::vector<std::string>& phones,
                              std::vector<OptOutChange>& changes);

using OptOutEdit = std::function<std::string(const std::string& text)>;

// Applies `edit` to the list's text as one change; the list's folder is made owner-only and
// the file stays so. Throws std::runtime_error with the reason (Windows-1252), also for a
// list that others may read or change, which is left as it is.
void editOptOutList(const std::filesystem::path& path, const OptOutEdit& edit);

}  // namespace dispatch
