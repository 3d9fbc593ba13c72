// SELECT, with the parts UNION ALL joins, over vexa_usuario or the server's own values.
#include "Collation.h"
#include "ServerErrors.h"
#include "Session.h"

namespace sim {
namespace {

// Deferred name resolution: it stops the batch, and a TRY at the same level does not catch it.
SqlError unknownTable(const ObjectName& name, int line) {
    SqlError e(ErrorScope::Batch, errors::invalidObject(name.written, line));
    e.catchable = false;
    return e;
}

}  // namespace

void Session::execute(const SelectStatement& s, int line, ReplySink& sink) {
    // All parts are gathered before anything is sent, so a failure in a later part leaves the
    // client with an error and no partial rows.
    auto result = runSelectPart(s, line, sink);
    for (const auto& part : s.unionAll) appendUnionAll(result, runSelectPart(part, line, sink), line);
    sink.columns(result.columns);
    for (const auto& row : result.rows) sink.row(row);
    // Set only now because the parts read the old value: each part of a union sees the count of
    // the statement before.
    lastRowCount_ = static_cast<std::int64_t>(result.rows.size());
    if (options_.noCount) done(sink, DoneKind::Done, 0, done_command::kSelect);
    else done(sink, DoneKind::Done, done_status::kCount, done_command::kSelect, result.rows.size());
}

SelectResult Session::runSelectPart(const SelectStatement& s, int line, ReplySink& sink) {
    std::optional<std::vector<std::vector<Value>>> table;
    if (s.from) {
        if (!names_.isApiUserTable(*s.from)) throw unknownTable(*s.from, line);
        // Only a SELECT with a table opens an implicit transaction; one without FROM does not.
        beginImplicitTransaction(sink);
        table = store_->apiUsers();
        // The name can be right while the store has no such table, which is known only on reading.
        if (!table) throw unknownTable(*s.from, line);
    }
    ProbeContext context;
    context.spid = spid_;
    // Read after the implicit transaction may have opened, so the first such SELECT sees a count
    // of 1.
    context.tranCount = tranCount_;
    context.serverName = engine_.config.serverName;
    context.database = database();
    context.login = login_;
    context.language = options_.language;
    context.lockTimeout = options_.lockTimeoutMs;
    context.textSize = options_.textSize;
    context.dateFirst = options_.dateFirst;
    context.lastError = lastError_;
    context.lastRowCount = lastRowCount_;
    context.xactState = xactState();
    // Points into the stack of caught errors, so it holds only for this call.
    context.handling = handling_.empty() ? nullptr : &handling_.back();
    return runSelect(s, table ? &*table : nullptr, Collation(engine_.config.caseSensitive), names_, context, line);
}

}  // namespace sim
