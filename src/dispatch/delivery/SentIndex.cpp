/*
 * Remembers which batch contents were sent, so that sending one again can be questioned. Each send
 * that stored something leaves a hidden receipt beside its report, and an index folder holds one
 * entry per content, named by size and hash, with the latest send. The receipts are the source and
 * the index can be remade from them: that happens when its completeness marker is missing or a
 * looked-up entry is damaged. Receipts and entries share one checksummed line format.
 */
#include "dispatch/SentIndex.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>
#include <system_error>

#include "common/DurableFile.h"
#include "common/Files.h"
#include "common/LocalTime.h"
#include "common/PathText.h"
#include "dispatch/JournalFormat.h"
#include "dispatch/ReadingLog.h"

namespace dispatch {
namespace {

constexpr const char* kIndexFolder = ".enviados";
constexpr const char* kComplete = ".completo";  // the index holds every receipt
constexpr const char* kReceiptEnd = ".recibo";

struct Entry {
    std::uint64_t size = 0, hash = 0;
    std::int64_t startedAt = 0, gravado = 0;
    std::string report;  // file name, beside the receipt
};

// "<size> <hash> <started> <gravado> <crc> <report name>": the checksum covers the rest.
std::string lineOf(const Entry& e) {
    char head[128];
    std::snprintf(head, sizeof head, "%" PRIu64 " %016" PRIx64 " %" PRId64 " %" PRId64, e.size, e.hash, e.startedAt,
                  e.gravado);
    const std::string body = std::string(head) + " " + e.report;
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08" PRIx32, journal::crc32(body));
    return std::string(head) + " " + crc + " " + e.report + "\n";
}

// Reads the fields, formats them again exactly as lineOf does and compares checksums, so a change
// to one format string must be made in both. An empty report name is refused too.
std::optional<Entry> parseLine(const std::string& text) {
    Entry e;
    char crc[9] = {};
    int consumed = 0;
    // The %n stores where the report name starts and is not counted among the 5 conversions;
    // taking the name by position keeps the spaces inside it. %8s fits crc with its terminator.
    if (std::sscanf(text.c_str(), "%" SCNu64 " %" SCNx64 " %" SCNd64 " %" SCNd64 " %8s %n", &e.size, &e.hash,
                    &e.startedAt, &e.gravado, crc, &consumed) != 5 ||
        consumed <= 0)
        return std::nullopt;
    e.report = text.substr(static_cast<std::size_t>(consumed));
    if (!e.report.empty() && e.report.back() == '\n') e.report.pop_back();
    char head[128];
    std::snprintf(head, sizeof head, "%" PRIu64 " %016" PRIx64 " %" PRId64 " %" PRId64, e.size, e.hash, e.startedAt,
                  e.gravado);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%08" PRIx32, journal::crc32(std::string(head) + " " + e.report));
    if (std::string(crc) != expected || e.report.empty()) return std::nullopt;
    return e;
}

std::optional<std::string> readSmall(const std::filesystem::path& path) {
    const common::FileDescriptor fd(common::openForReading(path, true));
    if (fd.get() < 0) return std::nullopt;
    // One read of at most 4096 bytes: a longer line comes back cut and then fails its checksum.
    std::string text(4096, '\0');
    const std::ptrdiff_t got = common::readSome(fd.get(), text.data(), text.size());
    if (got < 0) return std::nullopt;
    text.resize(static_cast<std::size_t>(got));
    return text;
}

// Whole under its name or not there: written aside, synced, renamed over.
void writeWhole(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path made = path;
    made += ".novo";
    std::error_code ignored;
    // A leftover from a write that broke off would make createExclusive fail.
    std::filesystem::remove(made, ignored);
    {
        const common::FileDescriptor fd = common::createExclusive(made);
        common::writeAll(fd.get(), text, made);
        common::syncFile(fd.get(), made);
    }
    common::renameReplacing(made, path);
}

// Size 1234 and hash 0xab give "1234-00000000000000ab".
std::string entryName(std::uint64_t size, std::uint64_t hash) {
    char name[64];
    std::snprintf(name, sizeof name, "%" PRIu64 "-%016" PRIx64, size, hash);
    return name;
}

// Keeps the later of two sends of one content.
void putEntry(const std::filesystem::path& index, const Entry& e) {
    const std::filesystem::path path = index / entryName(e.size, e.hash);
    // Only a strictly later start keeps the held entry; an equal one, a damaged one or none at all
    // is written over.
    if (const auto text = readSmall(path))
        if (const auto held = parseLine(*text); held && held->startedAt > e.startedAt) return;
    writeWhole(path, lineOf(e));
}

void rebuild(const std::filesystem::path& folder) {
    const std::filesystem::path index = folder / kIndexFolder;
    std::error_code ignored;
    // Takes the marker away with the entries, so a rebuild that breaks off leaves an index that
    // counts as incomplete.
    std::filesystem::remove_all(index, ignored);
    common::makeOwnerOnlyFolder(index);
    std::map<std::pair<std::uint64_t, std::uint64_t>, Entry> latest;
    for (const auto& item : std::filesystem::directory_iterator(folder, ignored)) {
        const std::string name = common::pathText(item.path().filename()).bytes();
        if (!name.starts_with(".") || !name.ends_with(kReceiptEnd)) continue;
        const auto text = readSmall(item.path());
        const auto e = text ? parseLine(*text) : std::nullopt;
        if (!e) continue;
        auto& held = latest[{e->size, e->hash}];
        // An empty report means the map has just made this entry, since parseLine never returns
        // one. With starts 100 and 200 for one content, 200 stays in whichever order the folder
        // lists them.
        if (held.report.empty() || e->startedAt >= held.startedAt) held = *e;
    }
    for (const auto& [key, e] : latest) putEntry(index, e);
    // Must come last: once the marker exists, a missing entry is taken to mean the content was
    // never sent.
    writeWhole(index / kComplete, "1\n");
}

}  // namespace

void recordSent(const std::filesystem::path& folder, std::uint64_t size, std::uint64_t hash, std::int64_t startedAt,
                std::int64_t gravado, const std::filesystem::path& report) noexcept {
    // With nothing stored, sending the file again repeats nothing, so no receipt is left.
    if (gravado <= 0) return;
    try {
        const Entry e{size, hash, startedAt, gravado, common::pathText(report.filename()).bytes()};
        writeWhole(folder / common::pathFromText(common::Utf8View("." + e.report + kReceiptEnd)), lineOf(e));
        const std::filesystem::path index = folder / kIndexFolder;
        // An index never made is made from every receipt, this one included.
        if (!common::pathTaken(index / kComplete)) {
            rebuild(folder);
            return;
        }
        putEntry(index, e);
    } catch (const std::exception&) {
    }
}

std::optional<EarlierSend> findSent(const std::filesystem::path& folder, std::uint64_t size, std::uint64_t hash) {
    const std::filesystem::path index = folder / kIndexFolder;
    // The first pass trusts an index that has its marker; the second always rebuilds it, so a
    // damaged entry costs one rebuild and cannot loop.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt > 0 || !common::pathTaken(index / kComplete)) rebuild(folder);
        } catch (const std::exception&) {
            return std::nullopt;  // no room for an index: no receipt could be read either
        }
        const auto text = readSmall(index / entryName(size, hash));
        if (!text) return std::nullopt;
        const auto e = parseLine(*text);
        if (!e) continue;  // damaged: made again from the receipts
        // A valid line under another content's name counts as damage too.
        if (e->size != size || e->hash != hash) continue;
        const std::filesystem::path report = folder / common::pathFromText(common::Utf8View(e->report));
        // An earlier send whose report is gone is not mentioned, as the question names that
        // report.
        if (!common::pathTaken(report)) return std::nullopt;
        return EarlierSend{e->startedAt, e->gravado, report};
    }
    return std::nullopt;
}

common::Cp1252Text sentBeforeQuestion(const std::filesystem::path& batchFile, const EarlierSend& earlier) {
    const std::tm t = common::localTime(static_cast<std::time_t>(earlier.startedAt));
    char when[64];
    // tm counts months from 0 and years from 1900, so 0 and 124 print as 01 and 2024.
    std::snprintf(when, sizeof when, "%02d/%02d/%04d %02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour,
                  t.tm_min);
    return "O arquivo " + pathText(batchFile.filename()) + " ja foi enviado em " + common::Cp1252View(when) + " (" +
           common::Cp1252Text::number(earlier.gravado) + " gravado(s); relatorio " + pathText(earlier.report) +
           "). Enviar de novo ?";
}

}  // namespace dispatch
