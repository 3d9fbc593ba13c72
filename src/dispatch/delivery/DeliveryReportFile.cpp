#include "dispatch/DeliveryReportFile.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/DurableFile.h"
#include "common/FileFailure.h"
#include "common/Files.h"
#include "common/LocalTime.h"
#include "common/PathText.h"
#include "common/UserFolders.h"
#include "dispatch/DeliveryNames.h"
#include "dispatch/SendJournal.h"
#include "dispatch/SentIndex.h"
#include "dispatch/ShownPath.h"

namespace dispatch {
namespace {

constexpr int kMaxNameTries = 100;  // same file name, same second
constexpr const char* kPartial = ".parcial";

using Produce = std::function<void(const DeliveryReport::Sink&)>;

// The bytes come in pieces, so a report of millions of rows is never held whole.
void writeSynced(const std::filesystem::path& path, const Produce& produce) {
    common::FileDescriptor fd = common::createExclusive(path);
    produce([&](std::string_view bytes) { common::writeAll(fd.get(), bytes, path); });
    common::syncFile(fd.get(), path, true);
    if (!common::closeFile(fd.release()))
        throw std::system_error(errno, std::generic_category(), common::pathText(path).bytes());
}

// Removes what a failed write left; the report is whole or absent.
struct Cleanup {
    std::vector<std::filesystem::path> paths;
    bool done = false;
    ~Cleanup() {
        if (done) return;
        std::error_code ignored;
        for (const auto& path : paths) std::filesystem::remove(path, ignored);
    }
};

}  // namespace

std::filesystem::path defaultDeliveryFolder() {
    return common::dataFolder() / "entregas";
}

WrittenReport writeDeliveryReport(const DeliveryReport& report, const std::filesystem::path& folder,
                                  const std::string& baseName) {
    try {
        common::makeOwnerOnlyFolder(folder);
        WrittenReport written{folder / common::pathFromText(common::Utf8View(baseName + ".csv")), std::nullopt};
        if (report.hasPendentes())
            written.pendentes = folder / common::pathFromText(common::Utf8View(baseName + "-pendentes.txt"));
        Cleanup cleanup;
        const auto partial = [](std::filesystem::path path) { return path += kPartial; };
        // A partial file of an earlier crash under the same reserved name goes first.
        std::error_code ignored;
        std::filesystem::remove(partial(written.report), ignored);
        cleanup.paths.push_back(partial(written.report));
        writeSynced(partial(written.report), [&](const DeliveryReport::Sink& out) { report.writeCsv(out); });
        if (written.pendentes) {
            std::filesystem::remove(partial(*written.pendentes), ignored);
            cleanup.paths.push_back(partial(*written.pendentes));
            writeSynced(partial(*written.pendentes),
                        [&](const DeliveryReport::Sink& out) { report.writePendentes(out); });
        }
        common::renameNoReplace(partial(written.report), written.report);
        cleanup.paths.push_back(written.report);
        if (written.pendentes) {
            common::renameNoReplace(partial(*written.pendentes), *written.pendentes);
            cleanup.paths.push_back(*written.pendentes);
        }
        common::syncFolder(folder);
        cleanup.done = true;
        return written;
    } catch (const std::system_error& error) {
        throw common::fileFailure(error);
    }
}

WrittenReport writeDeliveryReport(const DeliveryReport& report, const std::filesystem::path& folder,
                                  const std::filesystem::path& batchFile, const std::tm& localTime) {
    const std::string base = reportStamp(localTime) + "-" + common::pathText(batchFile.stem()).bytes();
    const auto named = [&](const std::string& name) { return folder / common::pathFromText(common::Utf8View(name)); };
    // A second send of the same file in the same second gets "-2", "-3", ...
    for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
        const std::string name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (deliveryNameTaken(folder, name)) continue;
        return writeDeliveryReport(report, folder, name);
    }
    throw common::fileFailure(
        std::system_error(EEXIST, std::generic_category(), common::pathText(named(base + ".csv")).bytes()));
}

common::Cp1252Text deliveryCountsLine(const DeliveryCounts& counts) {
    return "Entrega : " + deliveryCountsText(counts);
}

common::Cp1252Text deliveryCountsText(const DeliveryCounts& counts) {
    using common::Cp1252Text;
    Cp1252Text text = Cp1252Text::number(counts.gravado) + " gravado(s), " + Cp1252Text::number(counts.naoGravado) +
                      " nao gravado(s), " + Cp1252Text::number(counts.incerto) + " incerto(s)";
    if (counts.bloqueado > 0) text += ", " + Cp1252Text::number(counts.bloqueado) + " bloqueado(s)";
    return text;
}

common::Cp1252Text pendentesLine(const std::filesystem::path& pendentes) {
    return "Pendentes : " + pathText(pendentes);
}

FinishedReport finishDeliveryReport(const DeliveryReport& report, const std::filesystem::path& batchFile,
                                    gateway::LogSink& log, SendJournal* journal) {
    log.logLine(deliveryCountsLine(report.counts()));
    FinishedReport finished;
    try {
        if (journal != nullptr) {
            const std::filesystem::path folder = journal->path().parent_path();
            finished.written = writeDeliveryReport(report, folder, journal->reportBaseName());
            const JournalHeader& header = journal->header();
            if (!header.copyName.empty())
                recordSent(folder, header.copySize, header.copyHash, header.startedAt, report.counts().gravado,
                           finished.written->report);
            journal->finish();
        } else {
            finished.written =
                writeDeliveryReport(report, defaultDeliveryFolder(), batchFile, common::localTime(std::time(nullptr)));
        }
        log.logLine("Relatorio de entrega : " + pathText(finished.written->report));
        if (finished.written->pendentes) log.logLine(pendentesLine(*finished.written->pendentes));
    } catch (const std::exception& error) {
        finished.error = error.what();
        if (const auto* file = dynamic_cast<const common::FileFailure*>(&error)) finished.code = file->code();
        log.logLine("Relatorio de entrega nao gravado : " + common::Cp1252Text(finished.error));
    }
    return finished;
}

}  // namespace dispatch
