/*
 * Finds the journals that interrupted sends left behind and turns them into delivery reports.
 * recoverInterruptedSends hands each journal to recoverOne, which locks and maps it, lets parse
 * note where each row's latest entries lie, has rebuild fill a report from the batch file or the
 * journal's own texts, writes it and removes the journal. The offsets in a RowTrace point into the
 * mapped bytes, so the mapping must stay open until the report is built. recoverAndTell then
 * passes the results to the log and the user.
 */
#include "dispatch/JournalRecovery.h"

#include <cstdint>
#include <string_view>
#include <system_error>

#include "common/CodePage.h"
#include "common/DurableFile.h"
#include "common/MappedFile.h"
#include "common/PathText.h"
#include "dispatch/DeliveryReport.h"
#include "dispatch/DeliveryReportFile.h"
#include "dispatch/FileFingerprint.h"
#include "dispatch/JournalFormat.h"
#include "dispatch/ReadingLog.h"
#include "dispatch/RecipientFile.h"
#include "dispatch/SendJournal.h"
#include "gateway/Literals.h"

namespace dispatch {
namespace {

using journal::PayloadReader;
using journal::RecordKind;

constexpr const char* kNoAnswer = "remessa interrompida antes da resposta do servidor";
// All bits set, an offset no real file reaches, so it can stand for "no such entry".
constexpr std::uint64_t kNone = ~std::uint64_t{0};

using common::MappedFile;

// What the journal says of one row. It holds offsets instead of texts, so a long journal costs
// little memory; a later entry overwrites an earlier one.
struct RowTrace {
    std::uint64_t submitted = kNone;  // offset of its latest Submitting entry
    std::uint64_t outcome = kNone;    // offset of its latest Outcome entry
    bool awaitingAnswer = false;      // submitted again after that outcome
    bool keptBack = false;            // the opt-out list kept it back; `submitted` holds its texts
};

// `rows` is indexed by the journal's row number, and `allowed` is the highest bound among the
// Allow records: rows below it may have gone out.
struct ParsedJournal {
    JournalHeader header;
    bool hasHeader = false;
    bool ended = false;
    std::uint64_t allowed = 0;
    std::vector<RowTrace> rows;
};

// Reads the fields in the order they lie in the record, so a change of order or type here needs
// the same change in the writer and a new kFormatVersion. A different version or a missing field
// gives nothing, and parse then treats the journal as having no header.
std::optional<JournalHeader> readHeader(PayloadReader& in) {
    JournalHeader header;
    const auto version = in.u64();
    if (!version || *version != journal::kFormatVersion) return std::nullopt;
    const auto path = in.text();
    const auto hasPrint = in.u8();
    const auto size = in.u64(), modified = in.u64(), hash = in.u64();
    const auto conversion = in.u8();
    auto label = in.text(), templ = in.text(), boot = in.text();
    const auto scheduled = in.u8();
    const auto rows = in.u64();
    if (!path || !hasPrint || !size || !modified || !hash || !conversion || !label || !templ || !boot || !scheduled ||
        !rows)
        return std::nullopt;
    header.batchFile = common::pathFromText(*path);
    if (*hasPrint != 0) header.fingerprint = FileFingerprint{*size, static_cast<std::int64_t>(*modified), *hash};
    header.conversion = *conversion != 0 ? TextConversion::Utf8ToWindows1252 : TextConversion::None;
    header.layoutLabel = std::move(*label);
    header.messageTemplate = std::move(*templ);
    header.bootId = std::move(*boot);
    header.scheduled = *scheduled != 0;
    for (std::uint64_t i = 0; i < *rows; ++i) {
        const auto qtd = in.u64();
        auto envio = in.text();
        if (!qtd || !envio) return std::nullopt;
        // Goes through the signed 64-bit type so that a negative count survives:
        // 18446744073709551615 becomes -1, which envioOf passes over.
        header.schedule.push_back({static_cast<std::int32_t>(static_cast<std::int64_t>(*qtd)), std::move(*envio)});
    }
    return header;
}

// Grows the list on demand: row 7 with three traces makes it eight long, and rows 3 to 6 stay
// blank until an entry names them. Growing moves the elements, so a reference from here holds only
// until the next call.
RowTrace& traceOf(ParsedJournal& parsed, std::uint64_t row) {
    if (row >= parsed.rows.size()) parsed.rows.resize(row + 1);
    return parsed.rows[row];
}

// Entries are noted by their offset in the mapped file, to be read again when the report is built.
bool readRows(ParsedJournal& parsed, std::string_view whole, std::string_view payload, RecordKind kind) {
    // An Outcome entry is row, situation byte and detail; the other two kinds hold row, line
    // number and three texts.
    const bool withTexts = kind != RecordKind::Outcome;
    PayloadReader in(payload.substr(1));
    const auto count = in.u64();
    if (!count) return false;
    for (std::uint64_t i = 0; i < *count; ++i) {
        // Taken before the row number is read, because the later readers start at the row number
        // too. The 1 is the kind byte: with the payload at offset 100 and 20 bytes consumed after
        // that byte, the entry lies at 121.
        const std::uint64_t at =
            static_cast<std::uint64_t>(payload.data() - whole.data()) + 1 + in.consumed(payload.substr(1));
        const auto row = in.u64();
        if (!row) return false;
        RowTrace& trace = traceOf(parsed, *row);
        if (withTexts) {
            if (!in.u64() || !in.text() || !in.text() || !in.text()) return false;
            trace.submitted = at;
            trace.keptBack = kind == RecordKind::KeptBack;
            // A row refused and then submitted again keeps its old outcome offset, but this flag
            // makes markFromJournal disregard it until a newer answer turns up.
            trace.awaitingAnswer = !trace.keptBack;
        } else {
            if (!in.u8() || !in.text()) return false;
            trace.outcome = at;
            trace.awaitingAnswer = false;
        }
    }
    return true;
}

// Records up to the first one that is torn or fails its checksum.
ParsedJournal parse(std::string_view whole) {
    ParsedJournal parsed;
    std::string_view rest = whole;
    while (rest.size() >= journal::kRecordHead) {
        std::uint32_t size = 0, crc = 0;
        // Both numbers are stored lowest byte first: the bytes 44, 1, 0, 0 give 1 * 256 + 44 =
        // 300.
        for (int i = 3; i >= 0; --i) size = (size << 8) | static_cast<unsigned char>(rest[static_cast<std::size_t>(i)]);
        for (int i = 7; i >= 4; --i) crc = (crc << 8) | static_cast<unsigned char>(rest[static_cast<std::size_t>(i)]);
        // The loop condition keeps the subtraction from going below zero. An empty payload is
        // turned down because the kind is read from its first byte.
        if (size == 0 || size > journal::kMaxRecord || rest.size() - journal::kRecordHead < size) break;
        const std::string_view payload = rest.substr(journal::kRecordHead, size);
        if (journal::crc32(payload) != crc) break;
        rest.remove_prefix(journal::kRecordHead + size);
        const auto kind = static_cast<RecordKind>(payload.front());
        // The header must be the first record; without it the rest cannot be tied to a batch file,
        // so reading stops.
        if (!parsed.hasHeader) {
            if (kind != RecordKind::Header) break;
            PayloadReader in(payload.substr(1));
            auto header = readHeader(in);
            if (!header) break;
            parsed.header = std::move(*header);
            parsed.hasHeader = true;
            continue;
        }
        bool ok = true;
        switch (kind) {
            case RecordKind::Allow: {
                PayloadReader in(payload.substr(1));
                const auto bound = in.u64();
                ok = bound.has_value();
                // The highest bound counts, so a lower one later in the file cannot take back rows
                // already allowed.
                if (ok) parsed.allowed = std::max(parsed.allowed, *bound);
                break;
            }
            case RecordKind::Submitting:
            case RecordKind::Outcome:
            case RecordKind::KeptBack: ok = readRows(parsed, whole, payload, kind); break;
            case RecordKind::End: parsed.ended = true; break;
            case RecordKind::Header: ok = false; break;
        }
        // The breaks in the switch leave only the switch; this one ends the reading and keeps what
        // was gathered so far.
        if (!ok) break;
    }
    return parsed;
}

struct SubmittedRow {
    std::int64_t linha = 0;
    std::string telefone, envio, line;
};

// Reads the texts of a Submitting or KeptBack entry, in the same order in which readRows went over
// them.
SubmittedRow submittedAt(std::string_view whole, std::uint64_t at) {
    PayloadReader in(whole.substr(static_cast<std::size_t>(at)));
    in.u64();  // the row
    SubmittedRow row;
    row.linha = static_cast<std::int64_t>(in.u64().value_or(0));
    row.telefone = in.text().value_or("");
    row.envio = in.text().value_or("");
    row.line = in.text().value_or("");
    return row;
}

// The order of the tests matters: kept back first, then an answer that no later submission has
// overtaken, then uncertain, and not sent when nothing speaks for more. A row submitted, refused
// and submitted again ends as Incerto, since the second try may have been stored.
void markFromJournal(DeliveryReport& report, std::size_t index, const RowTrace& trace, std::string_view whole,
                     const ParsedJournal& parsed, bool sameBoot) {
    if (trace.keptBack) {
        report.mark(index, Situacao::Bloqueado, kDetalheBloqueado);
        return;
    }
    if (trace.outcome != kNone && !trace.awaitingAnswer) {
        PayloadReader in(whole.substr(static_cast<std::size_t>(trace.outcome)));
        in.u64();
        const auto situacao = static_cast<Situacao>(in.u8().value_or(1));
        report.mark(index, situacao, in.text().value_or(""));
        return;
    }
    // Written down before it went out, with no answer after: it may or may not be stored. Without
    // the same boot, records written but never synced may have been lost: the synced bound counts.
    if (trace.submitted != kNone || (!sameBoot && index < parsed.allowed)) {
        report.mark(index, Situacao::Incerto, kNoAnswer);
        return;
    }
    report.mark(index, Situacao::NaoGravado, kNotSent);
}

// Walks the schedule, adding up the quantities until the index falls inside a row. With quantities
// 100, 0 and 50, index 99 gets the first row's envio, 100 the third's, and 150 lies past the end
// and gets an empty text.
std::string envioOf(const JournalHeader& header, std::size_t index) {
    if (!header.scheduled) return gateway::kSendNow;
    std::size_t start = 0;
    for (const JournalScheduleRow& row : header.schedule) {
        if (row.qtd > 0 && index < start + static_cast<std::size_t>(row.qtd)) return row.envio;
        start += row.qtd > 0 ? static_cast<std::size_t>(row.qtd) : 0;
    }
    return std::string();
}

// Every recipient again: from the batch file when it is still the one sent, else only
// the ones the journal wrote down.
void rebuild(DeliveryReport& report, const ParsedJournal& parsed, std::string_view whole) {
    const JournalHeader& header = parsed.header;
    report.setHeader(header.layoutLabel, header.messageTemplate);
    // An unknown boot never counts as the same one, so in doubt the synced bound is applied too.
    const bool sameBoot = !header.bootId.empty() && header.bootId == currentBootId();
    const RowTrace none;
    const auto trace = [&](std::size_t i) -> const RowTrace& { return i < parsed.rows.size() ? parsed.rows[i] : none; };
    const auto current = fingerprintFile(header.batchFile);
    // The first test is needed because two missing fingerprints would compare equal.
    if (header.fingerprint && current == header.fingerprint) {
        try {
            RecipientFile file(header.batchFile, header.conversion);
            std::size_t index = 0;
            while (auto line = file.next()) {
                if (!line->isRecipient()) continue;
                const ComposedMessage message = file.compose(*line);
                report.add(line->number, message.telefone, envioOf(header, index), line->text);
                markFromJournal(report, index, trace(index), whole, parsed, sameBoot);
                // The index moves on for recipients alone, since journal rows are numbered that
                // way; counting other lines would pair recipients with the wrong traces. The row
                // just marked will not change again, so it is settled at once.
                report.settleBefore(++index);
            }
            return;
        } catch (const std::exception&) {
            // Read as far as it goes; the journal's own rows follow.
        }
    }
    // Starts after the rows the batch file already supplied: 0 when it was not used, or where
    // reading it broke off.
    for (std::size_t index = report.size(); index < parsed.rows.size(); ++index) {
        const RowTrace& row = parsed.rows[index];
        if (row.submitted == kNone) continue;  // its texts were never written down
        const SubmittedRow texts = submittedAt(whole, row.submitted);
        const std::size_t added = report.add(texts.linha, texts.telefone, texts.envio, texts.line);
        // The report's index can be lower than the journal's: if row 1 has no texts, row 2 is
        // added as 1. The trace still comes from the journal's row.
        markFromJournal(report, added, row, whole, parsed, sameBoot);
        report.settleBefore(added + 1);
    }
}

WrittenReport writeUnderFreeName(const DeliveryReport& report, const std::filesystem::path& folder,
                                 const std::string& base) {
    constexpr int kMaxNameTries = 100;
    for (int attempt = 1;; ++attempt) {
        const std::string name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        // Tries 1 to 99 look for a free pair of names; the 100th goes to the writer unchecked, so
        // the loop cannot run on without end.
        if (attempt < kMaxNameTries && (common::pathTaken(folder / common::pathFromText(name + ".csv")) ||
                                        common::pathTaken(folder / common::pathFromText(name + "-pendentes.txt"))))
            continue;
        return writeDeliveryReport(report, folder, name);
    }
}

// Gives nothing when the journal cannot be opened, is locked, or holds no send to report. When
// building or writing the report fails, the result carries the error and the journal stays, so a
// later start can try again.
std::optional<RecoveredSend> recoverOne(const std::filesystem::path& path) {
    common::FileDescriptor fd(-1);
    try {
        fd = common::openExisting(path);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    if (!common::tryLockExclusive(fd.get())) return std::nullopt;  // its send still runs
    RecoveredSend recovered;
    recovered.journal = path;
    try {
        const MappedFile mapped(fd.get());
        const ParsedJournal parsed = parse(mapped.bytes());
        std::error_code ignored;
        // Before its header was synced nothing could go out; after its end record the report is there.
        if (!parsed.hasHeader || parsed.ended) {
            std::filesystem::remove(path, ignored);
            return std::nullopt;
        }
        recovered.batchFile = parsed.header.batchFile;
        DeliveryReport report;
        rebuild(report, parsed, mapped.bytes());
        const WrittenReport written = writeUnderFreeName(report, path.parent_path(), common::pathText(path.stem()));
        recovered.report = written.report;
        recovered.pendentes = written.pendentes;
        recovered.counts = report.counts();
        // Removed only once the report is written. A crash in between leaves the journal, and the
        // next recovery writes the report again under another free name.
        std::filesystem::remove(path, ignored);
        common::syncFolder(path.parent_path());
    } catch (const std::exception& error) {
        recovered.error = codepage::fromUtf8(error.what());
    }
    return recovered;
}

}  // namespace

std::vector<RecoveredSend> recoverInterruptedSends(const std::filesystem::path& folder) {
    std::vector<RecoveredSend> recovered;
    std::error_code error;
    std::vector<std::filesystem::path> journals;
    // The paths are gathered before any recovery, which adds and removes files in this same
    // folder. A missing folder sets the error code and gives an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == kJournalExtension) journals.push_back(entry.path());
    std::sort(journals.begin(), journals.end());
    for (const auto& path : journals)
        if (auto send = recoverOne(path)) recovered.push_back(std::move(*send));
    return recovered;
}

// With a report, the text gives its path, the counts and, where they apply, the pending file and
// the advice on uncertain rows. Without one, it names the journal and the error, and the counts
// are left out because they may be incomplete.
std::string interruptedSendNotice(const RecoveredSend& send) {
    const std::string where = send.report
                                  ? codepage::fromUtf8(common::pathText(*send.report))
                                  : codepage::fromUtf8(common::pathText(send.journal)) + " (" + send.error + ")";
    std::string notice = "A remessa " + codepage::fromUtf8(common::pathText(send.batchFile.filename())) +
                         " foi interrompida; confira o relatorio de entrega : " + where;
    if (!send.report) return notice;
    notice += "\r\n" + deliveryCountsText(send.counts);
    if (send.pendentes) notice += "\r\n" + pendentesLine(*send.pendentes);
    if (send.counts.incerto > 0) notice += std::string("\r\n") + kIncertoAdvice;
    return notice;
}

void recoverAndTell(SendPort& window) {
    // The whole recovery is over before the first message appears, so nothing the user does at a
    // box can hold up the remaining journals.
    for (const RecoveredSend& send : recoverInterruptedSends(defaultDeliveryFolder())) {
        window.logLine("Remessa interrompida : " + pathText(send.batchFile));
        if (send.report) window.logLine("Relatorio de entrega : " + codepage::fromUtf8(common::pathText(*send.report)));
        else window.logLine("Relatorio de entrega nao gravado : " + send.error);
        if (send.pendentes) window.logLine(pendentesLine(*send.pendentes));
        window.showError(interruptedSendNotice(send));
    }
}

}  // namespace dispatch
