#pragma once
// The journal's records: a length, a CRC-32 of the payload and the payload, whose
// first byte names its kind. A torn last record fails its length or its checksum, and a
// damaged one is stepped over to the next record that passes both.
// Two slots at the file's start, rewritten in place in turn, hold the latest synced allow
// bound and where the records end: a journal cut short is told from a torn last record.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dispatch::journal {

enum class RecordKind : char {
    Header = 'H',
    Allow = 'W',       // rows below a bound may go out (synced)
    Submitting = 'S',  // the rows of the next round trip, with their texts
    Outcome = 'O',     // what became of them
    KeptBack = 'B',    // rows the opt-out list kept back, with their texts; they never go out
    End = 'E',         // the report is in place
};

// 1: records from the file's start; 2: slots first, the header twice, final outcomes flagged.
inline constexpr std::uint32_t kFormatVersion = 2;
inline constexpr std::size_t kRecordHead = 8;
inline constexpr std::size_t kSlotSize = 32;
inline constexpr std::size_t kRecordsStart = 2 * kSlotSize;

struct Slot {
    std::uint64_t sequence = 0;  // the higher of two readable slots is the later
    std::uint64_t allowed = 0;   // rows below it may have gone out (synced)
    std::uint64_t end = 0;       // where the records written so far end
};
// Where slot `sequence` goes: the two take turns, so a torn rewrite spares the other.
inline constexpr std::uint64_t slotOffset(std::uint64_t sequence) {
    return (sequence % 2) * kSlotSize;
}
std::string slotBytes(const Slot& slot);
std::optional<Slot> readSlot(std::string_view bytes);

// The record framed at the start of `bytes`, when its length and checksum hold.
std::optional<std::string_view> frameAt(std::string_view bytes);
// A record longer than this is taken for garbage.
inline constexpr std::uint32_t kMaxRecord = 64u * 1024 * 1024;

std::uint32_t crc32(std::string_view bytes);

// Payload building.
void putU8(std::string& out, std::uint8_t value);
void putU64(std::string& out, std::uint64_t value);
void putText(std::string& out, std::string_view text);
// The payload framed as one record.
std::string framed(std::string_view payload);

// Payload reading; every get fails once the payload runs out.
class PayloadReader {
public:
    explicit PayloadReader(std::string_view payload) : rest_(payload) {}
    std::optional<std::uint8_t> u8();
    std::optional<std::uint64_t> u64();
    std::optional<std::string> text();
    std::size_t consumed(std::string_view whole) const { return whole.size() - rest_.size(); }

private:
    std::string_view rest_;
};

}  // namespace dispatch::journal
