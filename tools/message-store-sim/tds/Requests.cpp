/*
 * Helps decode request bodies: it measures the header block at the front, turns the SQL text after
 * it into UTF-8, and maps numeric procedure ids to names. The text starts where the measured block
 * ends, so a wrong length there would shift everything that follows.
 */
#include "Requests.h"

#include <array>

#include "ByteBuffer.h"
#include "Text.h"

namespace sim::tds {
namespace {

constexpr std::size_t kHeaderFixed = 6;  // HeaderLength + HeaderType

// Procedure ids 1..15 of RPC requests that name their procedure by number.
constexpr std::array<const char*, 16> kProcIdNames = {"",
                                                      "sp_cursor",
                                                      "sp_cursoropen",
                                                      "sp_cursorprepare",
                                                      "sp_cursorexecute",
                                                      "sp_cursorprepexec",
                                                      "sp_cursorunprepare",
                                                      "sp_cursorfetch",
                                                      "sp_cursoroption",
                                                      "sp_cursorclose",
                                                      "sp_executesql",
                                                      "sp_prepare",
                                                      "sp_execute",
                                                      "sp_prepexec",
                                                      "sp_prepexecrpc",
                                                      "sp_unprepare"};

}  // namespace

std::size_t allHeadersLength(std::span<const std::uint8_t> payload) {
    ByteReader r(payload);
    std::uint32_t total = r.u32();
    // The total counts its own four bytes, so 4 means a block with no headers in it.
    if (total < 4 || total > payload.size()) throw ProtocolError("ALL_HEADERS length out of range");
    ByteReader headers(payload.subspan(4, total - 4));
    while (headers.remaining() > 0) {
        std::uint32_t length = headers.u32();
        // A header's length also counts its own four bytes, which are already read here. In a
        // block of 22 with one header of 18, 14 more bytes are needed and 14 remain. The first
        // test also keeps length - 4 from wrapping below zero.
        if (length < kHeaderFixed || length - 4 > headers.remaining()) throw ProtocolError("bad header in ALL_HEADERS");
        headers.skip(length - 4);
    }
    return total;
}

std::string systemProcedureName(std::uint16_t procId) {
    // Entry 0 only fills a slot so that an id can serve as the index. Id 0 therefore gives #0, and
    // 16, just past the table, gives #16.
    return procId < kProcIdNames.size() && procId > 0 ? kProcIdNames[procId] : "#" + std::to_string(procId);
}

std::string sqlBatchText(std::span<const std::uint8_t> payload, bool hasAllHeaders) {
    std::size_t start = hasAllHeaders ? allHeadersLength(payload) : 0;
    auto text = payload.subspan(start);
    if (text.size() % 2 != 0) throw ProtocolError("SQL batch text is not whole UTF-16");
    return utf16leToUtf8(text);
}

}  // namespace sim::tds
