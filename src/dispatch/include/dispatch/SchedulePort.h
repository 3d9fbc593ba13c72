#pragma once
// What the scheduled mode needs of the window beyond WindowPort: the captions that
// carry its state, the chosen file and its count, and the grid.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "dispatch/FileFingerprint.h"
#include "dispatch/TextEncoding.h"
#include "dispatch/WindowPort.h"

namespace dispatch {

class SchedulePort : public WindowPort {
public:
    // Texts in Windows-1252.
    virtual std::string button2Caption() const = 0;
    virtual void setButton2Caption(const std::string& caption) = 0;
    virtual void setGroupBoxCaption(const std::string& caption) = 0;
    // Lets the window serve what is pending, so a caption shows at once.
    virtual void processEvents() = 0;

    // `qtd_destinos` and `arq_programado`, kept by the window.
    virtual std::int32_t qtdDestinos() const = 0;
    virtual void setQtdDestinos(std::int32_t count) = 0;
    virtual std::filesystem::path arqProgramado() const = 0;
    virtual void setArqProgramado(const std::filesystem::path& path) = 0;
    // The chosen file as it was when counted; nullopt when none was taken.
    virtual std::optional<FileFingerprint> arqFingerprint() const = 0;
    virtual void setArqFingerprint(const std::optional<FileFingerprint>& fingerprint) = 0;
    // What the operator chose for the chosen file's text; kept with arq_programado.
    virtual TextConversion arqProgramadoConversion() const = 0;
    virtual void setArqProgramadoConversion(TextConversion conversion) = 0;

    // The grid: an open editor's text goes into `tmp`; display updates stop and resume.
    virtual void commitGridEdit() = 0;
    virtual void suspendGridUpdates() = 0;
    virtual void resumeGridUpdates() = 0;
};

// Keeps the grid from redrawing for the length of a walk, whichever way the walk ends.
class GridUpdatesSuspended {
public:
    explicit GridUpdatesSuspended(SchedulePort& port) : port_(port) { port_.suspendGridUpdates(); }
    ~GridUpdatesSuspended() { port_.resumeGridUpdates(); }
    GridUpdatesSuspended(const GridUpdatesSuspended&) = delete;
    GridUpdatesSuspended& operator=(const GridUpdatesSuspended&) = delete;

private:
    SchedulePort& port_;
};

}  // namespace dispatch
