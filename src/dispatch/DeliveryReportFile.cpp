/*
 * Puts the outcome of a send on disk as a CSV report, with a text file of pending rows beside it
 * when there are any, and logs where it went. finishDeliveryReport logs the totals and calls
 * writeDeliveryReport, which prepares the folder, picks free names and streams the contents
 * through writeNewFile. Failures below it travel as exceptions carrying the path and the system's
 * reason, and finishDeliveryReport turns them into a log line.
 */
#include "dispatch/DeliveryReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/CodePage.h"
#include "common/FileDescriptor.h"
#include "common/UserFolders.h"

namespace dispatch {
namespace {

constexpr mode_t kOwnerOnlyFolder = 0700;
constexpr mode_t kOwnerOnlyFile = 0600;
constexpr int kMaxNameTries = 100;  // same file name, same second

// The error number comes in as an argument because building the text can itself change errno.
std::runtime_error failure(const std::string& what, const std::filesystem::path& path, int error) {
    return std::runtime_error(what + " " + codepage::fromUtf8(path.string()) + " (" +
                              codepage::fromUtf8(std::strerror(error)) + ")");
}

// Each missing level is made owner-only; the last level is made owner-only even when it was there.
void makeOwnerOnlyFolder(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        // EEXIST also comes back for a plain file of that name, so the stat below decides what the
        // last level is. For /a/b the calls are /, /a and /a/b.
        if (::mkdir(partial.c_str(), kOwnerOnlyFolder) != 0 && errno != EEXIST)
            throw failure("nao foi possivel criar a pasta", partial, errno);
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) throw failure("nao foi possivel abrir a pasta", folder, errno);
    if (!S_ISDIR(status.st_mode)) throw failure("nao e uma pasta:", folder, ENOTDIR);
    // 077 picks the group and other bits: 0755 & 077 is 055, so the mode becomes 0700; an
    // owner-only folder gives 0 and is left alone.
    if ((status.st_mode & 077) != 0 && ::chmod(folder.c_str(), kOwnerOnlyFolder) != 0)
        throw failure("nao foi possivel fechar a pasta", folder, errno);
}

// A new file only: an existing one (or a link planted in its place) is never written through.
// The bytes come in pieces, so a report of millions of rows is never held whole.
void writeNewFile(const std::filesystem::path& path,
                  const std::function<void(const DeliveryReport::Sink&)>& produce) {
    common::FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kOwnerOnlyFile));
    if (fd.get() < 0) throw failure("nao foi possivel criar", path, errno);
    produce([&](std::string_view bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // write may take less than it was given: if 4096 of 10000 bytes go out, the next round
            // starts at byte 4096.
            const ssize_t wrote = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
            if (wrote < 0) {
                if (errno == EINTR) continue;
                throw failure("nao foi possivel gravar", path, errno);
            }
            done += static_cast<std::size_t>(wrote);
        }
    });
    // Some write errors, such as those of a network folder, show up no sooner than in fsync or
    // close, so both are checked before the report counts as written.
    if (::fsync(fd.get()) != 0) throw failure("nao foi possivel gravar", path, errno);
    if (::close(fd.release()) != 0) throw failure("nao foi possivel gravar", path, errno);
}

// tm_year counts from 1900 and tm_mon from 0: year 99, month 0, day 2 at 03:04:05 gives
// 19990102-030405. The fixed widths make names sort by time.
std::string stamp(const std::tm& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// lstat looks at the name itself, so a link whose target is gone counts as taken, just as O_EXCL
// would refuse it.
bool pathTaken(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

// recoverAndTell searches this same folder for leftover journals, so moving it leaves those in the
// old place unfound.
std::filesystem::path defaultDeliveryFolder() {
    return common::xdgBaseFolder("XDG_DATA_HOME", std::filesystem::path(".local") / "share") / "remessa" /
           "entregas";
}

WrittenReport writeDeliveryReport(const DeliveryReport& report, const std::filesystem::path& folder,
                                  const std::filesystem::path& batchFile, const std::tm& localTime) {
    makeOwnerOnlyFolder(folder);
    const std::string base = stamp(localTime) + "-" + batchFile.stem().string();
    const bool pendentes = report.hasPendentes();
    // A second send of the same file in the same second gets "-2", "-3", ...
    for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
        const std::string name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        WrittenReport written{folder / (name + ".csv"), std::nullopt};
        if (pendentes) written.pendentes = folder / (name + "-pendentes.txt");
        // The two files share one number: if only the pendentes name of the first try is taken,
        // both move on to "-2".
        if (pathTaken(written.report) || (written.pendentes && pathTaken(*written.pendentes))) continue;
        writeNewFile(written.report, [&](const DeliveryReport::Sink& out) { report.writeCsv(out); });
        if (written.pendentes)
            writeNewFile(*written.pendentes, [&](const DeliveryReport::Sink& out) { report.writePendentes(out); });
        return written;
    }
    throw failure("nao foi possivel criar", folder / (base + ".csv"), EEXIST);
}

void finishDeliveryReport(const DeliveryReport& report, const std::filesystem::path& batchFile,
                          gateway::LogSink& log) {
    const DeliveryCounts counts = report.counts();
    // The totals go out first, so the log holds them even when the file cannot be written.
    log.logLine("Entrega : " + std::to_string(counts.gravado) + " gravado(s), " + std::to_string(counts.naoGravado) +
                " nao gravado(s), " + std::to_string(counts.incerto) + " incerto(s)");
    std::string outcome;
    try {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        const WrittenReport written = writeDeliveryReport(report, defaultDeliveryFolder(), batchFile, local);
        outcome = "Relatorio de entrega : " + codepage::fromUtf8(written.report.string());
    } catch (const std::exception& error) {
        outcome = std::string("Relatorio de entrega nao gravado : ") + error.what();
    }
    log.logLine(outcome);
}

}  // namespace dispatch
