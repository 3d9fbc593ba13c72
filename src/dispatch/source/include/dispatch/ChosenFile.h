#pragma once
// The scheduled mode's file, from "Arquivo : Selecionar" to the send: `arq_programado`
// and its count `qtd_destinos`, with what tells it apart from another file and how its
// text is read. Whoever drives the sends keeps it; the caption only shows it.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "dispatch/FileFingerprint.h"
#include "dispatch/TextEncoding.h"

namespace dispatch {

struct ChosenFile {
    std::filesystem::path arq_programado;
    std::int32_t qtd_destinos = 0;
    // As it was when counted; nullopt when none was taken.
    std::optional<FileFingerprint> fingerprint;
    TextConversion conversion = TextConversion::None;

    bool chosen() const { return !arq_programado.empty(); }
};

}  // namespace dispatch
