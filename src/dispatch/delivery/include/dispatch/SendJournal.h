#pragma once
// The write-ahead record of a send, beside where its report will go. Before rows go
// out, a synced record says they may; before each round trip its rows are written
// down, and after it what became of them. A send that never reaches its report
// (a kill, a power cut) is turned into one from it at the next start.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "common/FileDescriptor.h"
#include "dispatch/DeliveryNames.h"
#include "dispatch/DeliveryReport.h"
#include "dispatch/JournalFormat.h"
#include "dispatch/JournalHeader.h"
#include "dispatch/ReportRow.h"

namespace dispatch {

class SendJournal {
public:
    // How many rows past the ones going out one synced record covers.
    static constexpr std::size_t kRowsPerSync = 8192;

    // `name`.jornal in `folder`: made owner-only under a temporary name, locked, its header
    // written twice and synced, and only then given its name, so nobody ever sees it
    // unlocked while its send runs. Throws common::FileFailure with the reason (Windows-1252).
    static SendJournal create(const std::filesystem::path& folder, const std::string& name, JournalHeader header);
    // As above under AAAAMMDD-HHMMSS-<batch file name> (or -2, -3, ... when taken).
    static SendJournal create(const std::filesystem::path& folder, const std::tm& localTime, JournalHeader header);

    SendJournal(SendJournal&&) noexcept = default;
    SendJournal& operator=(SendJournal&&) noexcept = default;
    ~SendJournal();

    const std::filesystem::path& path() const { return path_; }
    // The name its report takes: the journal's own without the extension.
    std::string reportBaseName() const;
    // The header it was made with: the copy's size and hash, the start.
    const JournalHeader& header() const { return header_; }

    // Rows [0, end) may go out once this returns; syncs only when `end` passes what
    // the last sync covered. Every failure throws common::FileFailure (Windows-1252).
    void allowThrough(ReportRow end);
    // A round trip is about to carry these rows of `report`.
    void recordSubmitting(const DeliveryReport& report, const std::vector<ReportRow>& rows);
    // What became of them; not `final` when a row stays for a later submission.
    void recordOutcome(const DeliveryReport& report, const std::vector<ReportRow>& rows, bool final = true);
    // These rows of `report` are on the opt-out list: no statement goes out for them.
    void recordKeptBack(const DeliveryReport& report, const std::vector<ReportRow>& rows);

    // The report is in place: the journal ends and goes.
    void finish();
    // Nothing went out: the journal goes without a trace.
    void discard();

private:
    SendJournal(std::filesystem::path folder, std::filesystem::path path, common::FileDescriptor fd);
    void append(const std::string& payload);
    void recordRowTexts(journal::RecordKind kind, const DeliveryReport& report, const std::vector<ReportRow>& rows);

    std::filesystem::path folder_;
    std::filesystem::path path_;
    common::FileDescriptor fd_;
    JournalHeader header_;
    std::size_t allowed_ = 0;
    std::uint64_t end_ = journal::kRecordsStart;
    std::uint64_t sequence_ = 0;
    bool closed_ = false;
};

// This machine's boot identity, empty where there is none to read.
std::string currentBootId();

}  // namespace dispatch
