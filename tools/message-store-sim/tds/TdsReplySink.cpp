/*
 * Each engine call becomes one token in the stream's buffer, followed by a flush of the packets it
 * filled. Only done() writes nothing for its own token: it parks the DONE in pendingDone_, and the
 * next call writes it with the "more" bit before its own token. The caller closes a reply with
 * either finish() or finishWithAttention(), which write the last DONE and end the message.
 */
#include "TdsReplySink.h"

#include "TdsProtocol.h"

namespace sim::tds {

TdsReplySink::TdsReplySink(ReplyStream& stream, TokenContext context) : stream_(stream), context_(std::move(context)) {}

void TdsReplySink::beforeToken() {
    if (pendingDone_) writePendingDone(true);
}

void TdsReplySink::writePendingDone(bool more) {
    DoneInfo d = *pendingDone_;
    pendingDone_.reset();
    // A "more" bit set by the engine is dropped, since only what follows here decides it.
    std::uint16_t status = d.status & static_cast<std::uint16_t>(~done_status::kMore);
    if (more) status |= done_status::kMore;
    writeDone(stream_.tokens(), context_, doneToken(d.kind), status, d.currentCommand, d.rowCount);
    stream_.flushFullPackets();
}

void TdsReplySink::columns(const std::vector<Column>& columns) {
    beforeToken();
    // Row tokens carry no types, so row() encodes its values by this copy.
    columns_ = columns;
    writeColMetadata(stream_.tokens(), context_, columns_);
    stream_.flushFullPackets();
}

void TdsReplySink::row(const std::vector<Value>& values) {
    beforeToken();
    writeRow(stream_.tokens(), context_, columns_, values);
    stream_.flushFullPackets();
}

void TdsReplySink::message(const ServerMessage& message) {
    beforeToken();
    writeMessage(stream_.tokens(), context_, message);
    stream_.flushFullPackets();
}

void TdsReplySink::returnStatus(std::int32_t status) {
    beforeToken();
    writeReturnStatus(stream_.tokens(), status);
    stream_.flushFullPackets();
}

void TdsReplySink::returnValue(const ReturnValue& value) {
    beforeToken();
    writeReturnValue(stream_.tokens(), context_, value);
    stream_.flushFullPackets();
}

void TdsReplySink::endRpcInBatch() {
    // This works only while the DONEPROC is still parked, so it must be called before the next
    // token. Pending DONEs of other kinds stay as they are.
    if (pendingDone_ && pendingDone_->kind == DoneKind::DoneProc) pendingDone_->status |= kDoneRpcInBatch;
}

void TdsReplySink::done(const DoneInfo& done) {
    beforeToken();
    pendingDone_ = done;
}

void TdsReplySink::envChange(const EnvChangeInfo& change) {
    beforeToken();
    writeEnvChange(stream_.tokens(), change);
    stream_.flushFullPackets();
}

void TdsReplySink::finishWithAttention() {
    // The acknowledgement follows in the same message, so the held DONE goes out with the "more"
    // bit.
    if (pendingDone_) writePendingDone(true);
    writeDone(stream_.tokens(), context_, token::kDone, done_status::kAttention, done_command::kNone, 0);
    stream_.end();
}

void TdsReplySink::finish() {
    // The pending DONE is the last token written, if the last token was a DONE at all.
    if (!pendingDone_) pendingDone_ = DoneInfo{};
    writePendingDone(false);
    stream_.end();
}

}  // namespace sim::tds
