/*
 * Appends the opt-out list's changes to a tab-separated history, one line per changed phone with
 * time, action, phone, reason and user. The constructor opens the file and refuses one that others
 * can reach, so a caller that builds the object first learns of trouble before it changes the
 * list. record then writes the lines of one edit together and syncs them.
 */
#include "dispatch/OptOutHistory.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "common/CodePage.h"
#include "common/DurableFile.h"
#include "common/ErrorText.h"
#include "common/Files.h"
#include "common/LocalTime.h"
#include "common/PathText.h"
#include "common/UserFolders.h"

namespace dispatch {
namespace {

// The history's columns are tab-separated: a tab inside a phone would start another.
std::string column(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\t') c = ' ';
    return out;
}

std::string stamp(std::time_t now) {
    // std::tm counts months from 0 and years from 1900, hence the two additions.
    const std::tm t = common::localTime(now);
    char text[96];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

}  // namespace

OptOutHistory::OptOutHistory(const std::filesystem::path& path)
    : path_(path), fd_(common::openOwnerOnlyForAppend(path)) {
    const std::string shown = codepage::fromUtf8(common::pathText(path)).bytes();
    // A failed open shows only as a negative descriptor, so it becomes an exception here, before
    // the access check needs an open file.
    if (fd_.get() < 0)
        throw std::runtime_error("nao foi possivel abrir o historico da lista de bloqueio " + shown + " (" +
                                 codepage::fromUtf8(common::errorText(errno)).bytes() + ")");
    // It names who asked to be left alone, as the list does.
    if (common::accessByOthers(fd_.get()))
        throw std::runtime_error("o historico da lista de bloqueio " + shown +
                                 " pode ser lido ou alterado por outros usuarios; deixe-o so para o dono com " +
                                 common::ownerOnlyFix(shown));
}

void OptOutHistory::record(const OptOutEdited& edited) {
    // Taken once, so all the lines of one edit carry the same time.
    const std::string when = stamp(std::time(nullptr));
    const std::string who = column(common::userName());
    const char* change = edited.adding ? "bloqueado" : "desbloqueado";
    std::string lines;
    for (const OptOutChange& c : edited.changes) {
        // Phones that were already listed, or were not there to take off, leave no line.
        if (!c.changed) continue;
        lines += when + '\t' + change + '\t' + column(c.phone) + '\t' + column(c.reason) + '\t' + who + '\n';
    }
    // An edit that changed nothing neither writes nor syncs.
    if (lines.empty()) return;
    common::writeAll(fd_.get(), lines, path_);
    // Synced before returning, so the record is on disk by the time the edit reports success.
    common::syncFile(fd_.get(), path_);
}

}  // namespace dispatch
