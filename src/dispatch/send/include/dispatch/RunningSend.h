#pragma once
// The opening and the end every send shares around its round trips: the private copy
// of its batch file, the journal that must exist before anything goes out, the session,
// the report and its sender; then the report and the copy's going.
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

#include "dispatch/BatchCopy.h"
#include "dispatch/DeliveryReport.h"
#include "dispatch/DeliverySender.h"
#include "dispatch/JournalHeader.h"
#include "dispatch/SendJournal.h"
#include "dispatch/SendOutcome.h"
#include "dispatch/SendPort.h"
#include "dispatch/SendSession.h"
#include "gateway/StorePort.h"

namespace dispatch {

class RunningSend {
public:
    // After the send's questions: takes the copy of header.batchFile, checks that no live
    // send of the same content runs, publishes the journal and opens the session. nullopt
    // when the send must not go on; whatever was made for it is gone again, and the
    // operator was told why (unless the session's own check said it).
    static std::unique_ptr<RunningSend> open(gateway::StorePort& store, SendPort& window,
                                             const CredentialsSource& credentials, JournalHeader header);
    ~RunningSend();
    RunningSend(const RunningSend&) = delete;
    RunningSend& operator=(const RunningSend&) = delete;

    // What the send reads: the copy, or the batch file itself when it could not be opened
    // for copying (its reading then says why).
    const std::filesystem::path& fileToRead() const { return fileToRead_; }
    // The copy's size and hash, as the journal has them; nullopt without a copy.
    std::optional<FileFingerprint> contentPrint() const;
    const gateway::ApiUserIdentity& user() const { return user_; }
    DeliveryReport& report() { return report_; }
    DeliverySender& sender() { return *sender_; }

    // Nothing went out: journal and copy go without a trace, the session is closed.
    void discard();
    // What became of the send, and its report; the session is closed only when everything
    // was stored. The copy goes with the journal, once the report is in place.
    SendOutcome end(SendKind kind, const std::filesystem::path& batchFile, std::exception_ptr failure);

private:
    RunningSend(gateway::StorePort& store, SendPort& window, std::optional<BatchCopy> copy, SendJournal journal);

    gateway::StorePort& store_;
    SendPort& window_;
    std::optional<BatchCopy> copy_;
    SendJournal journal_;
    std::filesystem::path fileToRead_;
    gateway::ApiUserIdentity user_;
    DeliveryReport report_;
    std::unique_ptr<DeliverySender> sender_;
};

}  // namespace dispatch
