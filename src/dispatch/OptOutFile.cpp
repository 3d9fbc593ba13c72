/*
 * Adds phones to and removes them from the text of an opt-out list, and replaces the list's file
 * as a whole. The two text functions touch no file: they take the full text, return the new one
 * and report for each phone whether it changed anything and at which line. editOptOutList runs
 * such an edit between loading and writing, all under one lock. The new text goes to a temporary
 * file that is then renamed over the list, so a reader finds either the old list or the new one.
 */
#include "dispatch/OptOutFile.h"

#include <cerrno>
#include <random>
#include <stdexcept>
#include <system_error>

#include "common/CodePage.h"
#include "common/DurableFile.h"
#include "common/Files.h"
#include "dispatch/OptOutList.h"

namespace dispatch {
namespace {

// Only a temporary name that is already taken uses up a try; any other error ends the loop at
// once.
constexpr int kMaxTempTries = 100;

// Each line with its end, as written.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        // The last line may lack its line feed; the rest of the text is then the line.
        const std::size_t size = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, size));
        text.remove_prefix(size);
    }
    return lines;
}

// A single CRLF anywhere makes CRLF the end of added lines; an empty text gets a plain line feed.
std::string lineEndOf(std::string_view text) {
    return text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

// The lock needs a file of its own: the list is replaced by a rename, and a lock on it would stay
// with the old file. For a list named a.txt this is .a.txt.lock in the same folder.
std::filesystem::path lockPath(const std::filesystem::path& path) {
    return path.parent_path() / ("." + path.filename().string() + ".lock");
}

void writeReplacing(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path folder = path.parent_path();
    std::random_device random;
    for (int attempt = 1; attempt <= kMaxTempTries; ++attempt) {
        // Same folder as the target, because a rename cannot replace a file across file systems.
        const std::filesystem::path temp =
            folder / ("." + path.filename().string() + "." + std::to_string(random()) + ".tmp");
        common::FileDescriptor fd(-1);
        try {
            fd = common::createExclusive(temp);
        } catch (const std::system_error& error) {
            if (error.code() == std::errc::file_exists) continue;
            throw;
        }
        try {
            common::writeAll(fd.get(), text, temp);
            // The contents go to disk before the rename, or a crash could leave the list's name on
            // an incomplete file.
            common::syncFile(fd.get(), temp, true);
            // A write error may show up only at close, so the result is checked while the old list
            // is still in place.
            if (!common::closeFile(fd.release()))
                throw std::system_error(errno, std::generic_category(), temp.string());
            common::renameReplacing(temp, path);
        } catch (...) {
            // The error_code form does not throw, so a failed removal cannot take the place of the
            // error being passed on.
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            throw;
        }
        // The rename is a change to the folder, which has to reach the disk as well.
        common::syncFolder(folder);
        return;
    }
    throw std::system_error(EEXIST, std::generic_category(), path.string());
}

}  // namespace

std::string withPhonesAdded(std::string_view text, const std::vector<std::string>& phones,
                            std::vector<OptOutChange>& changes) {
    std::string out(text);
    const std::string end = lineEndOf(text);
    // Without this the first added phone would run on from an unfinished last line. The text can
    // therefore change even when no phone is new.
    if (!out.empty() && out.back() != '\n') out += end;
    int lines = static_cast<int>(linesOf(out).size());
    OptOutList list = OptOutList::parse(out);
    for (const std::string& phone : phones) {
        OptOutChange change{phone, false, 0};
        const auto written = listedPhone(phone);
        if (!written) throw std::invalid_argument(phone);
        if (const auto line = list.lineOf(*written)) {
            change.line = *line;
        } else {
            out += *written + end;
            change.changed = true;
            change.line = ++lines;
            // Parsed again so that a phone given twice is found at its new line the second time
            // and not added again.
            list = OptOutList::parse(out);
        }
        changes.push_back(change);
    }
    return out;
}

std::string withPhonesRemoved(std::string_view text, const std::vector<std::string>& phones,
                              std::vector<OptOutChange>& changes) {
    // The caller passes changes empty: the loop below writes changes[i] for phones[i], so the
    // positions must agree.
    std::vector<std::string> keys;
    for (const std::string& phone : phones) {
        const auto written = listedPhone(phone);
        if (!written) throw std::invalid_argument(phone);
        keys.push_back(phoneKey(*written));
        changes.push_back(OptOutChange{phone, false, 0});
    }
    std::string out;
    int number = 0;
    for (const std::string_view line : linesOf(text)) {
        ++number;
        std::string_view content = line;
        if (content.ends_with('\n')) content.remove_suffix(1);
        if (content.ends_with('\r')) content.remove_suffix(1);
        bool dropped = false;
        // Blank, comment and unreadable lines give no phone here and are copied unchanged, line
        // end included.
        if (const auto listed = listedPhone(content)) {
            const std::string key = phoneKey(*listed);
            for (std::size_t i = 0; i < keys.size(); ++i) {
                // The search goes on after a match, so a phone given twice is marked both times.
                // Every line with the number is dropped, but the first one is reported, counted in
                // the text as it was.
                if (keys[i] != key) continue;
                dropped = true;
                if (!changes[i].changed) changes[i] = OptOutChange{phones[i], true, number};
            }
        }
        if (!dropped) out += line;
    }
    return out;
}

void editOptOutList(const std::filesystem::path& path, const OptOutEdit& edit) {
    try {
        common::makeOwnerOnlyFolder(path.parent_path());
        // Two edits at once would each write the list without the other's change.
        const common::FileDescriptor lock = common::openOrCreate(lockPath(path));
        common::lockExclusive(lock.get(), lockPath(path));
        const OptOutLoad load = loadOptOutList(path);
        // A missing file is not refused: it loads as empty text, so the first edit that adds a
        // phone creates the list.
        if (load.state == OptOutLoad::State::Refused) throw std::runtime_error(load.problem);
        const std::string changed = edit(load.text);
        // An edit without effect leaves the file untouched.
        if (changed != load.text) writeReplacing(path, changed);
    } catch (const std::system_error& error) {
        throw std::runtime_error(codepage::fromUtf8(error.what()));
    }
}

}  // namespace dispatch
