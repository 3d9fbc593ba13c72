#include "dispatch/JournalHeader.h"

#include "common/PathText.h"
#include "dispatch/JournalFormat.h"

namespace dispatch {

std::string encodeJournalHeader(const JournalHeader& header) {
    using namespace journal;
    std::string out;
    putU8(out, static_cast<std::uint8_t>(RecordKind::Header));
    putU64(out, kFormatVersion);
    putText(out, common::pathText(header.batchFile).bytes());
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
        putU64(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(row.qtd)));
        putText(out, row.envio);
    }
    putText(out, header.copyName.bytes());
    putU64(out, header.copySize);
    putU64(out, header.copyHash);
    putU64(out, static_cast<std::uint64_t>(header.startedAt));
    return out;
}

std::optional<JournalHeader> decodeJournalHeader(std::string_view payload, std::uint64_t& version) {
    journal::PayloadReader in(payload);
    JournalHeader header;
    const auto read = in.u64();
    if (!read || *read < 1 || *read > journal::kFormatVersion) return std::nullopt;
    version = *read;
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
    header.batchFile = common::pathFromText(common::Utf8View(*path));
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
        header.schedule.push_back({static_cast<std::int32_t>(static_cast<std::int64_t>(*qtd)), std::move(*envio)});
    }
    if (version >= 2) {
        auto copy = in.text();
        const auto copySize = in.u64(), copyHash = in.u64(), started = in.u64();
        if (!copy || !copySize || !copyHash || !started) return std::nullopt;
        header.copyName = common::Utf8Text(std::move(*copy));
        header.copySize = *copySize;
        header.copyHash = *copyHash;
        header.startedAt = static_cast<std::int64_t>(*started);
    }
    return header;
}

}  // namespace dispatch
