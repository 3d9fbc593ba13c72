#include "dispatch/JournalReader.h"

#include <algorithm>

#include "dispatch/JournalFormat.h"

namespace dispatch {
namespace {

using journal::PayloadReader;
using journal::RecordKind;

bool knownKind(char kind) {
    switch (static_cast<RecordKind>(kind)) {
        case RecordKind::Header:
        case RecordKind::Allow:
        case RecordKind::Submitting:
        case RecordKind::Outcome:
        case RecordKind::KeptBack:
        case RecordKind::End: return true;
    }
    return false;
}

RowTrace& traceOf(JournalReading& reading, std::uint64_t row) {
    if (row >= reading.rows.size()) reading.rows.resize(row + 1);
    return reading.rows[row];
}

// A row index far past any batch file is garbage that passed a checksum by chance.
constexpr std::uint64_t kMostRows = std::uint64_t{1} << 32;

// Entries are noted by their offset in `whole`, to be read again when the report is built.
// The traces change only once the whole record has read.
bool readRows(JournalReading& reading, std::string_view whole, std::string_view payload, RecordKind kind,
              std::uint64_t at) {
    struct Entry {
        std::uint64_t row, offset;
        bool final;
    };
    const bool withTexts = kind != RecordKind::Outcome;
    const std::string_view body = payload.substr(1);
    PayloadReader in(body);
    const auto count = in.u64();
    if (!count || *count > body.size()) return false;
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(*count));
    for (std::uint64_t i = 0; i < *count; ++i) {
        const std::uint64_t offset = at + journal::kRecordHead + 1 + in.consumed(body);
        const auto row = in.u64();
        if (!row || *row >= kMostRows) return false;
        bool final = true;
        if (withTexts) {
            if (!in.u64() || !in.text() || !in.text() || !in.text()) return false;
        } else {
            if (!in.u8() || !in.text()) return false;
            if (reading.version >= 2) {
                const auto flag = in.u8();
                if (!flag) return false;
                final = *flag != 0;
            }
        }
        entries.push_back({*row, offset, final});
    }
    (void)whole;
    for (const Entry& entry : entries) {
        RowTrace& trace = traceOf(reading, entry.row);
        if (withTexts) {
            trace.submitted = entry.offset;
            trace.keptBack = kind == RecordKind::KeptBack;
            trace.awaitingAnswer = !trace.keptBack;
        } else {
            trace.outcome = entry.offset;
            trace.outcomeFinal = entry.final;
            trace.awaitingAnswer = false;
        }
    }
    return true;
}

// False when the payload does not read as its kind says: taken for damage.
bool take(JournalReading& reading, std::string_view whole, std::string_view payload, std::uint64_t at) {
    const auto kind = static_cast<RecordKind>(payload.front());
    switch (kind) {
        case RecordKind::Header: {
            std::uint64_t version = 0;
            auto header = decodeJournalHeader(payload.substr(1), version);
            if (!header) return false;
            if (!reading.header) reading.header = std::move(*header);
            return true;
        }
        case RecordKind::Allow: {
            PayloadReader in(payload.substr(1));
            const auto bound = in.u64();
            if (!bound || *bound >= kMostRows) return false;
            reading.allowed = std::max(reading.allowed, *bound);
            return true;
        }
        case RecordKind::Submitting:
        case RecordKind::Outcome:
        case RecordKind::KeptBack: return readRows(reading, whole, payload, kind, at);
        case RecordKind::End: reading.ended = true; return true;
    }
    return false;
}

struct Stretch {
    std::uint64_t from, to;
};

}  // namespace

JournalReading readJournal(std::string_view whole, const std::string& bootId) {
    JournalReading reading;
    // Format 1 began with its header; format 2 with its slots.
    const auto first = journal::frameAt(whole);
    const bool oldFormat = first && first->front() == static_cast<char>(RecordKind::Header);
    reading.version = oldFormat ? 1 : journal::kFormatVersion;
    std::optional<journal::Slot> slot;
    if (!oldFormat) {
        for (int i = 0; i < 2; ++i) {
            const auto read = journal::readSlot(whole.substr(std::min(whole.size(), i * journal::kSlotSize)));
            if (read && (!slot || read->sequence > slot->sequence)) slot = read;
        }
    }
    const std::uint64_t start = oldFormat ? 0 : std::min<std::uint64_t>(whole.size(), journal::kRecordsStart);

    std::vector<Stretch> damage;
    std::uint64_t at = start;
    std::uint64_t readableEnd = start;
    std::uint64_t headerFrame = 0;
    while (at < whole.size()) {
        const auto payload = journal::frameAt(whole.substr(at));
        if (payload && knownKind(payload->front())) {
            const bool wasHeader = !reading.header;
            if (take(reading, whole, *payload, at)) {
                if (wasHeader && reading.header) headerFrame = journal::kRecordHead + payload->size();
                at += journal::kRecordHead + payload->size();
                readableEnd = at;
                continue;
            }
        }
        // Damage: step byte by byte to the next record that passes its length and checksum.
        const std::uint64_t from = at;
        std::uint64_t next = at + 1;
        for (; next + journal::kRecordHead <= whole.size(); ++next) {
            const auto candidate = journal::frameAt(whole.substr(next));
            if (candidate && knownKind(candidate->front())) break;
        }
        if (next + journal::kRecordHead > whole.size()) break;  // the rest is a torn tail
        damage.push_back({from, next});
        at = next;
    }
    if (reading.header) reading.sameBoot = !reading.header->bootId.empty() && reading.header->bootId == bootId;

    // A torn tail is one unfinished append, unless the slot says records were there.
    bool cut = false;
    if (!oldFormat) {
        if (!slot) cut = true;  // the slots themselves are damaged: a cut cannot be ruled out
        else if (reading.sameBoot && slot->end > readableEnd) cut = true;
        if (slot) reading.allowed = std::max(reading.allowed, slot->allowed);
    }
    // A lost copy of the header loses nothing else: the other one follows it, as long.
    const auto onlyHeader = [&](const Stretch& s) {
        return headerFrame > 0 && s.from >= start && s.to <= start + 2 * headerFrame && (s.to - s.from) == headerFrame;
    };
    std::uint64_t lostAfter = kNoEntry;
    for (const Stretch& s : damage) {
        reading.damaged = true;
        if (onlyHeader(s)) continue;
        reading.rowsLost = true;
        lostAfter = s.from;
    }
    if (cut) {
        reading.damaged = true;
        reading.rowsLost = true;
        lostAfter = readableEnd;
    }
    // After another boot, records written after the last sync may be gone without a trace.
    if (!reading.sameBoot && lostAfter == kNoEntry) lostAfter = readableEnd;
    reading.lostAfter = lostAfter;
    return reading;
}

WrittenRow writtenRowAt(std::string_view whole, std::uint64_t at) {
    PayloadReader in(whole.substr(static_cast<std::size_t>(at)));
    in.u64();  // the row
    WrittenRow row;
    row.linha = batch::LineNumber(static_cast<int>(in.u64().value_or(0)));
    row.telefone = in.text().value_or("");
    row.envio = in.text().value_or("");
    row.line = in.text().value_or("");
    return row;
}

WrittenOutcome writtenOutcomeAt(std::string_view whole, std::uint64_t at) {
    PayloadReader in(whole.substr(static_cast<std::size_t>(at)));
    in.u64();  // the row
    WrittenOutcome outcome;
    outcome.situacao = in.u8().value_or(1);
    outcome.detalhe = in.text().value_or("");
    return outcome;
}

}  // namespace dispatch
