/*
 * Tells whether the same batch content is already being sent from a folder, by probing the lock on
 * each journal there and comparing the size and hash in its header. A journal whose lock can be
 * taken belongs to no running send, so only locked ones are read. The start time found goes into
 * the message that refuses the second send.
 */
#include "dispatch/LiveSends.h"

#include <cstdio>
#include <ctime>
#include <system_error>

#include "common/DurableFile.h"
#include "common/LocalTime.h"
#include "common/MappedFile.h"
#include "dispatch/DeliveryNames.h"
#include "dispatch/JournalReader.h"
#include "dispatch/ReadingLog.h"

namespace dispatch {
namespace {

constexpr const char* kTurnFile = ".envio.trava";  // hidden: no file of any send

}  // namespace

FolderTurn::FolderTurn(const std::filesystem::path& folder) : fd_(common::openOrCreate(folder / kTurnFile)) {
    common::lockExclusive(fd_.get(), folder / kTurnFile);
}

std::optional<std::int64_t> liveSendOf(const std::filesystem::path& folder, std::uint64_t size, std::uint64_t hash) {
    std::error_code error;
    // With the error code given, a folder that cannot be opened makes an empty loop and so
    // nullopt.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // Only the last extension counts: a journal still named .jornal.novo has extension .novo
        // and is passed over.
        if (entry.path().extension() != kJournalExtension) continue;
        try {
            const common::FileDescriptor fd = common::openExisting(entry.path());
            if (common::tryLockExclusive(fd.get())) continue;  // no send holds it
            const common::MappedFile mapped(fd.get());
            const JournalReading reading = readJournal(mapped.bytes(), std::string());
            // A header without a copyName never matches, whatever its size and hash.
            if (reading.header && reading.header->copySize == size && reading.header->copyHash == hash &&
                !reading.header->copyName.empty())
                return reading.header->startedAt;
        } catch (const std::system_error&) {
            // Gone in the meantime, or not ours to open: not a live send of this file.
        }
    }
    return std::nullopt;
}

common::Cp1252Text liveSendText(const std::filesystem::path& batchFile, std::int64_t startedAt) {
    const std::tm t = common::localTime(static_cast<std::time_t>(startedAt));
    char when[64];
    std::snprintf(when, sizeof when, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return "A remessa " + pathText(batchFile.filename()) + " ja esta sendo enviada desde " + common::Cp1252View(when) +
           "; nada foi enviado";
}

}  // namespace dispatch
