#pragma once
// Changing the opt-out list: under a lock, read, changed as text (comments and the
// other lines stay as written), then written whole to a temporary file, synced and
// renamed into place, so a crash leaves the old list or the new one, never half of one.
// Every change is also appended to the list's history, bloqueados.historico beside it:
// owner-only, only ever added to, so a number taken off stays on record.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dispatch {

// A number to list, with why (UTF-8; no line breaks or other control characters).
struct OptOutRequest {
    std::string phone;
    std::string reason;
};

struct OptOutChange {
    std::string phone;     // as given
    bool changed = false;  // added, or taken off
    int line = 0;          // where it already was (adding) or was (taking off)
    std::string reason;    // what the history keeps: the given one, or the line's own when taken off
};

// The text with each phone not yet listed added at the end, one per line, with `date`
// ("dd/mm/aaaa") and its reason; `changes` says which were. Every phone must be one
// listedPhone() reads and every reason one reasonIsWritable() takes.
std::string withPhonesAdded(std::string_view text, const std::vector<OptOutRequest>& phones, std::string_view date,
                            std::vector<OptOutChange>& changes);
// The text without the lines that list any of the phones, in either form of the country code.
std::string withPhonesRemoved(std::string_view text, const std::vector<std::string>& phones,
                              std::vector<OptOutChange>& changes);

// A reason fits on its list line and in its history record: no control character.
bool reasonIsWritable(std::string_view reason);

// bloqueados.historico beside bloqueados.txt.
std::filesystem::path optOutHistoryPath(const std::filesystem::path& list);

// One history record per change: "dd/mm/aaaa hh:mm:ss<TAB>bloqueado|desbloqueado<TAB>phone<TAB>reason<TAB>user".
struct OptOutEdited {
    std::string text;
    std::vector<OptOutChange> changes;  // those with `changed` go to the history
    bool adding = true;
};
using OptOutEdit = std::function<OptOutEdited(const std::string& text)>;

// Applies `edit` to the list's text as one change and records it in the history; the list's
// folder is made owner-only and the files stay so. Throws std::runtime_error with the reason
// (Windows-1252), also for a list or a history that others may read or change, which are left
// as they are. Returns the changes.
std::vector<OptOutChange> editOptOutList(const std::filesystem::path& path, const OptOutEdit& edit);

}  // namespace dispatch
