/*
 * Serves one TDS client with two threads. The reader, started by serve(), joins packets into
 * messages and queues them; the thread inside serve() takes them off in order, logs the client in,
 * runs each request on the backend session and writes the reply. mutex_ guards the queue and the
 * stopping, ended and executing flags, and wake_ announces a change of the queue or the end of the
 * session. An ATTENTION acts twice: the reader cancels the running request at once, and the
 * serving thread acknowledges it later. The session is replaced or destroyed only while nothing
 * executes, because the reader and interrupt() may otherwise be cancelling it.
 */
#include "Connection.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "Login7.h"
#include "PreLogin.h"
#include "ReplyStream.h"
#include "Requests.h"
#include "RpcRequestParser.h"
#include "ServerIdentity.h"
#include "TdsProtocol.h"
#include "TdsReplySink.h"
#include "TdsVersion.h"
#include "TransactionRequest.h"

namespace sim::tds {
namespace {

constexpr std::int32_t kInternalError = 50000;
constexpr std::int32_t kChangedDatabase = 5701;
constexpr std::int32_t kChangedLanguage = 5703;
// The first byte of a TLS handshake record stands where a TDS packet has its type, so one byte
// tells the two apart.
constexpr std::uint8_t kTlsHandshakeRecord = 0x16;
constexpr std::int32_t kDtcUnavailable = 8501;
constexpr std::int32_t kStreamIncorrect = 4002;
// SQL Server ends the connection at severity 20 and above, which fits the close that follows this
// error in handleRequest().
constexpr std::uint8_t kFatalSeverity = 20;

// A size out of range is moved to the nearest bound instead of being refused; 0 means that the
// client left the choice to the server.
std::uint32_t negotiatePacketSize(std::uint32_t requested) {
    if (requested == 0) return kDefaultPacketSize;
    return std::clamp(requested, kMinPacketSize, kMaxPacketSize);
}

}  // namespace

// Starts with the message limit for clients that have not logged in; logIn() raises it. The
// backend and log are held by reference and must outlive the connection, while faults may be null
// and is tested before each use.
Connection::Connection(Socket socket, std::uint16_t spid, SessionBackend& backend, Faults* faults, ServerLog& log,
                       ServerLimits limits)
    : socket_(std::move(socket)),
      spid_(spid),
      backend_(backend),
      faults_(faults),
      log_(log),
      limits_(limits),
      maxMessage_(limits.maxMessageBeforeLogin) {
    context_.serverName = backend_.serverName();
}

// The reader uses this object's members, so it must be gone before they are. It is not joinable if
// serve() never started it or has already joined it.
Connection::~Connection() {
    interrupt();
    if (reader_.joinable()) reader_.join();
}

// Some callers hold mutex_ and others do not, so this must not lock it.
void Connection::say(const std::string& text) {
    log_.line("session " + std::to_string(spid_) + ": " + text);
}

// Under the lock, executing_ guarantees that session_ is not being replaced while it is cancelled.
// The shutdown wakes a reader blocked on the socket; closing is left to serve(), after the reader
// has been joined.
void Connection::interrupt() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (executing_ && session_) session_->cancel();
    socket_.shutdownBoth();
    wake_.notify_all();
}

// An empty endReason means an ordinary end, which is not logged. Every standard exception is
// caught here, since one leaving the thread function would terminate the process.
void Connection::readLoop() {
    MessageAssembler assembler;
    std::string endReason;
    bool first = true;
    try {
        for (;;) {
            // Idleness counts only between messages. Once a message has begun, readDeadline()
            // limits each read instead.
            if (!assembler.midMessage()) {
                const Wait wait = waitForRequest();
                if (wait == Wait::Idle) {
                    endReason = "idle for " + std::to_string(limits_.idleTimeout.count()) + " s";
                    break;
                }
                if (wait == Wait::NoLogin) {
                    endReason = "no login within " + std::to_string(limits_.loginTimeout.count()) + " s";
                    break;
                }
            }
            std::array<std::uint8_t, kPacketHeaderSize> head{};
            bool timedOut = false;
            std::size_t got = socket_.readFullyBefore(head, readDeadline(), timedOut);
            if (timedOut) {
                endReason = loggedIn_
                                ? "a request stopped half way for " + std::to_string(limits_.idleTimeout.count()) + " s"
                                : "no login within " + std::to_string(limits_.loginTimeout.count()) + " s";
                break;
            }
            // End of stream between messages is a normal goodbye; in the middle of a message, or
            // inside a header, it is an error.
            if (got == 0 && !assembler.midMessage()) break;
            if (got < head.size()) throw ProtocolError("truncated packet header");
            if (first && head[0] == kTlsHandshakeRecord) {
                refuseTls();
                break;
            }
            first = false;
            PacketHeader header = parsePacketHeader(head);
            // Checked before the body is allocated. parsePacketHeader() has already refused
            // lengths below the header size, so the subtraction for the body cannot wrap.
            if (header.length > maxPacket_)
                throw ProtocolError("a packet of " + std::to_string(header.length) + " bytes, more than the " +
                                    std::to_string(maxPacket_.load()) + " agreed");
            Bytes body(header.length - kPacketHeaderSize);
            got = socket_.readFullyBefore(body, readDeadline(), timedOut);
            if (timedOut) {
                endReason = loggedIn_
                                ? "a request stopped half way for " + std::to_string(limits_.idleTimeout.count()) + " s"
                                : "no login within " + std::to_string(limits_.loginTimeout.count()) + " s";
                break;
            }
            if (got < body.size()) throw ProtocolError("truncated packet");
            // Set again for each packet because the serving thread changes both values when the
            // login succeeds.
            assembler.setMaxMessage(maxMessage_);
            assembler.setDiscardOversize(loggedIn_);  // a client that logged in is told why it is closed
            std::optional<Message> message = assembler.add(header, body);
            if (!message) continue;
            std::unique_lock lock(mutex_);
            // Cancelling does not use the ATTENTION up: it is queued as well, so that execute() or
            // handleRequest() can acknowledge it.
            if (message->type == packet_type::kAttention && executing_ && session_) session_->cancel();
            queue_.push_back(std::move(*message));
            wake_.notify_all();
            // Clients wait for each reply; one that piles requests up waits for the reader too.
            wake_.wait(lock, [&] { return stopping_ || queue_.size() < kMaxQueued; });
        }
    } catch (const ProtocolError& e) {
        endReason = std::string("malformed request: ") + e.what();
    } catch (const std::exception& e) {
        endReason = std::string("cannot read the request: ") + e.what();  // out of memory, say
    }
    std::lock_guard lock(mutex_);
    if (!endReason.empty() && !stopping_) say("closing: " + endReason);
    // After an ordinary end the socket stays open for writing, so requests already queued still
    // run and get their replies.
    if (!endReason.empty()) socket_.shutdownBoth();
    streamEnded_ = true;
    wake_.notify_all();
}

// Runs on the reader thread before any message has been queued, so the serving thread is still
// waiting in next() and cannot be writing to the socket at the same time.
void Connection::refuseTls() {
    // TDS 8.0 strict encryption opens with a TLS ClientHello; a fatal handshake_failure alert
    // tells the client at once instead of leaving it waiting.
    static constexpr std::array<std::uint8_t, 7> kHandshakeFailure = {0x15, 0x03, 0x03, 0x00, 0x02, 0x02, 0x28};
    std::lock_guard lock(mutex_);
    if (!stopping_) say("refused: the client opened with TLS (strict encryption), which this server does not offer");
    try {
        socket_.writeAll(kHandshakeFailure);
    } catch (const std::system_error&) {
        // gone already
    }
    socket_.shutdownBoth();
}

// A limit of zero or less is switched off, and with both off the deadline is the far end of the
// clock. With 60 s idle, 10 s for login and a connection opened 4 s ago, a client not yet logged
// in has 6 s left, and one logged in has 60 s.
Connection::Clock::time_point Connection::readDeadline() const {
    auto deadline = Clock::time_point::max();
    if (limits_.idleTimeout.count() > 0) deadline = Clock::now() + limits_.idleTimeout;
    if (!loggedIn_ && limits_.loginTimeout.count() > 0) deadline = std::min(deadline, opened_ + limits_.loginTimeout);
    return deadline;
}

// Waits in slices of 250 ms because the login state, stopping_ and executing_ can change while no
// data arrives. With no limit in force it returns at once and the read itself does the waiting.
// With an idle limit of 30 s, a batch running for 40 s does not end the session: idleSince moves
// along with it, and the 30 s count from about the end of the batch.
Connection::Wait Connection::waitForRequest() {
    const bool idleLimit = limits_.idleTimeout.count() > 0;
    if (!idleLimit && (loggedIn_ || limits_.loginTimeout.count() <= 0)) return Wait::Ready;
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(limits_.idleTimeout);
    auto idleSince = Clock::now();
    for (;;) {
        pollfd p{socket_.fd(), POLLIN, 0};
        const int ready = ::poll(&p, 1, 250);
        if (ready != 0) return Wait::Ready;  // data, end of stream or an error: the read tells which
        {
            std::lock_guard lock(mutex_);
            // Whoever sets stopping_ also shuts the socket down under the same lock, so the read
            // that follows does not block.
            if (stopping_) return Wait::Ready;
            // A client waiting for its reply sends nothing: that is not idleness.
            if (executing_) idleSince = Clock::now();
        }
        const auto now = Clock::now();
        if (!loggedIn_ && limits_.loginTimeout.count() > 0 && now - opened_ >= limits_.loginTimeout)
            return Wait::NoLogin;
        if (idleLimit && now - idleSince >= limit) return Wait::Idle;
    }
}

// The two ends differ: stopping_ abandons what is queued, while streamEnded_ lets the queue drain
// first. Taking a message also wakes a reader that waits for room.
std::optional<Message> Connection::next() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return stopping_ || streamEnded_ || !queue_.empty(); });
    if (stopping_ || queue_.empty()) return std::nullopt;
    Message m = std::move(queue_.front());
    queue_.pop_front();
    wake_.notify_all();
    return m;
}

// A negative limit waits for the end of the session however long it takes. Otherwise a queued
// ATTENTION cuts the wait short, but the result is still false: with a delay of 5 s and an
// ATTENTION after 1 s, the caller goes on after 1 s and must look for the ATTENTION itself.
bool Connection::waitForEnd(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    auto over = [&] { return stopping_ || streamEnded_; };
    if (limit.count() < 0) {
        wake_.wait(lock, over);
        return true;
    }
    return wake_.wait_for(lock, limit, [&] {
        if (over()) return true;
        for (const Message& m : queue_)
            if (m.type == packet_type::kAttention) return true;
        return false;
    }) && over();
}

// Looks without removing, and at the whole queue. With a batch running into this check and another
// batch queued ahead of the ATTENTION, both are skipped in turn, and then the ATTENTION is
// answered.
bool Connection::attentionQueued() {
    std::lock_guard lock(mutex_);
    for (const Message& m : queue_)
        if (m.type == packet_type::kAttention) return true;
    return false;
}

// Removing the message keeps handleRequest() from acknowledging it a second time.
bool Connection::takeQueuedAttention() {
    std::lock_guard lock(mutex_);
    const auto at =
        std::find_if(queue_.begin(), queue_.end(), [](const Message& m) { return m.type == packet_type::kAttention; });
    if (at == queue_.end()) return false;
    queue_.erase(at);
    wake_.notify_all();
    return true;
}

void Connection::sendPacket(std::span<const std::uint8_t> packet) {
    socket_.writeAll(packet);
}

// Whatever ends the session, by return or by exception, leads to the same clean-up below. Its
// order matters: session first, then the shutdown that frees the reader, then the join, then the
// close.
void Connection::serve() {
    try {
        reader_ = std::thread([this] { readLoop(); });
    } catch (const std::system_error& e) {
        // Out of threads or memory: this client is turned away, the others go on.
        say(std::string("cannot start the session's reader thread for now, closing: ") + e.what());
        std::lock_guard lock(mutex_);
        socket_.close();
        finished_ = true;
        return;
    }
    try {
        if (logIn()) {
            while (std::optional<Message> request = next())
                if (!handleRequest(*request)) break;
        }
    } catch (const ProtocolError& e) {
        say(std::string("malformed request, closing: ") + e.what());
    } catch (const DropConnection&) {
        say("connection dropped by fault injection");
    } catch (const std::system_error& e) {
        say(std::string("client gone: ") + e.what());
    } catch (const std::exception& e) {
        say(std::string("session ended by an error: ") + e.what());
    }
    // No request is executing any more, so neither the reader nor interrupt() touches session_
    // during the reset.
    session_.reset();  // rolls back an open transaction
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;  // a reader waiting for room in the queue goes too
        socket_.shutdownBoth();
        wake_.notify_all();
    }
    // Joined without holding mutex_, which the reader needs in order to finish. Closing the socket
    // only afterwards keeps the reader from using a descriptor number that has been given to
    // something else.
    reader_.join();
    {
        std::lock_guard lock(mutex_);
        socket_.close();
    }
    // Set last, so a true finished() means that the reader has been joined and the socket closed.
    finished_ = true;
}

// PRELOGIN is optional: a client may open with LOGIN7. A false result ends the session, whether
// the client was refused or left.
bool Connection::logIn() {
    std::optional<Message> first = next();
    if (!first) return false;
    if (first->type == packet_type::kPreLogin) {
        PreLoginRequest pre = parsePreLogin(first->payload);
        ReplyStream stream([this](auto p) { sendPacket(p); }, spid_, kDefaultPacketSize);
        stream.tokens().raw(preLoginResponse());
        // The answer goes out before the encryption check, so a client about to be turned away
        // still receives it.
        stream.end();
        if (clientRequiresEncryption(pre)) {
            say("refused: the client requires encryption, which this server does not offer");
            return false;
        }
        first = next();
        if (!first) return false;
    }
    if (first->type != packet_type::kLogin7) throw ProtocolError("expected LOGIN7");
    Login7Request login = parseLogin7(first->payload);
    std::optional<std::uint32_t> version = loginAckVersion(login.tdsVersion);
    if (!version) {
        say("refused: TDS version " + hexVersion(login.tdsVersion) + " is older than 7.1");
        return false;
    }
    context_.tdsVersion = *version;
    if (faults_ && faults_->stalling()) {
        say("login of '" + login.userName + "' stalled by fault injection");
        // No reply is sent. loggedIn_ is still false, so a login time-out, if set, ends this wait
        // through the reader.
        waitForEnd(std::chrono::milliseconds(-1));
        return false;
    }

    LoginResult result =
        backend_.login(LoginRequest{login.userName, login.password, login.database, login.appName, login.language});
    // This reply is framed at the default size throughout, since the client learns the negotiated
    // size only from reading it.
    ReplyStream stream([this](auto p) { sendPacket(p); }, spid_, kDefaultPacketSize);
    ByteWriter& w = stream.tokens();
    // A refusal must carry at least one error, because the log line below reads the first.
    if (!result.ok) {
        for (const auto& m : result.errors) writeMessage(w, context_, m);
        writeDone(w, context_, token::kDone, done_status::kError, done_command::kNone, 0);
        stream.end();
        say("login failed for '" + login.userName + "' (error " + std::to_string(result.errors.front().number) + ")");
        return false;
    }
    user_ = login.userName;
    database_ = result.database;
    language_ = result.language.empty() ? kDefaultLanguage : result.language;
    packetSize_ = negotiatePacketSize(login.packetSize);
    // At packets of 4,096 bytes this allows 268,435,456 bytes. The limits change before the reply
    // is sent, because the client may use the new size as soon as it has read it.
    maxMessage_ = std::size_t{65536} * packetSize_;  // SQL Server's largest batch
    maxPacket_ = packetSize_;
    loggedIn_ = true;
    // Opened before any of the reply is written: if this throws, the client has not been told that
    // it is logged in.
    session_ = backend_.openSession(spid_, user_, database_, language_);

    writeEnvChange(w, env_type::kDatabase, database_, "master");
    writeMessage(w, context_,
                 ServerMessage{kChangedDatabase, 2, 0, "Changed database context to '" + database_ + "'.", "", 1});
    writeEnvChangeBytes(w, env_type::kSqlCollation, kDefaultCollation, {});
    writeEnvChange(w, env_type::kLanguage, language_, "");
    writeMessage(w, context_,
                 ServerMessage{kChangedLanguage, 1, 0, "Changed language setting to " + language_ + ".", "", 1});
    writeLoginAck(w, context_.tdsVersion);
    writeEnvChange(w, env_type::kPacketSize, std::to_string(packetSize_), std::to_string(kDefaultPacketSize));
    writeDone(w, context_, token::kDone, 0, done_command::kNone, 0);
    stream.end();
    say("'" + user_ + "' logged in to '" + database_ + "' with TDS " + hexVersion(context_.tdsVersion) +
        (login.appName.empty() ? "" : " from '" + login.appName + "'") + ", speaking " + language_);
    return true;
}

// Returns false when the session should end. ATTENTION is handled before all else, so it is
// acknowledged without passing through the fault checks.
bool Connection::handleRequest(Message& request) {
    if (request.type == packet_type::kAttention) {
        answerAttention();
        return true;
    }
    if (request.tooLarge) {
        refuseTooLarge();
        return false;
    }
    // Transaction requests branch off here, so the request faults and the reply delay below apply
    // to batches and RPCs only.
    if (request.type == packet_type::kTransactionManager) return runTransactionRequest(request);
    if (request.type != packet_type::kSqlBatch && request.type != packet_type::kRpc)
        throw ProtocolError("request type " + std::to_string(request.type) + " is not served");
    if (faults_ && faults_->onRequest()) {
        say("closing before the reply, by fault injection");
        return false;
    }
    if (faults_ && faults_->replyDelay().count() > 0 && waitForEnd(faults_->replyDelay())) return false;
    if (attentionQueued()) return true;  // cancelled before it ran: only the acknowledgement goes out
    if (request.type == packet_type::kRpc) return runRpc(request);
    return runBatch(request);
}

bool Connection::runBatch(Message& request) {
    std::string sql = sqlBatchText(request.payload, context_.wideCounts());
    Bytes().swap(request.payload);  // a batch may be 2 GiB: its UTF-16 is not kept beside its UTF-8
    // The lost acknowledgement: the batch runs and commits, and its reply never leaves.
    const bool dropAfter = faults_ && faults_->onBatch();
    // The lambda reads session_ when it is called, after execute() may have replaced it for a
    // connection reset. A copy of the pointer taken here could be stale.
    return execute(request, dropAfter, [&](TdsReplySink& sink) { session_->executeBatch(sql, sink); });
}

// One message can hold several calls. The separator goes out between them: with three calls it is
// written twice, before the second and the third.
bool Connection::runRpc(const Message& request) {
    return execute(request, false, [&](TdsReplySink& sink) {
        bool first = true;
        forEachRpcRequest(request.payload, context_.tdsVersion, [&](const RpcRequest& rpc) {
            if (!first) sink.endRpcInBatch();
            first = false;
            session_->executeRpc(rpc, sink);
        });
    });
}

// The request becomes SQL text and runs like a batch. Without such text it is a distributed
// transaction, which gets an error while the session goes on.
bool Connection::runTransactionRequest(const Message& request) {
    const TransactionRequest t = parseTransactionRequest(request.payload, context_.wideCounts());
    if (attentionQueued()) return true;
    return execute(request, false, [&](TdsReplySink& sink) {
        if (std::optional<std::string> sql = transactionBatch(t)) {
            session_->executeBatch(*sql, sink);
            return;
        }
        // Distributed: no coordinator here, as on a server whose MSDTC service is stopped.
        sink.message(ServerMessage{kDtcUnavailable, 3, 16,
                                   "MSDTC on server '" + context_.serverName + "' is unavailable.", "", 1});
        sink.done(DoneInfo{DoneKind::Done, done_status::kError, done_command::kNone, 0});
    });
}

bool Connection::execute(const Message& request, bool dropAfter, const std::function<void(TdsReplySink&)>& run) {
    ReplyStream stream(
        [this, dropAfter](auto p) {
            // With dropAfter the reply is still built in full, but its packets are discarded here.
            if (!dropAfter) sendPacket(p);
        },
        spid_, packetSize_);
    TdsReplySink sink(stream, context_);
    // Either flag brings a fresh session with the database and language set at login, whatever
    // earlier batches changed. This comes before executing_ is set, so nobody can cancel the
    // session being replaced, and the acknowledgement precedes the request's own results.
    if (request.status & (packet_status::kResetConnection | packet_status::kResetConnectionSkipTran)) {
        session_.reset();
        session_ = backend_.openSession(spid_, user_, database_, language_);
        writeEnvChangeBytes(stream.tokens(), env_type::kResetConnectionAck, {}, {});
    }
    {
        // Test and set share one lock: interrupt() either comes first and is seen here, or comes
        // later and finds a request to cancel.
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        executing_ = true;
    }
    // Clears the flag on exceptions too. Left set, it would hold off the idle time-out and let the
    // reader cancel a session that serve() is destroying.
    struct NotExecuting {
        Connection& c;
        ~NotExecuting() {
            std::lock_guard lock(c.mutex_);
            c.executing_ = false;
        }
    } guard{*this};
    // The two rethrows stand before the general handler so that a dropped connection or a
    // malformed request ends the session. An engine failure becomes an error reply instead, and
    // the session continues.
    try {
        run(sink);
    } catch (const DropConnection&) {
        throw;
    } catch (const ProtocolError&) {
        throw;  // found before anything ran: the session closes
    } catch (const std::exception& e) {
        say(std::string("the engine failed: ") + e.what());
        sink.message(ServerMessage{kInternalError, 1, 16, std::string("Internal simulator error: ") + e.what(), "", 1});
        sink.done(DoneInfo{DoneKind::Done, done_status::kError, done_command::kNone, 0});
    }
    // An ATTENTION that came while the request ran is answered at the end of its reply.
    if (takeQueuedAttention()) sink.finishWithAttention();
    else sink.finish();
    if (dropAfter) {
        say("closing after the batch ran, without its reply, by fault injection");
        return false;
    }
    return true;
}

// The assembler has by now read and discarded the message up to its last packet, so the client has
// finished sending it and can read the error.
void Connection::refuseTooLarge() {
    const std::string limit = std::to_string(maxMessage_.load());
    say("closing: a request of more than " + limit + " bytes, the largest the server takes");
    ReplyStream stream([this](auto p) { sendPacket(p); }, spid_, packetSize_);
    writeMessage(stream.tokens(), context_,
                 ServerMessage{kStreamIncorrect, 1, kFatalSeverity,
                               "The incoming tabular data stream (TDS) protocol stream is incorrect. The request is "
                               "larger than the " +
                                   limit + " bytes (65,536 packets) the server takes.",
                               "", 1});
    writeDone(stream.tokens(), context_, token::kDone, done_status::kError, done_command::kNone, 0);
    stream.end();
}

// Reached when no running request took the ATTENTION: it came between requests, or the request it
// was meant for was skipped.
void Connection::answerAttention() {
    ReplyStream stream([this](auto p) { sendPacket(p); }, spid_, packetSize_);
    writeDone(stream.tokens(), context_, token::kDone, done_status::kAttention, done_command::kNone, 0);
    stream.end();
}

}  // namespace sim::tds
