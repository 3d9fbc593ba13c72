#include "dispatch/RunningSend.h"

#include <ctime>
#include <stdexcept>
#include <system_error>

#include "common/DurableFile.h"
#include "common/LocalTime.h"
#include "common/PathText.h"
#include "dispatch/DeliveryReportFile.h"
#include "dispatch/LiveSends.h"
#include "dispatch/ReadingLog.h"
#include "dispatch/SendEnd.h"
#include "dispatch/SentIndex.h"

namespace dispatch {
namespace {

constexpr int kMaxNameTries = 100;  // same file name, same second

}  // namespace

RunningSend::RunningSend(gateway::StorePort& store, SendPort& window, std::optional<BatchCopy> copy,
                         SendJournal journal)
    : store_(store), window_(window), copy_(std::move(copy)), journal_(std::move(journal)) {}

RunningSend::~RunningSend() = default;

std::unique_ptr<RunningSend> RunningSend::open(gateway::StorePort& store, SendPort& window,
                                               const CredentialsSource& credentials, JournalHeader header) {
    if (window.stopRequested()) return nullptr;  // stopped before anything began
    const std::filesystem::path folder = defaultDeliveryFolder();
    const std::time_t now = std::time(nullptr);
    const std::filesystem::path batchFile = header.batchFile;
    const auto noPlace = [&](const std::exception& error) {
        window.logLine("ERRO: relatorio de entrega nao pode ser gravado em " + pathText(folder) + " : " +
                       platformErrorText(error));
        window.showMessage(kNoReportPlace);
    };
    std::string name;
    std::optional<BatchCopy> copy;
    try {
        common::makeOwnerOnlyFolder(folder);
        {
            // The copy, made and locked at once, reserves the name of every file of the send.
            const FolderTurn turn(folder);
            const std::string base =
                reportStamp(common::localTime(now)) + "-" + common::pathText(batchFile.stem()).bytes();
            for (int attempt = 1; attempt <= kMaxNameTries && name.empty(); ++attempt) {
                const std::string candidate = attempt == 1 ? base : base + "-" + std::to_string(attempt);
                if (deliveryNameTaken(folder, candidate)) continue;
                try {
                    copy = BatchCopy::reserve(folder, candidate);
                } catch (const std::system_error& error) {
                    if (error.code() == std::errc::file_exists) continue;
                    throw;
                }
                name = candidate;
            }
            if (name.empty())
                throw std::system_error(EEXIST, std::generic_category(), common::pathText(folder / base).bytes());
        }
        bool filled = false;
        window.readAway([&] { filled = copy->fill(batchFile); });
        if (!filled) {
            copy->remove();
            copy.reset();
        }
    } catch (const std::exception& error) {
        if (copy) copy->remove();
        noPlace(error);
        return nullptr;
    }
    if (copy) {
        // Asked before anything is locked: the box may stay open for as long as the operator likes.
        if (const auto earlier = findSent(folder, copy->size(), copy->hash())) {
            if (!window.askSendAgain(sentBeforeQuestion(batchFile, *earlier))) {
                copy->remove();
                return nullptr;
            }
        }
        if (!header.fingerprint) header.fingerprint = copy->originalPrint();
        header.copyName = common::pathText(copy->path().filename());
        header.copySize = copy->size();
        header.copyHash = copy->hash();
        readFileHead(copy->path(), header.conversion, header);
    } else {
        readFileHead(batchFile, header.conversion, header);
    }
    header.bootId = currentBootId();
    header.startedAt = static_cast<std::int64_t>(now);

    std::optional<SendJournal> journal;
    try {
        // Sends check and publish one at a time, so two of one file cannot both pass.
        const FolderTurn turn(folder);
        if (copy) {
            if (const auto live = liveSendOf(folder, copy->size(), copy->hash())) {
                copy->remove();
                const common::Cp1252Text text = liveSendText(batchFile, *live);
                window.logLine(text);
                window.showMessage(text);
                return nullptr;
            }
        }
        journal = SendJournal::create(folder, name, std::move(header));
    } catch (const std::exception& error) {
        if (copy) copy->remove();
        noPlace(error);
        return nullptr;
    }
    std::unique_ptr<RunningSend> send(new RunningSend(store, window, std::move(copy), std::move(*journal)));
    send->fileToRead_ = send->copy_ ? send->copy_->path() : batchFile;
    const auto user = openSendSession(store, window, credentials);
    if (!user) {
        send->journal_.discard();
        if (send->copy_) send->copy_->remove();
        return nullptr;
    }
    send->user_ = *user;
    send->sender_ = std::make_unique<DeliverySender>(store, window, send->report_, &send->journal_,
                                                     [&window] { return window.stopRequested(); });
    return send;
}

std::optional<FileFingerprint> RunningSend::contentPrint() const {
    if (!copy_) return std::nullopt;
    return FileFingerprint{copy_->size(), 0, copy_->hash()};
}

void RunningSend::discard() {
    store_.DisconnectMessageStore();
    journal_.discard();
    if (copy_) copy_->remove();
}

SendOutcome RunningSend::end(SendKind kind, const std::filesystem::path& batchFile, std::exception_ptr failure) {
    SendOutcome outcome = outcomeOf(kind, report_, *sender_, failure);
    if (outcome.closesSession()) store_.DisconnectMessageStore();
    writeReport(outcome, report_, journal_, batchFile, window_);
    // The copy goes with the journal, once the report is in place.
    if (outcome.report && copy_) copy_->remove();
    return outcome;
}

}  // namespace dispatch
