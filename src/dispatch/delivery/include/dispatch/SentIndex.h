#pragma once
// Which content the delivery folder's reports came from, so a send can tell at once that
// the file it is about to send was sent before, however many reports the folder holds.
// Each report of a send that stored anything gets a small hidden receipt beside it
// (.<report>.recibo); the index (.enviados/, one entry per content) is made from the
// receipts, and made again from them when it is missing or an entry is damaged.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/Text.h"

namespace dispatch {

struct EarlierSend {
    std::int64_t startedAt = 0;  // seconds since the epoch
    std::int64_t gravado = 0;
    std::filesystem::path report;
};

// A send of content (size, hash) started at `startedAt` stored `gravado` rows; its report is
// `report`, in `folder`. Does nothing when nothing was stored. Failures are ignored: a
// missing receipt only spares a question.
void recordSent(const std::filesystem::path& folder, std::uint64_t size, std::uint64_t hash, std::int64_t startedAt,
                std::int64_t gravado, const std::filesystem::path& report) noexcept;

// The latest earlier send of this content whose report is still there.
std::optional<EarlierSend> findSent(const std::filesystem::path& folder, std::uint64_t size, std::uint64_t hash);

// "O arquivo <name> ja foi enviado em DD/MM/AAAA HH:MM (N gravado(s); relatorio <path>).
// Enviar de novo ?" (Windows-1252).
common::Cp1252Text sentBeforeQuestion(const std::filesystem::path& batchFile, const EarlierSend& earlier);

}  // namespace dispatch
