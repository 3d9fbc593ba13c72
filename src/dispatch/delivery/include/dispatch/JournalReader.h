#pragma once
// A journal read back, as far as it can be: a damaged record is stepped over to the
// next one that passes its checksum, and what the damage may have taken is noted, so
// recovery can tell what is proven from what is not.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/LineNumber.h"
#include "dispatch/JournalHeader.h"

namespace dispatch {

inline constexpr std::uint64_t kNoEntry = ~std::uint64_t{0};

struct RowTrace {
    std::uint64_t submitted = kNoEntry;  // offset of its latest Submitting (or KeptBack) entry
    std::uint64_t outcome = kNoEntry;    // offset of its latest Outcome entry
    bool awaitingAnswer = false;         // submitted again after that outcome
    bool keptBack = false;               // the opt-out list kept it back; `submitted` holds its texts
    bool outcomeFinal = true;            // no later submission could follow that outcome
};

struct JournalReading {
    std::optional<JournalHeader> header;
    std::uint64_t version = 0;
    bool ended = false;
    // The largest readable bound, from the allow records and the slots: rows at or past
    // it never went out.
    std::uint64_t allowed = 0;
    bool sameBoot = false;
    // A record failed its checksum, or the journal is shorter than its records were.
    bool damaged = false;
    // The damage may have taken records of rows, not just a copy of the header.
    bool rowsLost = false;
    // Records before this offset may have been followed by records now lost: another
    // boot, or damage. kNoEntry when nothing was lost.
    std::uint64_t lostAfter = kNoEntry;
    std::vector<RowTrace> rows;
};

// `whole` is the journal's bytes; `bootId` this machine's boot.
JournalReading readJournal(std::string_view whole, const std::string& bootId);

// The texts a Submitting or KeptBack entry wrote down for its row.
struct WrittenRow {
    batch::LineNumber linha;
    std::string telefone, envio, line;
};
WrittenRow writtenRowAt(std::string_view whole, std::uint64_t at);

// The situation and detail an Outcome entry wrote down.
struct WrittenOutcome {
    std::uint8_t situacao = 1;
    std::string detalhe;
};
WrittenOutcome writtenOutcomeAt(std::string_view whole, std::uint64_t at);

}  // namespace dispatch
