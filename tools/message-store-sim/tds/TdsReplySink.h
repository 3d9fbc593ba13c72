#pragma once
// Turns the engine's reply into tokens. A DONE is held back until the next token shows
// whether more follows, so every DONE but the last carries DONE_MORE.
#include <optional>
#include <vector>

#include "ReplyStream.h"
#include "TokenWriter.h"
#include "sim/Reply.h"

namespace sim::tds {

class TdsReplySink : public ReplySink {
public:
    TdsReplySink(ReplyStream& stream, TokenContext context);

    void columns(const std::vector<Column>& columns) override;
    void row(const std::vector<Value>& values) override;
    void message(const ServerMessage& message) override;
    void returnStatus(std::int32_t status) override;
    void returnValue(const ReturnValue& value) override;
    void done(const DoneInfo& done) override;
    void envChange(const EnvChangeInfo& change) override;

    // Between the RPCs of one request: the DONEPROC just written ends an RPC that others follow.
    void endRpcInBatch();
    // Ends the reply; a reply without any DONE still gets a final one, as every reply must.
    void finish();
    // Ends the reply of a request an ATTENTION cancelled: what ran is followed, in the same
    // message, by the acknowledgement (a DONE with DONE_ATTN), as SQL Server ends it.
    void finishWithAttention();

private:
    void beforeToken();
    void writePendingDone(bool more);

    ReplyStream& stream_;
    TokenContext context_;
    std::vector<Column> columns_;
    std::optional<DoneInfo> pendingDone_;
};

}  // namespace sim::tds
