#pragma once
// The first record of a send's journal: what the next start needs to list every
// recipient again without the batch file the operator named, and to tell one send
// of a file from another of the same content.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Text.h"
#include "dispatch/FileFingerprint.h"
#include "dispatch/TextEncoding.h"

namespace dispatch {

struct JournalScheduleRow {
    std::int32_t qtd = 0;
    std::string envio;  // the statement's send date-time text
};

struct JournalHeader {
    std::filesystem::path batchFile;
    std::optional<FileFingerprint> fingerprint;
    TextConversion conversion = TextConversion::None;
    std::string layoutLabel;
    std::string messageTemplate;
    std::string bootId;  // the machine's boot; after another one, unsynced records may be lost
    bool scheduled = false;
    std::vector<JournalScheduleRow> schedule;
    // The send's private copy of the batch file, beside the journal (its file name), and its
    // bytes' size and hash.
    common::Utf8Text copyName;
    std::uint64_t copySize = 0;
    std::uint64_t copyHash = 0;
    std::int64_t startedAt = 0;  // seconds since the epoch
};

// The header's payload, its kind byte first.
std::string encodeJournalHeader(const JournalHeader& header);
// Reads a header payload (after its kind byte) of format `version`; nullopt when it does not read.
std::optional<JournalHeader> decodeJournalHeader(std::string_view payload, std::uint64_t& version);

}  // namespace dispatch
