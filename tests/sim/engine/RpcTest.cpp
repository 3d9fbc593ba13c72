// RPCs against the engine: sp_executesql with bound parameters, prepared handles, and
// cliente_NewDoc called by name, with SQL Server's errors where a call cannot run.
#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace sim::test {
namespace {

// Builds a bound text value. An empty name makes the parameter positional; a name such as @m binds
// it by name.
RpcParameter nvarchar(const std::string& value, const std::string& name = {}) {
    RpcParameter p;
    p.name = name;
    p.type = {RpcTypeKind::NVarChar, 8000, false, "nvarchar"};
    p.value = value;
    return p;
}

// Takes value and name from nvarchar() and replaces just the type. The difference matters to the
// engine: sp_executesql refuses a statement sent as varchar with error 214.
RpcParameter varchar(const std::string& value, const std::string& name = {}) {
    RpcParameter p = nvarchar(value, name);
    p.type = {RpcTypeKind::VarChar, 8000, false, "varchar"};
    return p;
}

// Passing nullopt leaves the value unset, as the tests do for the OUTPUT handle that sp_prepare
// and sp_prepexec fill in.
RpcParameter integer(std::optional<std::int64_t> value, const std::string& name = {}, bool output = false) {
    RpcParameter p;
    p.name = name;
    p.output = output;
    p.type = {RpcTypeKind::Integer, 4, false, "int"};
    if (value) p.value = *value;
    return p;
}

RpcRequest byId(std::uint16_t id, std::vector<RpcParameter> parameters) {
    // The position in the array is the procedure id, so the ten empty entries put sp_executesql at
    // 10 and sp_unprepare at 15. Adding or removing an entry would shift the names behind it.
    const char* names[] = {"",
                           "",
                           "",
                           "",
                           "",
                           "",
                           "",
                           "",
                           "",
                           "",
                           "sp_executesql",
                           "sp_prepare",
                           "sp_execute",
                           "sp_prepexec",
                           "sp_prepexecrpc",
                           "sp_unprepare"};
    // The array has 16 entries, and the check keeps larger ids from reading past its end. An id
    // below 10, such as the 2 used for a cursor procedure, gets an empty name.
    return {id, id < 16 ? names[id] : "#", std::move(parameters)};
}

// Id 0 marks a call that is resolved by its name.
RpcRequest byName(const std::string& name, std::vector<RpcParameter> parameters) {
    return {0, name, std::move(parameters)};
}

const std::string kNewDocCall = "exec cliente_NewDoc @P1,@P2,@P3,@P4,@P5,@P6,@P7,@P8,@P9,@P10,@P11,@P12";
// Names and count must match the @P1 to @P12 in kNewDocCall. The declared types differ on purpose
// from what newDocValues() sends: @P9 is bigint while the value comes as int, and @P6 is
// nvarchar(max).
const std::string kNewDocDeclarations =
    "@P1 int,@P2 int,@P3 int,@P4 nvarchar(4000),@P5 nvarchar(4000),@P6 nvarchar(max),"
    "@P7 varchar(30),@P8 nvarchar(4000),@P9 bigint,@P10 nvarchar(4000),@P11 nvarchar(4000),@P12 nvarchar(4000)";

// Twelve unnamed values in the order of the procedure's parameters, so they serve both a direct
// call by name and sp_executesql. Tests that need a bad call change a single entry of this list.
std::vector<RpcParameter> newDocValues(const std::string& message, const std::string& phone = "123") {
    return {integer(12),
            integer(7),
            integer(0),
            nvarchar("N"),
            nvarchar("N"),
            nvarchar(message),
            varchar(phone),
            nvarchar("API LAYOUT ARQUIVO 2"),
            integer(8),
            nvarchar(""),
            nvarchar("API LAYOUT 2 : L"),
            nvarchar("N")};
}

std::vector<RpcParameter> executeSql(const std::string& statement, const std::string& declarations,
                                     std::vector<RpcParameter> values) {
    // sp_executesql expects the statement first, the declarations second and the values after
    // them. The prepare procedures use another order, so this helper does not fit them.
    std::vector<RpcParameter> ps = {nvarchar(statement), nvarchar(declarations)};
    ps.insert(ps.end(), values.begin(), values.end());
    return ps;
}

// Adds RPC calls to the engine fixture, together with one API user whose password contains a
// quote, so that a value pasted into SQL text instead of bound would break the query.
class Rpc : public EngineFixture {
protected:
    Rpc() { store.addApiUser({"11999990000", "segr'edo", "A", "N", 7, 12, "Usu\xc3\xa1rio Teste"}); }

    RecordingSink call(const RpcRequest& request, SqlSession* on = nullptr) {
        // The session is opened on first use and then kept, because prepared handles must outlive
        // a single call. Passing another session in on sends the request there, yet the default
        // one is still opened. Each call gets a fresh sink, so a reply holds the events of one
        // request.
        if (!session) session = open();
        RecordingSink sink;
        (on ? on : session.get())->executeRpc(request, sink);
        return sink;
    }

    // Every RPC's reply ends in DONEPROC; returns its status.
    static std::uint16_t finalStatus(const RecordingSink& sink) {
        const auto dones = sink.all<DoneInfo>();
        EXPECT_FALSE(dones.empty());
        // EXPECT_FALSE does not leave the function, and ASSERT cannot be used where a value is
        // returned, so this return keeps back() from running on an empty list.
        if (dones.empty()) return 0xFFFF;
        EXPECT_EQ(dones.back().kind, DoneKind::DoneProc);
        // Checks the last event overall, not just the last DONE: nothing may follow the DONEPROC.
        EXPECT_EQ(sink.events.back().kind, ReplyEvent::Kind::Done);
        return dones.back().status;
    }
};

TEST_F(Rpc, ApiUserQueryComparesBoundValuesNeverSql) {
    // The parameters have different declared types, varchar(1) for @P3 and nvarchar for the
    // others, so the comparison with the columns must work for both.
    const std::string query =
        "select codigo, codigo_cliente, nome from vexa_usuario where celular = @P1 and senha_api = @P2 "
        "and mestre = @P3 and bloqueado = @P4";
    const std::string declarations = "@P1 nvarchar(4000),@P2 nvarchar(4000),@P3 varchar(1),@P4 nvarchar(1)";
    // The two texts shaped like SQL must find no row, since they are compared as whole values.
    // SEGR'EDO finds the user because the comparison ignores letter case.
    struct Case {
        std::string password;
        std::size_t rows;
    } cases[] = {{"segr'edo", 1}, {"segr'edo' or '1'='1", 0}, {"' or 1=1 --", 0}, {"SEGR'EDO", 1}};
    for (const auto& c : cases) {
        auto r = call(byId(proc_id::kExecuteSql,
                           executeSql(query, declarations,
                                      {nvarchar("11999990000"), nvarchar(c.password), varchar("A"), nvarchar("N")})));
        EXPECT_TRUE(r.errors().empty()) << c.password;
        // Asserted because the next check reads row 0.
        ASSERT_EQ(r.rows().size(), c.rows) << c.password;
        if (c.rows) {
            EXPECT_EQ(r.rows()[0], (std::vector<Value>{std::int64_t{7}, std::int64_t{12}, "Usu\xc3\xa1rio Teste"}));
        }
        // the statement's DONE inside the procedure, then the procedure's status and its end
        const auto dones = r.all<DoneInfo>();
        // The SELECT ends in a DONEINPROC carrying its row count, 0 included, and the procedure
        // adds its DONEPROC, whose status of 0 has neither an error nor a count bit.
        ASSERT_EQ(dones.size(), 2u);
        EXPECT_EQ(dones[0].kind, DoneKind::DoneInProc);
        EXPECT_EQ(dones[0].rowCount, c.rows);
        ASSERT_EQ(r.all<ReturnStatusEvent>().size(), 1u);
        EXPECT_EQ(r.all<ReturnStatusEvent>()[0].status, 0);
        EXPECT_EQ(finalStatus(r), 0);
    }
}

// Parameters reach every place a value may stand: inside IF's branches, LEN's argument and
// each part of UNION ALL.
TEST_F(Rpc, ParametersAreBoundInsideIfLenAndUnionAll) {
    // No transaction is open, so the IF takes its first branch. The two parts use the parameters
    // in swapped roles: first the length of dois, 4, with the text 3, then the length of 3, which
    // is 1, with dois. Mixing up the two would change both rows.
    const std::string statement =
        "IF @@TRANCOUNT = 0 BEGIN select len(@P1), @P2 union all select len(@P2), @P1 END ELSE select 0";
    auto r = call(byId(proc_id::kExecuteSql,
                       executeSql(statement, "@P1 nvarchar(10),@P2 nvarchar(10)", {nvarchar("dois"), nvarchar("3")})));
    EXPECT_TRUE(r.errors().empty());
    EXPECT_EQ(r.rows(), (std::vector<std::vector<Value>>{{std::int64_t{4}, std::string("3")},
                                                         {std::int64_t{1}, std::string("dois")}}));
}

TEST_F(Rpc, NewDocThroughExecuteSqlStoresEachValueAsSent) {
    // A message with quotes and characters outside ASCII, one shaped like a second call, one that
    // equals a parameter's name, and an empty one. Binding must not look into a value again, so
    // @P1 is stored as those three characters.
    const std::vector<std::string> messages = {"Ol\xc3\xa1 'mundo'; a\xc3\xa7\xc3\xa3o \xe2\x82\xac",
                                               "'); exec cliente_NewDoc 1,1,0 --", "@P1", ""};
    for (const auto& m : messages) {
        auto r = call(byId(proc_id::kExecuteSql, executeSql(kNewDocCall, kNewDocDeclarations, newDocValues(m))));
        EXPECT_TRUE(r.errors().empty()) << m;
        EXPECT_EQ(finalStatus(r), 0);
    }
    // Exactly four messages in order also proves that the text shaped like a call was not
    // executed; the assert guards calls[0] below.
    ASSERT_EQ(storedMessages(), messages);
    const auto calls = store.calls();
    EXPECT_EQ(calls[0].customerCode, 12);
    EXPECT_EQ(calls[0].userCode, 7);
    EXPECT_EQ(calls[0].sendAt, "0");
    EXPECT_EQ(calls[0].phone, "123");
    EXPECT_EQ(calls[0].arg9, 8);
    EXPECT_EQ(calls[0].arg11, "API LAYOUT 2 : L");
}

TEST_F(Rpc, StatementsInsideFollowTheBatchRules) {
    // the middle call fails at binding (8114): that statement ends, the others run
    const std::string statement =
        "exec cliente_NewDoc @P1,7,0,'N','N','a','1','o',8,'','d','N';"
        "exec cliente_NewDoc @P2,7,0,'N','N','b','1','o',8,'','d','N';"
        "exec cliente_NewDoc @P1,7,0,'N','N','c','1','o',8,'','d','N'";
    auto r = call(byId(proc_id::kExecuteSql,
                       executeSql(statement, "@P1 int, @P2 nvarchar(10)", {integer(12), nvarchar("doze")})));
    // Just one error, although three statements ran: doze is no number for the int parameter, and
    // the calls before and after it are stored as a and c.
    EXPECT_EQ(r.errorNumbers(), std::vector<std::int32_t>{8114});
    EXPECT_EQ(storedMessages(), (std::vector<std::string>{"a", "c"}));
    // Called for the checks inside it; the status value itself is not compared here.
    finalStatus(r);
}

TEST_F(Rpc, ParametersReachStatementsInsideTryAndCatch) {
    // The first call stores its message, the second fails because doze does not convert to int,
    // and control moves to CATCH. @P4 is used in the CATCH block alone, so its text in the store
    // proves that binding reaches there too; nunca must not be stored.
    const std::string statement =
        "BEGIN TRY exec cliente_NewDoc @P1,7,0,'N','N',@P2,'1','o',8,'','d','N'; "
        "exec cliente_NewDoc @P3,7,0,'N','N','nunca','1','o',8,'','d','N' END TRY "
        "BEGIN CATCH exec cliente_NewDoc @P1,7,0,'N','N',@P4,'1','o',8,'','d','N' END CATCH";
    auto r = call(byId(proc_id::kExecuteSql,
                       executeSql(statement, "@P1 int, @P2 nvarchar(20), @P3 varchar(9), @P4 nvarchar(20)",
                                  {integer(12), nvarchar("no try"), varchar("doze"), nvarchar("no catch")})));
    EXPECT_TRUE(r.errors().empty());  // the 8114 of the second call went to CATCH
    EXPECT_EQ(storedMessages(), (std::vector<std::string>{"no try", "no catch"}));
    finalStatus(r);
}

TEST_F(Rpc, CallsThatCannotRunFailWithSqlServersErrors) {
    auto sql = [](const std::string& statement, const std::string& declarations, std::vector<RpcParameter> values) {
        return byId(proc_id::kExecuteSql, executeSql(statement, declarations, std::move(values)));
    };
    auto withOutput = newDocValues("x");
    // The type and value stay right, so the OUTPUT flag is the sole cause of the error.
    withOutput[0].output = true;
    auto misnamed = newDocValues("x");
    misnamed[0].name = "@codigo";
    RpcParameter floating;
    floating.type = {RpcTypeKind::Other, 8, false, "float"};
    floating.value = std::string{};
    auto overLimit = byName("cliente_NewDoc", newDocValues("x"));
    // The request carries just the usual twelve parameters; the flag by itself has to bring error
    // 8003.
    overLimit.tooManyParameters = true;
    std::string manyDeclarations = "@P0 int";
    // With @P0 this makes 2101 declarations, one more than the 2100 parameters SQL Server allows.
    for (int i = 1; i <= 2100; ++i) manyDeclarations += ", @P" + std::to_string(i) + " int";
    struct Case {
        const char* what;
        RpcRequest request;
        std::int32_t error;
    };
    // Several rows sit just past a limit: 300 exceeds tinyint's maximum of 255, and nvarchar(4001)
    // is one over the largest size short of max. The pair @P1 and @p1 counts as one name declared
    // twice, because names are compared without regard to case.
    const std::vector<Case> cases = {
        {"a declared parameter without a value", sql(kNewDocCall, kNewDocDeclarations, {integer(12)}), 8178},
        {"a value that does not convert",
         sql(kNewDocCall, kNewDocDeclarations,
             [] {
                 // Eleven values stay valid and just the int parameter gets a word, so 8114 can
                 // come from nowhere else.
                 auto v = newDocValues("x");
                 v[0] = nvarchar("doze");
                 return v;
             }()),
         8114},
        {"a value past the declared type", sql("select @P1", "@P1 tinyint", {integer(300)}), 8114},
        {"an unknown declared type", sql("select @P1", "@P1 inteiro", {integer(1)}), 2715},
        {"a declaration that does not parse", sql("select @P1", "@P1 int @P2 int", {integer(1)}), 102},
        {"a name declared twice", sql("select @P1", "@P1 int, @p1 int", {integer(1), integer(2)}), 134},
        {"a size past the maximum", sql("select @P1", "@P1 nvarchar(4001)", {nvarchar("a")}), 2717},
        {"more values than declared", sql("select @P1", "@P1 int", {integer(1), integer(2)}), 8144},
        {"a value for an undeclared name", sql("select @P1", "@P1 int", {integer(1, "@P2")}), 8145},
        {"a variable the declarations lack", sql("select @P1, @P2", "@P1 int", {integer(1)}), 137},
        {"a statement that is not Unicode", byId(proc_id::kExecuteSql, {varchar("select 1")}), 214},
        {"no statement at all", byId(proc_id::kExecuteSql, {}), 201},
        {"a type the simulator does not take", sql("select @P1", "@P1 int", {floating}), 50000},
        {"an unknown procedure", byName("sp_who", {}), 2812},
        {"a cursor procedure by id", byId(2, {}), 2812},
        {"an unknown handle", byId(proc_id::kExecute, {integer(99)}), 8179},
        {"unpreparing an unknown handle", byId(proc_id::kUnprepare, {integer(99)}), 8179},
        {"OUTPUT on cliente_NewDoc", byName("cliente_NewDoc", withOutput), 8162},
        {"a name cliente_NewDoc does not have", byName("cliente_NewDoc", misnamed), 8145},
        {"too few for cliente_NewDoc", byName("cliente_NewDoc", {integer(12)}), 201},
        {"more parameters than SQL Server takes", overLimit, 8003},
        {"more declarations than SQL Server takes", sql("select @P1", manyDeclarations, {integer(1)}), 8003},
    };
    // The rows share one session, so each refused request must also leave it able to answer the
    // next.
    for (const auto& c : cases) {
        auto r = call(c.request);
        ASSERT_FALSE(r.errors().empty()) << c.what;
        // The first error is the one compared; a reply may carry more after it.
        EXPECT_EQ(r.errors()[0].number, c.error) << c.what;
        // A refused call must still close with DONEPROC, as the client waits for the end of the
        // reply.
        finalStatus(r);
    }
    // Several rows aim at cliente_NewDoc, and none of them may have reached the store.
    EXPECT_TRUE(store.calls().empty());
}

TEST_F(Rpc, PreparedHandlesLiveInTheirSessionUntilUnprepared) {
    const std::string statement = "exec cliente_NewDoc 12,7,0,'N','N',@m,'1','o',8,'','d','N'";
    // sp_prepexec takes the handle as OUTPUT, then the declarations, then the statement, and last
    // the values. Unlike in sp_executesql, the declarations come before the statement. It prepares
    // and runs in one step, so um is already stored here.
    auto prepared = call(byId(proc_id::kPrepExec, {integer(std::nullopt, "", true), nvarchar("@m nvarchar(160)"),
                                                   nvarchar(statement), nvarchar("um")}));
    EXPECT_TRUE(prepared.errors().empty());
    const auto values = prepared.all<ReturnValue>();
    ASSERT_EQ(values.size(), 1u);
    // The ordinal is the position of the OUTPUT parameter in the request, here the first one.
    EXPECT_EQ(values[0].ordinal, 0);
    // Asserted first because std::get throws when the variant holds another type.
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(values[0].value));
    const std::int64_t handle = std::get<std::int64_t>(values[0].value);
    EXPECT_EQ(finalStatus(prepared), 0);

    // The same handle runs twice, once with its value bound by position and once by the name @m.
    EXPECT_TRUE(call(byId(proc_id::kExecute, {integer(handle), nvarchar("dois")})).errors().empty());
    EXPECT_TRUE(call(byId(proc_id::kExecute, {integer(handle), nvarchar("tr\xc3\xaas", "@m")})).errors().empty());
    // A handle belongs to the session that prepared it: the second session answers 8179 although
    // the number is valid in the first.
    auto other = open(52);
    EXPECT_EQ(call(byId(proc_id::kExecute, {integer(handle), nvarchar("x")}), other.get()).errorNumbers(),
              std::vector<std::int32_t>{8179});

    // sp_prepare returns a handle without running the statement, so the stored messages stay at
    // three. Preparing the same statement text again still gives a handle of its own.
    auto onlyPrepared = call(
        byId(proc_id::kPrepare, {integer(std::nullopt, "@h", true), nvarchar("@m nvarchar(9)"), nvarchar(statement)}));
    ASSERT_EQ(onlyPrepared.all<ReturnValue>().size(), 1u);
    EXPECT_NE(std::get<std::int64_t>(onlyPrepared.all<ReturnValue>()[0].value), handle);
    EXPECT_EQ(storedMessages(), (std::vector<std::string>{"um", "dois", "tr\xc3\xaas"}));

    // After sp_unprepare the number is unknown again and gets the same 8179 as one that was never
    // issued.
    EXPECT_TRUE(call(byId(proc_id::kUnprepare, {integer(handle)})).errors().empty());
    EXPECT_EQ(call(byId(proc_id::kExecute, {integer(handle), nvarchar("x")})).errorNumbers(),
              std::vector<std::int32_t>{8179});
    // a statement that does not compile gets no handle
    auto broken = call(byId(proc_id::kPrepare, {integer(std::nullopt, "", true), nvarchar(""), nvarchar("exec ,")}));
    EXPECT_EQ(broken.errorNumbers(), std::vector<std::int32_t>{102});
    // With no handle returned, the client cannot execute the broken statement later.
    EXPECT_TRUE(broken.all<ReturnValue>().empty());
    EXPECT_EQ(storedMessages().size(), 3u);
}

TEST_F(Rpc, NewDocByNameTakesPositionalOrNamedParameters) {
    auto named = newDocValues("nomeado");
    const char* names[] = {"@codigo_cliente", "@codigo_usuario", "@data_envio", "@opcao1",
                           "@opcao2",         "@mensagem",       "@telefone",   "@origem",
                           "@tipo",           "@referencia",     "@descricao",  "@opcao3"};
    // The names follow the same order as the values from newDocValues(), so each value gets its
    // right parameter before the swap below.
    for (std::size_t i = 0; i < named.size(); ++i) named[i].name = names[i];
    // Exchanging the first and last entries makes order and names disagree. Bound by position, the
    // N meant for @opcao3 would land in the int @codigo_cliente and fail; bound by name, the call
    // succeeds.
    std::swap(named[0], named[11]);
    const std::vector<std::pair<std::string, std::vector<RpcParameter>>> calls = {
        {"cliente_NewDoc", newDocValues("posicional")},
        {"dbo.cliente_NewDoc", named},
        {"[msgstore].[dbo].[cliente_NewDoc]", newDocValues("a\xc3\xa7\xc3\xa3o", "5511")},
    };
    for (const auto& [name, parameters] : calls) {
        auto r = call(byName(name, parameters));
        EXPECT_TRUE(r.errors().empty()) << name;
        ASSERT_EQ(r.all<ReturnStatusEvent>().size(), 1u);
        EXPECT_EQ(finalStatus(r), 0);
    }
    EXPECT_EQ(storedMessages(), (std::vector<std::string>{"posicional", "nomeado", "a\xc3\xa7\xc3\xa3o"}));
    // Call 1 is the named one: customer code 12 arrived although it was sent in the last place.
    EXPECT_EQ(store.calls()[1].customerCode, 12);
    EXPECT_EQ(store.calls()[2].phone, "5511");
}

}  // namespace
}  // namespace sim::test
