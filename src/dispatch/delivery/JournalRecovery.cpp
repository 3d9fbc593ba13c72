#include "dispatch/JournalRecovery.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "common/DurableFile.h"
#include "common/MappedFile.h"
#include "common/PathText.h"
#include "dispatch/DeliveryNames.h"
#include "dispatch/DeliveryReport.h"
#include "dispatch/DeliveryReportFile.h"
#include "dispatch/FileFingerprint.h"
#include "dispatch/JournalReader.h"
#include "dispatch/LiveSends.h"
#include "dispatch/ReadingLog.h"
#include "dispatch/RecipientFile.h"
#include "dispatch/SendJournal.h"
#include "dispatch/SentIndex.h"
#include "gateway/Literals.h"

namespace dispatch {
namespace {

constexpr const char* kNoAnswer = "remessa interrompida antes da resposta do servidor";

// `index` is the row in the report being rebuilt, `sent` the row as the send numbered it.
void markFromJournal(DeliveryReport& report, ReportRow index, ReportRow sent, const RowTrace& trace,
                     std::string_view whole, const JournalReading& reading) {
    if (trace.keptBack) {
        report.mark(index, Situacao::Bloqueado, kDetalheBloqueado);
        return;
    }
    const bool anyLost = reading.lostAfter != kNoEntry;
    const char* unaccounted = reading.rowsLost ? kJournalDamaged : kNoAnswer;
    if (trace.outcome != kNoEntry && !trace.awaitingAnswer) {
        const WrittenOutcome outcome = writtenOutcomeAt(whole, trace.outcome);
        const auto situacao = static_cast<Situacao>(outcome.situacao);
        if (outcome.situacao > static_cast<std::uint8_t>(Situacao::Bloqueado)) {
            report.mark(index, Situacao::Incerto, kJournalDamaged);
            return;
        }
        // A refusal kept for a later submission: that one may have gone out in what was lost.
        if (situacao == Situacao::NaoGravado && !trace.outcomeFinal && anyLost && trace.outcome < reading.lostAfter) {
            report.mark(index, Situacao::Incerto, unaccounted);
            return;
        }
        report.mark(index, situacao, outcome.detalhe);
        return;
    }
    // Written down before it went out, with no answer after: it may or may not be stored.
    if (trace.submitted != kNoEntry) {
        report.mark(index, Situacao::Incerto, kNoAnswer);
        return;
    }
    // Let out by a synced bound, with records that may be lost: it may have gone too.
    if (anyLost && sent.value() < reading.allowed) {
        report.mark(index, Situacao::Incerto, unaccounted);
        return;
    }
    report.mark(index, Situacao::NaoGravado, kNotSent);
}

// The schedule rows take the report's rows in order, each as many as its qtd.
std::string envioOf(const JournalHeader& header, ReportRow row) {
    if (!header.scheduled) return gateway::kSendNow;
    ReportRow start;
    for (const JournalScheduleRow& scheduled : header.schedule) {
        const std::size_t qtd = scheduled.qtd > 0 ? static_cast<std::size_t>(scheduled.qtd) : 0;
        if (row < start + qtd) return scheduled.envio;
        start = start + qtd;
    }
    return std::string();
}

// The file the send read: its private copy when that is whole, else the batch file
// while it is still the one sent.
std::optional<std::filesystem::path> sentFile(const JournalHeader& header, const std::filesystem::path& folder) {
    if (!header.copyName.empty()) {
        const std::filesystem::path copy = folder / common::pathFromText(header.copyName);
        const auto print = fingerprintFile(copy);
        if (print && print->size == header.copySize && print->hash == header.copyHash) return copy;
    }
    if (header.fingerprint && fingerprintFile(header.batchFile) == header.fingerprint) return header.batchFile;
    return std::nullopt;
}

// Every recipient again: from the file the send read, else only the ones the journal wrote down.
void rebuild(DeliveryReport& report, const JournalReading& reading, std::string_view whole,
             const std::filesystem::path& folder) {
    const JournalHeader& header = *reading.header;
    report.setHeader(header.layoutLabel, header.messageTemplate);
    const RowTrace none;
    const auto trace = [&](ReportRow row) -> const RowTrace& {
        return row.value() < reading.rows.size() ? reading.rows[row.value()] : none;
    };
    if (const auto file = sentFile(header, folder)) {
        try {
            RecipientFile lines(*file, header.conversion);
            while (auto line = lines.next()) {
                if (!line->isRecipient()) continue;
                const ComposedMessage message = lines.compose(*line);
                // Read again in the send's order: each row is the one the send gave its line.
                const ReportRow row =
                    report.add(line->number, message.telefone, envioOf(header, report.end()), line->text);
                markFromJournal(report, row, row, trace(row), whole, reading);
                report.settleBefore(row + 1);
            }
            return;
        } catch (const std::exception&) {
            // Read as far as it goes; the journal's own rows follow.
        }
    }
    for (ReportRow sent = report.end(); sent.value() < reading.rows.size(); ++sent) {
        const RowTrace& row = trace(sent);
        if (row.submitted == kNoEntry) continue;  // its texts were never written down
        const WrittenRow texts = writtenRowAt(whole, row.submitted);
        const ReportRow added = report.add(texts.linha, texts.telefone, texts.envio, texts.line);
        markFromJournal(report, added, sent, row, whole, reading);
        report.settleBefore(added + 1);
    }
}

void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Kept under <name>.jornal.danificado (-2, ... when taken), never deleted.
std::filesystem::path keepDamaged(const std::filesystem::path& journal, const std::string& base) {
    const std::filesystem::path folder = journal.parent_path();
    for (int attempt = 1;; ++attempt) {
        std::filesystem::path kept = deliveryFile(folder, base, kDamagedJournalExtension);
        if (attempt > 1) kept += "-" + std::to_string(attempt);
        if (common::pathTaken(kept) && attempt < 100) continue;
        common::renameNoReplace(journal, kept);
        return kept;
    }
}

std::optional<RecoveredSend> recoverOne(const std::filesystem::path& path) {
    common::FileDescriptor fd(-1);
    try {
        fd = common::openExisting(path);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    if (!common::tryLockExclusive(fd.get())) return std::nullopt;  // its send still runs
    const std::filesystem::path folder = path.parent_path();
    const std::string base = deliveryBase(path, kJournalExtension);
    const std::filesystem::path copy = deliveryFile(folder, base, kCopyExtension);
    RecoveredSend recovered;
    recovered.journal = path;
    try {
        const common::MappedFile mapped(fd.get());
        const JournalReading reading = readJournal(mapped.bytes(), currentBootId());
        // One send, one report: the send wrote its own before it could end the journal.
        if (reading.ended || common::pathTaken(deliveryFile(folder, base, kReportExtension))) {
            common::removeHeld(fd, path);
            removeQuietly(copy);
            common::syncFolder(folder);
            return std::nullopt;
        }
        if (!reading.header) {
            recovered.damagedJournal = keepDamaged(path, base);
            common::syncFolder(folder);
            return recovered;
        }
        recovered.batchFile = reading.header->batchFile;
        DeliveryReport report;
        rebuild(report, reading, mapped.bytes(), folder);
        const WrittenReport written = writeDeliveryReport(report, folder, base);
        recovered.report = written.report;
        recovered.pendentes = written.pendentes;
        recovered.counts = report.counts();
        const JournalHeader& header = *reading.header;
        if (!header.copyName.empty())
            recordSent(folder, header.copySize, header.copyHash, header.startedAt, report.counts().gravado,
                       *recovered.report);
        if (reading.damaged) recovered.damagedJournal = keepDamaged(path, base);
        else common::removeHeld(fd, path);
        removeQuietly(copy);
        common::syncFolder(folder);
    } catch (const std::exception& error) {
        recovered.error = platformErrorText(error).bytes();
    }
    return recovered;
}

// Standard input spooled by a process that is gone: nothing was sent from it.
constexpr std::string_view kSpoolPrefix = ".entrada-";

void removeLeftOverSpool(const std::filesystem::path& spool) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(spool, error)) {
        try {
            const common::FileDescriptor fd = common::openExisting(entry.path());
            if (!common::tryLockExclusive(fd.get())) return;  // still being read
        } catch (const std::system_error&) {
            return;
        }
    }
    std::filesystem::remove_all(spool, error);
}

// A journal never published, or a copy with no journal: its send never connected.
void removeLeftOver(const std::filesystem::path& path, const std::filesystem::path& folder) {
    if (common::pathText(path.filename()).bytes().starts_with(kSpoolPrefix)) {
        removeLeftOverSpool(path);
        return;
    }
    std::string base = deliveryBase(path, kNewJournalExtension);
    if (base.empty()) {
        base = deliveryBase(path, kCopyExtension);
        if (base.empty()) return;
        for (const char* journal : {kJournalExtension, kNewJournalExtension, kDamagedJournalExtension})
            if (common::pathTaken(deliveryFile(folder, base, journal))) return;
    }
    common::FileDescriptor fd(-1);
    try {
        fd = common::openExisting(path);
    } catch (const std::system_error&) {
        return;
    }
    if (!common::tryLockExclusive(fd.get())) return;  // its send is still getting ready
    common::removeHeld(fd, path);
}

}  // namespace

std::vector<RecoveredSend> recoverInterruptedSends(const std::filesystem::path& folder) {
    std::vector<RecoveredSend> recovered;
    std::error_code error;
    std::vector<std::filesystem::path> journals, others;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == kJournalExtension) journals.push_back(entry.path());
        else others.push_back(entry.path());
    }
    std::sort(journals.begin(), journals.end());
    for (const auto& path : journals)
        if (auto send = recoverOne(path)) recovered.push_back(std::move(*send));
    // Unpublished journals first: a copy whose journal never got its name goes with it.
    std::stable_partition(others.begin(), others.end(), [](const std::filesystem::path& p) {
        return !deliveryBase(p, kNewJournalExtension).empty();
    });
    if (others.empty()) return recovered;
    try {
        // Sends make and lock these under the folder's turn: none is taken between the two.
        const FolderTurn turn(folder);
        for (const auto& path : others) removeLeftOver(path, folder);
    } catch (const std::system_error&) {
        // No turn to be had (a read-only folder): what is left over stays for another start.
    }
    return recovered;
}

common::Cp1252Text interruptedSendNotice(const RecoveredSend& send) {
    if (send.damagedJournal && !send.report)
        return "O diario de remessa " + pathText(send.journal.filename()) + " esta danificado e foi guardado em " +
               pathText(*send.damagedJournal) + "; confira no banco o que foi gravado antes de reenviar";
    const common::Cp1252Text where =
        send.report ? pathText(*send.report) : pathText(send.journal) + " (" + common::Cp1252View(send.error) + ")";
    common::Cp1252Text notice = "A remessa " + pathText(send.batchFile.filename()) +
                                " foi interrompida; confira o relatorio de entrega : " + where;
    if (!send.report) return notice;
    notice += "\r\n" + deliveryCountsText(send.counts);
    if (send.pendentes) notice += "\r\n" + pendentesLine(*send.pendentes);
    if (send.counts.incerto > 0) notice += "\r\n" + common::Cp1252Text(kIncertoAdvice);
    return notice;
}

void recoverAndTell(SendPort& window) {
    for (const RecoveredSend& send : recoverInterruptedSends(defaultDeliveryFolder())) {
        if (send.report || !send.damagedJournal) {
            window.logLine("Remessa interrompida : " + pathText(send.batchFile));
            if (send.report) window.logLine("Relatorio de entrega : " + pathText(*send.report));
            else window.logLine("Relatorio de entrega nao gravado : " + common::Cp1252Text(send.error));
            if (send.pendentes) window.logLine(pendentesLine(*send.pendentes));
        }
        if (send.damagedJournal) window.logLine("Diario de remessa danificado : " + pathText(*send.damagedJournal));
        window.showError(interruptedSendNotice(send));
    }
}

}  // namespace dispatch
