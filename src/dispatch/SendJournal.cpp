/*
 * Keeps an append-only journal file for one send. create() picks a free name, locks the file and
 * writes the header; the record methods then append what happens to the rows, and finish() or
 * discard() removes the file. Each payload starts with a kind byte and goes through append(),
 * which frames it and writes it to the held descriptor. The header, the allowances and the end
 * record are synced to disk, while row records are only written.
 */
#include "dispatch/SendJournal.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "common/BootIdentity.h"
#include "common/CodePage.h"
#include "common/DurableFile.h"
#include "common/PathText.h"
#include "dispatch/DeliveryReportFile.h"
#include "dispatch/JournalFormat.h"

namespace dispatch {
namespace {

constexpr int kMaxNameTries = 100;  // same file name, same second

// Callers get a plain runtime_error whose text went through codepage::fromUtf8; the error code is
// lost, so it must be tested before this conversion.
std::runtime_error failure(const std::system_error& error) {
    return std::runtime_error(codepage::fromUtf8(error.what()));
}

// The order and width of these fields are the file format, so a change here needs the same change
// in whatever reads it, and a new kFormatVersion.
std::string headerPayload(const JournalHeader& header) {
    using namespace journal;
    std::string out;
    putU8(out, static_cast<std::uint8_t>(RecordKind::Header));
    putU64(out, kFormatVersion);
    putText(out, common::pathText(header.batchFile));
    // The flag says whether the fingerprint counts. Without one, the three fields are still
    // written from a default value, so the fields after them keep their order.
    putU8(out, header.fingerprint ? 1 : 0);
    const FileFingerprint print = header.fingerprint.value_or(FileFingerprint{});
    putU64(out, print.size);
    putU64(out, static_cast<std::uint64_t>(print.modifiedNs));
    putU64(out, print.hash);
    putU8(out, header.conversion == TextConversion::Utf8ToWindows1252 ? 1 : 0);
    putText(out, header.layoutLabel);
    putText(out, header.messageTemplate);
    putText(out, header.bootId);
    putU8(out, header.scheduled ? 1 : 0);
    putU64(out, header.schedule.size());
    for (const JournalScheduleRow& row : header.schedule) {
        // Widened as a signed number first, so a negative quantity keeps its value: -1 is stored
        // as 64 one bits and reads back as -1.
        putU64(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(row.qtd)));
        putText(out, row.envio);
    }
    return out;
}

}  // namespace

std::string currentBootId() {
    return common::bootIdentity();
}

SendJournal::SendJournal(std::filesystem::path folder, std::filesystem::path path, common::FileDescriptor fd)
    : folder_(std::move(folder)), path_(std::move(path)), fd_(std::move(fd)) {}

// Removes nothing: a journal neither finished nor discarded stays on disk.
SendJournal::~SendJournal() = default;

// Returns with the file locked and its header synced. Any std::system_error on the way, filesystem
// errors included, leaves as a runtime_error.
SendJournal SendJournal::create(const std::filesystem::path& folder, const std::tm& localTime, JournalHeader header) {
    try {
        common::makeOwnerOnlyFolder(folder);
        const std::string base = reportStamp(localTime) + "-" + common::pathText(header.batchFile.stem());
        for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
            // The first try uses the bare name, later ones a number: base, base-2, base-3, up to
            // base-100.
            const std::string name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
            const std::filesystem::path path = folder / common::pathFromText(name + kJournalExtension);
            // Its report's names must be free too: the journal reserves them.
            if (common::pathTaken(folder / common::pathFromText(name + ".csv")) ||
                common::pathTaken(folder / common::pathFromText(name + "-pendentes.txt")))
                continue;
            common::FileDescriptor fd(-1);
            try {
                fd = common::createExclusive(path);
            } catch (const std::system_error& error) {
                // The exclusive creation is what really claims the name; if it was taken
                // meanwhile, the next number is tried.
                if (error.code() == std::errc::file_exists) continue;
                throw;
            }
            SendJournal journal(folder, path, std::move(fd));
            if (!common::tryLockExclusive(journal.fd_.get()))
                throw std::system_error(EWOULDBLOCK, std::generic_category(), common::pathText(path));
            journal.append(headerPayload(header));
            // Both the contents and the folder entry must reach the disk before the caller sends
            // anything, or a crash could leave no journal to find.
            common::syncFile(journal.fd_.get(), path, true);
            common::syncFolder(folder);
            return journal;
        }
        throw std::system_error(EEXIST, std::generic_category(),
                                common::pathText(folder / common::pathFromText(base + kJournalExtension)));
    } catch (const std::system_error& error) {
        throw failure(error);
    }
}

// The name create() settled on, number included, so the report lands on the .csv and
// -pendentes.txt names found free there.
std::string SendJournal::reportBaseName() const {
    return common::pathText(path_.stem());
}

void SendJournal::append(const std::string& payload) {
    common::writeAll(fd_.get(), journal::framed(payload), path_);
}

// Allows rows ahead in blocks, so that one sync covers many of them. If kRowsPerSync were 100,
// allowThrough(1) would record 101, and later calls up to 101 would return at once.
void SendJournal::allowThrough(std::size_t end) {
    if (end <= allowed_) return;
    try {
        std::string payload;
        journal::putU8(payload, static_cast<std::uint8_t>(journal::RecordKind::Allow));
        journal::putU64(payload, end + kRowsPerSync);
        append(payload);
        common::syncFile(fd_.get(), path_);
        // Moved only after the sync succeeded; after a failure the next call tries again.
        allowed_ = end + kRowsPerSync;
    } catch (const std::system_error& error) {
        throw failure(error);
    }
}

void SendJournal::recordSubmitting(const DeliveryReport& report, const std::vector<std::size_t>& rows) {
    recordRowTexts(journal::RecordKind::Submitting, report, rows);
}

void SendJournal::recordKeptBack(const DeliveryReport& report, const std::vector<std::size_t>& rows) {
    recordRowTexts(journal::RecordKind::KeptBack, report, rows);
}

// Writes one record for the whole group: kind, row count, then each row's report index and texts.
// Building the payload in full first puts all the rows in a single frame.
void SendJournal::recordRowTexts(journal::RecordKind kind, const DeliveryReport& report,
                                 const std::vector<std::size_t>& rows) {
    using namespace journal;
    std::string payload;
    putU8(payload, static_cast<std::uint8_t>(kind));
    putU64(payload, rows.size());
    for (const std::size_t index : rows) {
        const DeliveryRow row = report.row(index);
        putU64(payload, index);
        putU64(payload, static_cast<std::uint64_t>(row.linha));
        putText(payload, row.telefone);
        putText(payload, row.envio);
        putText(payload, row.line);
    }
    try {
        append(payload);
    } catch (const std::system_error& error) {
        throw failure(error);
    }
}

// Carries just the index, situacao and detalhe of each row. The index is the same one
// recordRowTexts writes, which ties an outcome to the texts recorded earlier.
void SendJournal::recordOutcome(const DeliveryReport& report, const std::vector<std::size_t>& rows) {
    using namespace journal;
    std::string payload;
    putU8(payload, static_cast<std::uint8_t>(RecordKind::Outcome));
    putU64(payload, rows.size());
    for (const std::size_t index : rows) {
        const DeliveryRow row = report.row(index);
        putU64(payload, index);
        putU8(payload, static_cast<std::uint8_t>(row.situacao));
        putText(payload, row.detalhe);
    }
    try {
        append(payload);
    } catch (const std::system_error& error) {
        throw failure(error);
    }
}

void SendJournal::finish() {
    if (closed_) return;
    // Set before the work, so a second finish() or a later discard() does nothing, even if a step
    // below fails.
    closed_ = true;
    // The end record first: should the unlink fail, the next start still knows it is done.
    std::string payload;
    journal::putU8(payload, static_cast<std::uint8_t>(journal::RecordKind::End));
    try {
        append(payload);
        common::syncFile(fd_.get(), path_);
    } catch (const std::system_error&) {
    }
    // Reached even when the end record could not be written or synced.
    common::removeHeld(fd_, path_);
    try {
        common::syncFolder(folder_);
    } catch (const std::system_error&) {
    }
}

// Removes the file without an end record or a folder sync.
void SendJournal::discard() {
    if (closed_) return;
    closed_ = true;
    common::removeHeld(fd_, path_);
}

}  // namespace dispatch
