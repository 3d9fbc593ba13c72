/*
 * Keeps a session's replies in memory so that a test can inspect them once the call has returned.
 * Each override appends one tagged event to a single vector, so replies of different kinds keep
 * their relative order. The typed readers filter that vector by tag and return copies, and the
 * error and row helpers are built on them. Nothing empties the vector, so a sink passed to two
 * requests holds both replies.
 */
#pragma once
// A ReplySink that keeps everything a session answered, in order, for assertions.
#include <string>
#include <type_traits>
#include <vector>

#include "sim/Reply.h"
#include "sim/Rpc.h"

namespace sim::test {

// A distinct type for each kind of reply lets all<T>() choose the kind from T alone.
struct ColumnsEvent {
    std::vector<Column> columns;
};
struct RowEvent {
    std::vector<Value> values;
};
struct ReturnStatusEvent {
    std::int32_t status = 0;
};

// One reply item; only the member named by kind is set.
struct ReplyEvent {
    enum class Kind { Columns, Row, Message, ReturnStatus, ReturnValue, Done, EnvChange };
    Kind kind = Kind::Done;
    ColumnsEvent columns;
    RowEvent row;
    ServerMessage message;
    ReturnStatusEvent returnStatus;
    ReturnValue returnValue;
    DoneInfo done;
    EnvChangeInfo envChange;
};

class RecordingSink : public ReplySink {
public:
    void columns(const std::vector<Column>& c) override { add(ReplyEvent::Kind::Columns).columns.columns = c; }
    void row(const std::vector<Value>& v) override { add(ReplyEvent::Kind::Row).row.values = v; }
    void message(const ServerMessage& m) override { add(ReplyEvent::Kind::Message).message = m; }
    void returnStatus(std::int32_t s) override { add(ReplyEvent::Kind::ReturnStatus).returnStatus.status = s; }
    void returnValue(const ReturnValue& v) override { add(ReplyEvent::Kind::ReturnValue).returnValue = v; }
    void done(const DoneInfo& d) override { add(ReplyEvent::Kind::Done).done = d; }
    void envChange(const EnvChangeInfo& e) override { add(ReplyEvent::Kind::EnvChange).envChange = e; }

    // T selects one branch at compile time, and matching events come back in arrival order; no
    // match gives an empty vector.
    template <typename T>
    std::vector<T> all() const {
        std::vector<T> out;
        for (const auto& e : events) {
            if constexpr (std::is_same_v<T, ColumnsEvent>) {
                if (e.kind == ReplyEvent::Kind::Columns) out.push_back(e.columns);
            } else if constexpr (std::is_same_v<T, RowEvent>) {
                if (e.kind == ReplyEvent::Kind::Row) out.push_back(e.row);
            } else if constexpr (std::is_same_v<T, ServerMessage>) {
                if (e.kind == ReplyEvent::Kind::Message) out.push_back(e.message);
            } else if constexpr (std::is_same_v<T, ReturnStatusEvent>) {
                if (e.kind == ReplyEvent::Kind::ReturnStatus) out.push_back(e.returnStatus);
            } else if constexpr (std::is_same_v<T, ReturnValue>) {
                if (e.kind == ReplyEvent::Kind::ReturnValue) out.push_back(e.returnValue);
            } else if constexpr (std::is_same_v<T, DoneInfo>) {
                if (e.kind == ReplyEvent::Kind::Done) out.push_back(e.done);
            } else {
                // An unsupported T stops the build here.
                static_assert(std::is_same_v<T, EnvChangeInfo>);
                if (e.kind == ReplyEvent::Kind::EnvChange) out.push_back(e.envChange);
            }
        }
        return out;
    }
    // Severity 10 and below is informational in SQL Server, so a message of severity 10 is dropped
    // and one of 16 is kept.
    std::vector<ServerMessage> errors() const {
        std::vector<ServerMessage> out;
        for (const auto& m : all<ServerMessage>())
            if (m.severity > 10) out.push_back(m);
        return out;
    }
    std::vector<std::int32_t> errorNumbers() const {
        std::vector<std::int32_t> out;
        for (const auto& m : errors()) out.push_back(m.number);
        return out;
    }
    // Rows of several result sets are joined without a boundary; read events when the boundary
    // matters.
    std::vector<std::vector<Value>> rows() const {
        std::vector<std::vector<Value>> out;
        for (const auto& r : all<RowEvent>()) out.push_back(r.values);
        return out;
    }

    std::vector<ReplyEvent> events;

private:
    // The reference lasts only until the next add(), since the vector may reallocate; callers
    // assign through it at once.
    ReplyEvent& add(ReplyEvent::Kind kind) {
        events.emplace_back();
        events.back().kind = kind;
        return events.back();
    }
};

}  // namespace sim::test
