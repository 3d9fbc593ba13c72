/*
 * Writes the journal of one send: framed records appended to a locked file, with slots at its
 * start that hold the sequence number, the rows allowed so far and the end of the last record. A
 * journal is built under a temporary name and renamed once its header is on disk. The send then
 * allows rows ahead of submitting them, and records what it submits, keeps back and learns of
 * their outcome. Either finish or discard closes it and removes the file; the first of them to run
 * wins.
 */
#include "dispatch/SendJournal.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "common/BootIdentity.h"
#include "common/DurableFile.h"
#include "common/FileFailure.h"
#include "common/PathText.h"
#include "dispatch/JournalFormat.h"
#include "dispatch/ShownPath.h"

namespace dispatch {
namespace {

constexpr int kMaxNameTries = 100;  // same file name, same second

common::FileFailure failure(const std::system_error& error) {
    return common::fileFailure(error);
}

}  // namespace

std::string currentBootId() {
    return common::bootIdentity();
}

SendJournal::SendJournal(std::filesystem::path folder, std::filesystem::path path, common::FileDescriptor fd)
    : folder_(std::move(folder)), path_(std::move(path)), fd_(std::move(fd)) {}

SendJournal::~SendJournal() = default;

SendJournal SendJournal::create(const std::filesystem::path& folder, const std::string& name, JournalHeader header) {
    try {
        common::makeOwnerOnlyFolder(folder);
        const std::filesystem::path path = deliveryFile(folder, name, kJournalExtension);
        const std::filesystem::path made = deliveryFile(folder, name, kNewJournalExtension);
        SendJournal journal(folder, made, common::createExclusive(made));
        // Locked while it still has its temporary name, so the journal is never seen under its
        // final name without a lock.
        if (!common::tryLockExclusive(journal.fd_.get()))
            throw std::system_error(EWOULDBLOCK, std::generic_category(), common::pathText(made).bytes());
        try {
            // Two empty slots, then the header twice: one damaged record cannot lose it.
            common::writeAll(journal.fd_.get(), std::string(journal::kRecordsStart, '\0'), made);
            const std::string payload = encodeJournalHeader(header);
            journal.append(payload);
            journal.append(payload);
            // Synced before the rename: otherwise a crash could leave the final name on a journal
            // whose header never reached the disk.
            common::syncFile(journal.fd_.get(), made, true);
            common::renameNoReplace(made, path);
            journal.header_ = std::move(header);
        } catch (...) {
            // path_ still holds the temporary name here, so that is the file discard removes.
            journal.discard();
            throw;
        }
        journal.path_ = path;
        // Makes the rename itself last through a crash; syncing the file does not cover its folder
        // entry.
        common::syncFolder(folder);
        return journal;
    } catch (const std::system_error& error) {
        throw failure(error);
    }
}

SendJournal SendJournal::create(const std::filesystem::path& folder, const std::tm& localTime, JournalHeader header) {
    const std::string base = reportStamp(localTime) + "-" + common::pathText(header.batchFile.stem()).bytes();
    // For a batch file lote.txt the names tried are <stamp>-lote, <stamp>-lote-2 and so on up to
    // <stamp>-lote-100. Only a name found taken leads to the next one; a failure inside create
    // goes straight to the caller.
    for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
        const std::string name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        try {
            common::makeOwnerOnlyFolder(folder);
        } catch (const std::system_error& error) {
            throw failure(error);
        }
        if (deliveryNameTaken(folder, name)) continue;
        return create(folder, name, header);
    }
    throw failure(std::system_error(EEXIST, std::generic_category(),
                                    common::pathText(deliveryFile(folder, base, kJournalExtension)).bytes()));
}

std::string SendJournal::reportBaseName() const {
    // stem drops only the last extension, so <stamp>-lote.jornal gives <stamp>-lote, the name the
    // send's other files share.
    return common::pathText(path_.stem()).bytes();
}

// The record goes first and the slot that points past it second, so a slot never names bytes not
// yet written. If writing the record throws, end_ and sequence_ keep their values. Nothing is
// synced here: a caller that needs the record on disk syncs afterwards.
void SendJournal::append(const std::string& payload) {
    const std::string record = journal::framed(payload);
    common::writeAll(fd_.get(), record, path_);
    end_ += record.size();
    ++sequence_;
    common::writeAt(fd_.get(), journal::slotOffset(sequence_), journal::slotBytes({sequence_, allowed_, end_}), path_);
}

void SendJournal::allowThrough(ReportRow through) {
    const std::size_t end = through.value();
    // One synced record covers a stretch of rows: a call for row 500 allows up to 500 +
    // kRowsPerSync, and later calls up to that bound return here without touching the disk.
    if (end <= allowed_) return;
    try {
        std::string payload;
        journal::putU8(payload, static_cast<std::uint8_t>(journal::RecordKind::Allow));
        journal::putU64(payload, end + kRowsPerSync);
        const std::size_t before = allowed_;
        allowed_ = end + kRowsPerSync;  // the slot says so too
        try {
            append(payload);
            common::syncFile(fd_.get(), path_);
        } catch (...) {
            // Put back, or the next call would take these rows as allowed although no synced
            // record says so.
            allowed_ = before;
            throw;
        }
    } catch (const std::system_error& error) {
        throw failure(error);
    }
}

void SendJournal::recordSubmitting(const DeliveryReport& report, const std::vector<ReportRow>& rows) {
    recordRowTexts(journal::RecordKind::Submitting, report, rows);
}

void SendJournal::recordKeptBack(const DeliveryReport& report, const std::vector<ReportRow>& rows) {
    recordRowTexts(journal::RecordKind::KeptBack, report, rows);
}

// One record holds the whole group: kind, row count, then index, line number and three texts for
// each row. The rows must still be in the report's memory, since row() throws std::out_of_range
// for those already spilled.
void SendJournal::recordRowTexts(journal::RecordKind kind, const DeliveryReport& report,
                                 const std::vector<ReportRow>& rows) {
    using namespace journal;
    std::string payload;
    putU8(payload, static_cast<std::uint8_t>(kind));
    putU64(payload, rows.size());
    for (const ReportRow index : rows) {
        const DeliveryRow row = report.row(index);
        putU64(payload, index.value());
        putU64(payload, static_cast<std::uint64_t>(row.linha.value()));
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

void SendJournal::recordOutcome(const DeliveryReport& report, const std::vector<ReportRow>& rows, bool final) {
    using namespace journal;
    std::string payload;
    putU8(payload, static_cast<std::uint8_t>(RecordKind::Outcome));
    putU64(payload, rows.size());
    for (const ReportRow index : rows) {
        const DeliveryRow row = report.row(index);
        putU64(payload, index.value());
        // Stored as the enum's number (Gravado 0, NaoGravado 1, Incerto 2, Bloqueado 3), so
        // reordering Situacao would change the meaning of journals already on disk.
        putU8(payload, static_cast<std::uint8_t>(row.situacao));
        putText(payload, row.detalhe);
        putU8(payload, final ? 1 : 0);
    }
    try {
        append(payload);
    } catch (const std::system_error& error) {
        throw failure(error);
    }
}

void SendJournal::finish() {
    if (closed_) return;
    // Set before any work, so a second finish, or a discard after it, does nothing even when a
    // step below fails.
    closed_ = true;
    // The end record first: should the unlink fail, the next start still knows it is done.
    std::string payload;
    journal::putU8(payload, static_cast<std::uint8_t>(journal::RecordKind::End));
    try {
        append(payload);
        common::syncFile(fd_.get(), path_);
    } catch (const std::system_error&) {
    }
    common::removeHeld(fd_, path_);
    try {
        common::syncFolder(folder_);
    } catch (const std::system_error&) {
    }
}

// Unlike finish, writes no end record: the file simply goes.
void SendJournal::discard() {
    if (closed_) return;
    closed_ = true;
    common::removeHeld(fd_, path_);
}

}  // namespace dispatch
