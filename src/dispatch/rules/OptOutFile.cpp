/*
 * Changes the opt-out list as text and puts the result in place of the old file. withPhonesAdded
 * and withPhonesRemoved only turn one text into another and tell, phone by phone, what happened.
 * editOptOutList runs the edit it is given between loading the list and replacing it, holding one
 * lock file until the history has its record. Numbers are compared by phoneKey, so separators and
 * the country code make no difference.
 */
#include "dispatch/OptOutFile.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "common/CodePage.h"
#include "common/DurableFile.h"
#include "common/Files.h"
#include "dispatch/OptOutHistory.h"
#include "dispatch/OptOutList.h"

namespace dispatch {
namespace {

// Tries at an unused temporary name, each with a newly drawn number; after the last one
// writeReplacing gives up with EEXIST.
constexpr int kMaxTempTries = 100;

// Each line with its end, as written.
std::vector<std::string_view> linesOf(std::string_view text) {
    // The views point into `text`, which must outlive them. Joined again they give it back byte
    // for byte: "a\nb" yields "a\n" and "b", and an empty text yields no line.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::size_t size = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, size));
        text.remove_prefix(size);
    }
    return lines;
}

// A single CRLF anywhere makes the added lines end in CRLF; an empty text gets a plain newline.
std::string lineEndOf(std::string_view text) {
    return text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

// The lock is a file of its own because the list is replaced by a rename: a lock on the list would
// stay with the old file, and the next edit would open the new one unhindered.
std::filesystem::path lockPath(const std::filesystem::path& path) {
    return path.parent_path() / ("." + path.filename().string() + ".lock");
}

// The temporary file sits in the list's own folder, since a rename replaces a file in one step
// only within a file system.
void writeReplacing(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path folder = path.parent_path();
    std::random_device random;
    for (int attempt = 1; attempt <= kMaxTempTries; ++attempt) {
        const std::filesystem::path temp =
            folder / ("." + path.filename().string() + "." + std::to_string(random()) + ".tmp");
        common::FileDescriptor fd(-1);
        try {
            fd = common::createExclusive(temp);
        } catch (const std::system_error& error) {
            // Only a name already taken is worth another draw; an error such as a missing
            // permission would come back each time, so it escapes at once.
            if (error.code() == std::errc::file_exists) continue;
            throw;
        }
        try {
            common::writeAll(fd.get(), text, temp);
            common::syncFile(fd.get(), temp, true);
            // Closing can still report a failed write, so it is checked before the rename, while
            // the old list is in place.
            if (!common::closeFile(fd.release()))
                throw std::system_error(errno, std::generic_category(), temp.string());
            common::renameReplacing(temp, path);
        } catch (...) {
            // The error code overload keeps a failed removal from throwing over the error that is
            // on its way out.
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            throw;
        }
        // The rename is a change to the folder, so the folder is synced too, or a power cut could
        // bring the old list back.
        common::syncFolder(folder);
        return;
    }
    throw std::system_error(EEXIST, std::generic_category(), path.string());
}

}  // namespace

// The list is parsed once, after its last line has been ended, and entries are then appended to
// the copy. An invalid phone or reason throws before any text is returned, though `changes` may
// already hold the phones that came before it.
std::string withPhonesAdded(std::string_view text, const std::vector<OptOutRequest>& phones, std::string_view date,
                            std::vector<OptOutChange>& changes) {
    std::string out(text);
    const std::string end = lineEndOf(text);
    // Without this the first new entry would run on from an unfinished last line, and vanish into
    // its comment if it has one.
    if (!out.empty() && out.back() != '\n') out += end;
    int lines = static_cast<int>(linesOf(out).size());
    // Read once: the numbers added here are looked up by their key, so a large import
    // does not read the list again for each one.
    const OptOutList list = OptOutList::parse(out);
    // Numbers appended during this call, by key: `list` was parsed before them, so a phone given
    // twice is found only here.
    std::unordered_map<std::string, int> added;
    for (const OptOutRequest& request : phones) {
        OptOutChange change{request.phone, false, 0, request.reason};
        const auto written = listedPhone(request.phone);
        // A line break in the reason would split the entry in two, so the reason is checked along
        // with the phone.
        if (!written || !reasonIsWritable(request.reason)) throw std::invalid_argument(request.phone);
        const std::string key = phoneKey(*written);
        if (const auto line = list.lineOf(*written)) {
            change.line = *line;
        } else if (const auto again = added.find(key); again != added.end()) {
            change.line = again->second;
        } else {
            out += optOutEntryLine(*written, date, request.reason) + end;
            change.changed = true;
            change.line = ++lines;
            added.emplace(key, lines);
        }
        changes.push_back(change);
    }
    return out;
}

std::string withPhonesRemoved(std::string_view text, const std::vector<std::string>& phones,
                              std::vector<OptOutChange>& changes) {
    // `keys` and `changes` are walked with the same index, so `changes` must come in empty.
    std::vector<std::string> keys;
    for (const std::string& phone : phones) {
        const auto written = listedPhone(phone);
        if (!written) throw std::invalid_argument(phone);
        keys.push_back(phoneKey(*written));
        changes.push_back(OptOutChange{phone, false, 0, {}});
    }
    std::string out;
    int number = 0;
    for (const std::string_view line : linesOf(text)) {
        ++number;
        std::string_view content = line;
        if (content.ends_with('\n')) content.remove_suffix(1);
        if (content.ends_with('\r')) content.remove_suffix(1);
        // The mark would make the first line unreadable to the parser, and its phone could not be
        // taken off.
        if (number == 1 && content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
        bool dropped = false;
        const OptOutLine parsed = parseOptOutLine(content);
        if (parsed.kind == OptOutLine::Kind::Phone) {
            const std::string key = phoneKey(parsed.phone);
            // The loop goes on after a match, so a number asked for twice is reported for both
            // requests.
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (keys[i] != key) continue;
                dropped = true;
                // Every line listing the number is dropped, but the first one gives the line and
                // reason reported, numbered as in the text before the change.
                if (!changes[i].changed) changes[i] = OptOutChange{phones[i], true, number, std::string(parsed.reason)};
            }
        }
        if (!dropped) out += line;
    }
    return out;
}

// An empty reason passes, and so do accented letters: the cast keeps bytes above 0x7F from
// counting as negative.
bool reasonIsWritable(std::string_view reason) {
    return std::none_of(reason.begin(), reason.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; });
}

std::filesystem::path optOutHistoryPath(const std::filesystem::path& list) {
    return list.parent_path() / (list.stem().string() + ".historico");
}

std::vector<OptOutChange> editOptOutList(const std::filesystem::path& path, const OptOutEdit& edit) {
    try {
        common::makeOwnerOnlyFolder(path.parent_path());
        // Two edits at once would each write the list without the other's change.
        const common::FileDescriptor lock = common::openOrCreate(lockPath(path));
        common::lockExclusive(lock.get(), lockPath(path));
        // Loaded only once the lock is held, so the text includes whatever the previous edit
        // wrote.
        const OptOutLoad load = loadOptOutList(path);
        if (load.state == OptOutLoad::State::Refused) throw std::runtime_error(load.problem.bytes());
        // Opened before the list changes: a history that cannot take the record stops the edit.
        OptOutHistory history(optOutHistoryPath(path));
        OptOutEdited edited = edit(load.text);
        if (edited.text != load.text) writeReplacing(path, edited.text);
        // Recorded after the replacement, so a list that could not be written leaves no record of
        // the change.
        history.record(edited);
        return std::move(edited.changes);
    } catch (const std::system_error& error) {
        throw std::runtime_error(codepage::fromUtf8(common::Utf8View(error.what())).bytes());
    }
}

}  // namespace dispatch
