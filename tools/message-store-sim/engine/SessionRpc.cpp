// The RPCs a session serves: sp_executesql, the prepared-statement procedures and
// cliente_NewDoc by name. Parameter values reach statements as bound values, never as SQL text.
#include <algorithm>
#include <string_view>

#include "AsciiCase.h"
#include "NewDocProcedure.h"
#include "Parser.h"
#include "ServerErrors.h"
#include "Session.h"
#include "Tokenizer.h"

namespace sim {
namespace {

// What executeRpc dispatches on once an RPC's id or name has been resolved. Unknown covers both an
// id and a name that nothing here serves, and ends in the procedure-not-found error.
enum class Procedure { ExecuteSql, Prepare, Execute, PrepExec, Unprepare, NewDoc, Unknown };

// A multi-part name as an RPC carries it: dots between parts, each part bare or in [ ] or " ".
ObjectName splitName(const std::string& name) {
    // A quoted part may hold dots, and a doubled closing mark stands for one: [a.b]..[c]]d] gives
    // the parts "a.b", "" and "c]d". A quote that is never closed runs to the end of the name.
    ObjectName out;
    out.written = name;
    std::string part;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '[' || c == '"') {
            const char close = c == '[' ? ']' : '"';
            // The loop starts past the opening mark and stops on the closing one, which the outer
            // loop's own increment then steps over.
            for (++i; i < name.size(); ++i) {
                if (name[i] == close && i + 1 < name.size() && name[i + 1] == close) part += name[++i];
                else if (name[i] == close) break;
                else part += name[i];
            }
        } else if (c == '.') {
            out.parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part has no dot after it, so it is added here even when empty. That keeps parts
    // non-empty for callers that read parts.back().
    out.parts.push_back(std::move(part));
    return out;
}

// Matches without regard to case. An empty schema passes, so master..SP_EXECUTESQL resolves to
// ExecuteSql; the database part is not looked at, while a four-part name is refused outright.
Procedure systemProcedure(const ObjectName& name) {
    if (name.parts.size() > 3) return Procedure::Unknown;
    if (name.parts.size() >= 2) {
        const std::string schema = asciiLower(name.parts[name.parts.size() - 2]);
        if (!schema.empty() && schema != "sys" && schema != "dbo") return Procedure::Unknown;
    }
    const std::string object = asciiLower(name.parts.back());
    if (object == "sp_executesql") return Procedure::ExecuteSql;
    if (object == "sp_prepare") return Procedure::Prepare;
    if (object == "sp_execute") return Procedure::Execute;
    if (object == "sp_prepexec") return Procedure::PrepExec;
    if (object == "sp_unprepare") return Procedure::Unprepare;
    return Procedure::Unknown;
}

Procedure byId(std::uint16_t id) {
    switch (id) {
        case proc_id::kExecuteSql: return Procedure::ExecuteSql;
        case proc_id::kPrepare: return Procedure::Prepare;
        case proc_id::kExecute: return Procedure::Execute;
        case proc_id::kPrepExec: return Procedure::PrepExec;
        case proc_id::kUnprepare: return Procedure::Unprepare;
        default: return Procedure::Unknown;  // cursors and sp_prepexecrpc are not served
    }
}

// Being noreturn, it lets callers use a pointer or iterator right after the check that raises,
// without an else branch.
[[noreturn]] void raise(ServerMessage m) {
    throw SqlError(ErrorScope::Statement, std::move(m));
}

// sp_executesql's statement and declarations must be Unicode text (error 214).
const std::string* unicodeText(const RpcParameter* p, const char* role, const char* procedure, bool required) {
    // An absent optional parameter yields nullptr, while an absent required one raises. The
    // pointer returned at the end points into the request, so it must not outlive it.
    if (!p) {
        if (!required) return nullptr;
        raise(errors::missingArgument(procedure, role));
    }
    // An explicit NULL counts as absent for an optional parameter, whatever its type. For a
    // required one it falls through to the check below and raises 214.
    if (std::holds_alternative<std::monostate>(p->value) && !required) return nullptr;
    if (p->type.kind != RpcTypeKind::NVarChar || !std::holds_alternative<std::string>(p->value))
        raise(errors::make(214, 16,
                           std::string("Procedure expects parameter '") + role + "' of type 'ntext/nchar/nvarchar'.", 0,
                           procedure, 2));
    return &std::get<std::string>(p->value);
}

std::int32_t handleValue(const RpcParameter* p, const char* procedure) {
    // An absent, NULL or non-integer handle is reported as a handle that does not exist; the
    // message shows the number if there is one and NULL otherwise.
    if (!p || p->type.kind != RpcTypeKind::Integer || !std::holds_alternative<std::int64_t>(p->value))
        raise(errors::preparedStatementNotFound(p && std::holds_alternative<std::int64_t>(p->value)
                                                    ? std::to_string(std::get<std::int64_t>(p->value))
                                                    : "NULL",
                                                procedure));
    return static_cast<std::int32_t>(std::get<std::int64_t>(p->value));
}

// Statement DONEs inside a procedure go out as DONEINPROC.
class InProcSink final : public ReplySink {
public:
    // Keeps a reference only, so the wrapped sink must outlive this one; executeRpc holds both for
    // the length of the call.
    explicit InProcSink(ReplySink& out) : out_(out) {}
    void columns(const std::vector<Column>& c) override { out_.columns(c); }
    void row(const std::vector<Value>& v) override { out_.row(v); }
    void message(const ServerMessage& m) override { out_.message(m); }
    void returnStatus(std::int32_t s) override { out_.returnStatus(s); }
    void returnValue(const ReturnValue& v) override { out_.returnValue(v); }
    void envChange(const EnvChangeInfo& e) override { out_.envChange(e); }
    void done(const DoneInfo& d) override {
        DoneInfo copy = d;
        // Only plain Done changes kind. DoneProc passes through untouched, which is why endRpc can
        // close the procedure through this same sink.
        if (copy.kind == DoneKind::Done) copy.kind = DoneKind::DoneInProc;
        out_.done(copy);
    }

private:
    ReplySink& out_;
};

}  // namespace

void Session::executeRpc(const RpcRequest& request, ReplySink& sink) {
    const ObjectName name = splitName(request.procName);
    // A non-zero id decides alone: if it is not served, the name is not tried. cliente_NewDoc is
    // therefore reached only by a request without an id.
    Procedure which = request.procId ? byId(request.procId) : systemProcedure(name);
    if (which == Procedure::Unknown && !request.procId && names_.isNewDocProcedure(name)) which = Procedure::NewDoc;
    try {
        // Raised inside the try so that it is answered with an error and a DONEPROC, like the
        // failures of the procedures themselves.
        if (request.tooManyParameters) raise(errors::tooManyParameters());
        InProcSink inner(sink);
        switch (which) {
            case Procedure::ExecuteSql: return executeSql(request, inner);
            case Procedure::Prepare: return prepare(request, inner, false);
            case Procedure::PrepExec: return prepare(request, inner, true);
            case Procedure::Execute: return executePrepared(request, inner);
            case Procedure::Unprepare: return unprepare(request, inner);
            // This path gets the caller's sink, not the wrapper, so the DONE kinds that running
            // the call produces go out unchanged.
            case Procedure::NewDoc: return callNewDocByRpc(request, sink);
            case Procedure::Unknown: break;
        }
        // Reached only for Unknown, since each of the other cases returns.
        raise(errors::procedureNotFound(request.procName, 1));
    } catch (const SqlError& e) {
        // The procedure did not start: its own error and the DONEPROC that ends it.
        for (const auto& m : e.messages) sink.message(m);
        // back() on an empty vector is undefined, hence the test; with several messages the last
        // one's number is kept.
        if (!e.messages.empty()) lastError_ = e.messages.back().number;
        done(sink, DoneKind::DoneProc, done_status::kError, done_command::kExecute);
    }
}

void Session::callNewDocByRpc(const RpcRequest& request, ReplySink& sink) {
    ExecStatement call;
    call.procedure = splitName(request.procName);
    for (const auto& p : request.parameters) {
        if (p.output)
            raise(errors::make(8162, 16,
                               "The formal parameter \"" + p.name +
                                   "\" was not declared as an OUTPUT parameter, but the actual parameter passed in "
                                   "requested output.",
                               0, kNewDocName));
        Argument a;
        // The name stays unset for an unnamed parameter, which marks the argument as positional.
        if (!p.name.empty()) a.name = p.name;
        a.value = argumentValue(p, kNewDocName);
        call.arguments.push_back(std::move(a));
    }
    // A cancel left over from earlier work must not stop this call, so the flag is cleared before
    // the call takes its own batch number.
    cancelled_ = false;
    batch_ = ++engine_.batches;
    try {
        run(Statement{std::move(call), 1}, sink);
    } catch (const Cancelled&) {
        // Cancellation ends here and is not passed on. An open transaction is ended only under
        // XACT_ABORT ON; otherwise this handler leaves it as it is.
        if (options_.xactAbort && tranCount_ > 0) endTransaction(false, &sink);
    }
}

// Parameter 0 is the statement, 1 the declarations, and the values start at 2. The Prepared is
// local and never enters prepared_, so no handle comes of it.
void Session::executeSql(const RpcRequest& request, ReplySink& sink) {
    const auto& ps = request.parameters;
    const std::string* statement = unicodeText(ps.empty() ? nullptr : &ps[0], "@statement", "sp_executesql", true);
    const std::string* declarations = unicodeText(ps.size() > 1 ? &ps[1] : nullptr, "@params", "sp_executesql", false);
    Prepared prepared;
    prepared.statement = *statement;
    if (declarations) {
        prepared.declarations = *declarations;
        // Without declarations the list stays empty, and a value sent anyway is refused by
        // runPrepared.
        prepared.parameters = parseDeclarations(*declarations);
    }
    runPrepared(prepared, request, 2, "sp_executesql", sink);
    // Reached only when the run did not throw. After a SqlError, executeRpc writes the closing
    // DONEPROC instead.
    endRpc(request, sink);
}

std::int32_t Session::prepareText(const RpcParameter* declarations, const RpcParameter* statement,
                                  const char* procedure) {
    // The statement is checked before the declarations, so when both are bad the client hears
    // about the statement.
    const std::string* text = unicodeText(statement, "@stmt", procedure, true);
    const std::string* declared = unicodeText(declarations, "@params", procedure, false);
    Prepared prepared;
    prepared.statement = *text;
    if (declared) {
        prepared.declarations = *declared;
        prepared.parameters = parseDeclarations(*declared);
    }
    // SQL Server compiles at prepare time: a statement that does not parse gets no handle.
    std::vector<std::string> names;
    for (const auto& p : prepared.parameters) names.push_back(p.name);
    // The parse result is dropped; only a throw matters here. The declared names are passed along
    // with the text, which is tokenized under the session's current QUOTED_IDENTIFIER.
    parseBatch(tokenize(prepared.statement, options_.quotedIdentifier), names);
    // Taken after the parse, so a rejected statement uses up no number. The counter only moves
    // forward here, so an unprepared handle is not given out again.
    const std::int32_t handle = ++lastHandle_;
    prepared_[handle] = std::move(prepared);
    return handle;
}

void Session::prepare(const RpcRequest& request, ReplySink& sink, bool execute) {
    const auto& ps = request.parameters;
    const char* procedure = execute ? "sp_prepexec" : "sp_prepare";
    // The new handle travels back in parameter 0, so that one must be an OUTPUT integer; the value
    // sent in it is ignored.
    if (ps.empty() || !ps[0].output || ps[0].type.kind != RpcTypeKind::Integer)
        raise(errors::make(214, 16, "Procedure expects parameter '@handle' of type 'int' passed as OUTPUT.", 0,
                           procedure, 2));
    // Declarations come before the statement here, the reverse of sp_executesql.
    const std::int32_t handle =
        prepareText(ps.size() > 1 ? &ps[1] : nullptr, ps.size() > 2 ? &ps[2] : nullptr, procedure);
    // Parameters 0 to 2 are the handle, declarations and statement, so the values start at 3.
    if (execute) runPrepared(prepared_.at(handle), request, 3, procedure, sink);
    endRpc(request, sink, handle);
}

void Session::executePrepared(const RpcRequest& request, ReplySink& sink) {
    const auto& ps = request.parameters;
    const std::int32_t handle = handleValue(ps.empty() ? nullptr : &ps[0], "sp_execute");
    const auto found = prepared_.find(handle);
    if (found == prepared_.end()) raise(errors::preparedStatementNotFound(std::to_string(handle), "sp_execute"));
    const Prepared prepared = found->second;  // a statement in it may not unprepare it under us, but be safe
    // Only the handle precedes the values, so they start at 1.
    runPrepared(prepared, request, 1, "sp_execute", sink);
    endRpc(request, sink);
}

void Session::unprepare(const RpcRequest& request, ReplySink& sink) {
    const auto& ps = request.parameters;
    const std::int32_t handle = handleValue(ps.empty() ? nullptr : &ps[0], "sp_unprepare");
    // erase returns 0 for a handle that is not there, so unpreparing the same one twice raises the
    // second time.
    if (prepared_.erase(handle) == 0) raise(errors::preparedStatementNotFound(std::to_string(handle), "sp_unprepare"));
    endRpc(request, sink);
}

void Session::runPrepared(const Prepared& prepared, const RpcRequest& request, std::size_t firstValue,
                          const char* procedure, ReplySink& sink) {
    const auto& ps = request.parameters;
    const auto& declared = prepared.parameters;
    // values[k] is the RPC parameter for declared[k], or null while none is given. With @a, @b, @c
    // declared, the values 1, @c=3, @b=2 fill slot 0 by position, then slots 2 and 1 by name.
    std::vector<const RpcParameter*> values(declared.size(), nullptr);
    std::size_t positional = 0;
    bool named = false;
    for (std::size_t i = firstValue; i < ps.size(); ++i) {
        const RpcParameter& p = ps[i];
        if (p.name.empty()) {
            // Once one value is named, the rest must be too. The position reported counts from 1
            // over the whole RPC: with sp_executesql, an unnamed value at index 4 is reported as
            // 5.
            if (named) raise(errors::mustPassByName(i + 1, 0, procedure));
            if (positional >= declared.size())
                raise(errors::make(
                    8144, 16, std::string("Procedure or function ") + procedure + " has too many arguments specified.",
                    0, procedure));
            values[positional++] = &p;
            continue;
        }
        named = true;
        const auto k = static_cast<std::size_t>(
            std::find_if(declared.begin(), declared.end(),
                         [&](const DeclaredParameter& d) { return asciiEqualNoCase(d.name, p.name); }) -
            declared.begin());
        if (k == declared.size())
            raise(
                errors::make(8145, 16, p.name + " is not a parameter for procedure " + procedure + ".", 0, procedure));
        // Also catches a name whose slot was already filled by position.
        if (values[k])
            raise(errors::make(8143, 16, "Parameter '" + p.name + "' was supplied multiple times.", 0, procedure));
        values[k] = &p;
    }
    std::vector<BoundVariable> bound;
    for (std::size_t k = 0; k < declared.size(); ++k) {
        // Asking for the default counts as not supplied. An explicit NULL passes this test and
        // goes to bindParameter.
        if (!values[k] || values[k]->useDefault)
            raise(errors::make(8178, 16,
                               "The parameterized query '(" + prepared.declarations + ")" + prepared.statement +
                                   "' expects the parameter '" + declared[k].name + "', which was not supplied.",
                               1, {}, 1));
        bound.push_back({declared[k].name, bindParameter(*values[k], declared[k].type, procedure)});
    }
    runText(prepared.statement, sink, bound);
}

void Session::endRpc(const RpcRequest& request, ReplySink& sink, const std::optional<std::int32_t>& handle) {
    // The order of the reply is fixed: return status, then OUTPUT values, then the DONEPROC that
    // ends the procedure.
    sink.returnStatus(0);
    // OUTPUT parameters come back as they went in: the statements cannot assign them.
    for (std::size_t i = 0; i < request.parameters.size(); ++i) {
        const RpcParameter& p = request.parameters[i];
        if (!p.output) continue;
        // The ordinal is the index among all the request's parameters, not among the OUTPUT ones:
        // if only the first and fourth are OUTPUT, they go back as 0 and 3.
        ReturnValue v{static_cast<std::uint16_t>(i), p.name, p.type, p.value};
        // prepare alone passes a handle, and it replaces whatever the client sent in parameter 0.
        if (handle && i == 0) v.value = std::int64_t{*handle};
        if (v.type.kind == RpcTypeKind::Other) continue;
        sink.returnValue(v);
    }
    done(sink, DoneKind::DoneProc, 0, done_command::kExecute);
}

}  // namespace sim
