/*
 * Sends cliente_NewDoc calls as SQL batch text through the engine fixture and checks both ends of
 * the path: what reaches the store, and which errors, status and DONE events return to the client.
 * The helpers newDoc() and run() build the statement text and execute it in the fixture's session,
 * so settings made by one run hold for the next until the session is dropped. The store, in
 * contrast, keeps its calls for the whole test, which is why the table-driven tests compare its
 * size before and after a row. A refused call has to leave that size unchanged.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace sim::test {
namespace {

using NewDoc = EngineFixture;

// Two runs make two batches. The first holds two calls joined into one text, so calls 0 and 1
// share a batch number while call 2 gets another; the sequence number keeps rising across the
// batch border.
TEST_F(NewDoc, StoresEveryArgumentWithSessionBatchAndOrder) {
    // The third argument is pasted into the SQL as it stands, so a date text brings its own
    // quotes; left out, the call sends the integer 0.
    run(newDoc("Oi", "123") + newDoc("Tchau", "456", "'2010/12/25 08:00'"));
    run(newDoc("Mais", "789"));
    const auto calls = store.calls();
    // Asserted, not just expected, because the lines below index into the vector.
    ASSERT_EQ(calls.size(), 3u);
    const auto& c = calls[0];
    EXPECT_EQ(c.customerCode, 12);
    EXPECT_EQ(c.userCode, 7);
    // sendAt keeps the argument as text before any conversion. The converted datetime is held
    // apart in sendDate, which the date format test reads.
    EXPECT_EQ(c.sendAt, "0");
    EXPECT_EQ(c.arg4, "N");
    EXPECT_EQ(c.arg5, "N");
    EXPECT_EQ(c.message, "Oi");
    EXPECT_EQ(c.phone, "123");
    EXPECT_EQ(c.arg8, "API LAYOUT ARQUIVO 2");
    EXPECT_EQ(c.arg9, 8);
    EXPECT_EQ(c.arg10, "");
    EXPECT_EQ(c.arg11, "API LAYOUT 2 : L");
    EXPECT_EQ(c.arg12, "N");
    EXPECT_EQ(c.session, 51);
    EXPECT_EQ(calls[1].sendAt, "2010/12/25 08:00");
    EXPECT_LT(calls[0].sequence, calls[1].sequence);
    EXPECT_LT(calls[1].sequence, calls[2].sequence);
    EXPECT_EQ(calls[0].batch, calls[1].batch);
    EXPECT_NE(calls[1].batch, calls[2].batch);
}

// A call by EXEC answers with three events in a fixed order: a DONEINPROC counting the one
// inserted row, the procedure's return status 0, and the closing DONEPROC.
TEST_F(NewDoc, ReplyIsCountReturnStatusAndDoneProc) {
    const auto reply = run(newDoc());
    ASSERT_EQ(reply.events.size(), 3u);
    // The kind is asserted before the matching member is read, since it tells which part of the
    // event carries data.
    ASSERT_EQ(reply.events[0].kind, ReplyEvent::Kind::Done);
    const auto& inProc = reply.events[0].done;
    EXPECT_EQ(inProc.kind, DoneKind::DoneInProc);
    EXPECT_EQ(inProc.status, done_status::kCount);
    EXPECT_EQ(inProc.rowCount, 1u);
    ASSERT_EQ(reply.events[1].kind, ReplyEvent::Kind::ReturnStatus);
    EXPECT_EQ(reply.events[1].returnStatus.status, 0);
    EXPECT_EQ(reply.events[2].done.kind, DoneKind::DoneProc);

    // The SET and the call share one batch, so the option already applies to the call. It removes
    // the DONEINPROC and the count bit from the DONE events, but the return status must still
    // arrive exactly once.
    const auto quiet = run("set nocount on;\r" + newDoc());
    for (const auto& d : quiet.all<DoneInfo>()) {
        EXPECT_NE(d.kind, DoneKind::DoneInProc);
        EXPECT_FALSE(d.status & done_status::kCount);
    }
    EXPECT_EQ(quiet.all<ReturnStatusEvent>().size(), 1u);
}

struct SendAtCase {
    std::string setting;  // the SET before the call; empty: the login's us_english
    // SQL source text, not a plain value: quotes and an N prefix belong to it, and its first
    // character later decides which source type the expected error names.
    std::string argument;
    std::string stored;  // what @data_envio became; empty: refused with 8114
};

// @data_envio converts as EXEC binds a datetime: texts with separators in the session's date
// order, yyyymmdd and ISO 8601 in every order; what does not convert fails with 8114.
TEST_F(NewDoc, SendDateReadsAsTheSessionsDateFormatSays) {
    // An integer counts days from 1900-01-01, so 5 gives 1900-01-06, and -700000 falls before
    // 1753-01-01, the earliest datetime. Under dmy, '2027/02/03' reads as year, day 02, month 03
    // and becomes 2 March, while '2027/01/15' would need a month 15 and is refused. Two-digit
    // years split at 50: 49 becomes 2049 and 50 becomes 1950. An empty text gives the base date,
    // and a time alone is placed on it.
    const std::vector<SendAtCase> cases = {
        {"", "0", "1900-01-01 00:00:00.000"},
        {"", "5", "1900-01-06 00:00:00.000"},
        {"", "'2010/12/25 08:00'", "2010-12-25 08:00:00.000"},
        {"", "'2010-12-25'", "2010-12-25 00:00:00.000"},
        {"", "'2010/12/25 08:00:59'", "2010-12-25 08:00:59.000"},
        {"", "'2010/12/25 8:05:59.5'", "2010-12-25 08:05:59.500"},
        {"", "'2012/02/29 23:59'", "2012-02-29 23:59:00.000"},
        {"", "'1753/01/01 00:00'", "1753-01-01 00:00:00.000"},
        {"", "'12/25/2010 02:30 PM'", "2010-12-25 14:30:00.000"},
        {"", "'2027/02/03'", "2027-02-03 00:00:00.000"},
        {"", "''", "1900-01-01 00:00:00.000"},
        {"", "'08:30'", "1900-01-01 08:30:00.000"},
        {"", "'20270115 08:00'", "2027-01-15 08:00:00.000"},
        {"", "'2027-01-15T08:00:00'", "2027-01-15 08:00:00.000"},
        // Under dmy a four-digit year first is followed by the day.
        {"SET DATEFORMAT dmy", "'2027/02/03'", "2027-03-02 00:00:00.000"},
        {"SET DATEFORMAT dmy", "'2027/01/15 08:00'", ""},
        {"SET DATEFORMAT dmy", "'15/01/2027 08:00'", "2027-01-15 08:00:00.000"},
        {"SET DATEFORMAT dmy", "'20270115 08:00'", "2027-01-15 08:00:00.000"},
        {"SET DATEFORMAT dmy", "'2027-01-15T08:00:00.250'", "2027-01-15 08:00:00.250"},
        {"SET LANGUAGE Brazilian", "'2027/02/03 08:00'", "2027-03-02 08:00:00.000"},
        {"SET LANGUAGE British", "'2027/01/15 08:00'", ""},
        {"SET LANGUAGE Deutsch", "'03.02.2027'", "2027-02-03 00:00:00.000"},
        {"SET LANGUAGE [Portugu\xC3\xAAs (Brasil)]", "'2027/02/03'", "2027-03-02 00:00:00.000"},
        {"SET LANGUAGE Brazilian;SET DATEFORMAT ymd", "'2027/01/15 08:00'", "2027-01-15 08:00:00.000"},
        {"SET DATEFORMAT ydm", "'2027/15/01'", "2027-01-15 00:00:00.000"},
        {"SET DATEFORMAT ymd", "'27/01/15'", "2027-01-15 00:00:00.000"},
        {"SET DATEFORMAT mdy", "'01/15/49'", "2049-01-15 00:00:00.000"},
        {"SET DATEFORMAT mdy", "'01/15/50'", "1950-01-15 00:00:00.000"},
        {"", "'// 14:30'", ""},
        {"", "'25/12/2010 08:00'", ""},
        {"", "'2010/12/25 24:00'", ""},
        {"", "'2010/12/25 08:60'", ""},
        {"", "'2010/12/25 8h'", ""},
        {"", "'2027-01-15T08:00'", ""},  // ISO 8601 names every part
        {"", "'2010.12-25'", ""},
        {"", "'1752/12/31 23:59'", ""},
        {"", "'2027/02/30 08:00'", ""},
        {"", "'2011/02/29 08:00'", ""},
        {"", "'2010/13/01 08:00'", ""},
        {"", "'2010/00/10'", ""},
        {"", "N'2010/12/32'", ""},
        {"", "-700000", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting + " " + c.argument);
        // Dropping the session returns language and date order to the login's defaults. Without
        // it, a row's SET would still rule the rows after it.
        session.reset();
        if (!c.setting.empty()) {
            // If the SET itself failed, the date would be read in the wrong order, so the test
            // stops here instead of judging a misleading result.
            ASSERT_TRUE(run(c.setting).errors().empty());
        }
        // Earlier rows have already added calls to the store, so success and refusal are told by
        // the difference, not by an absolute count.
        const auto before = store.calls().size();
        const auto errors = run(newDoc("m", "p", c.argument)).errors();
        if (!c.stored.empty()) {
            EXPECT_TRUE(errors.empty());
            ASSERT_EQ(store.calls().size(), before + 1);
            EXPECT_EQ(store.calls().back().sendDate, c.stored);
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        // The source type in the message follows from how the argument is written: N'2010/12/32'
        // is nvarchar, '2010/00/10' is varchar, and the unquoted -700000 is int. front() needs a
        // non-empty argument, which holds for the table's rows.
        const std::string from = c.argument.front() == 'N'    ? "nvarchar"
                                 : c.argument.front() == '\'' ? "varchar"
                                                              : "int";
        EXPECT_EQ(errors[0].number, 8114);
        EXPECT_EQ(errors[0].severity, 16);
        EXPECT_EQ(errors[0].text, "Error converting data type " + from + " to datetime.");
        EXPECT_EQ(errors[0].procedure, "cliente_NewDoc");
        // The conversion fails while arguments are bound, so the procedure body must not have
        // stored anything.
        EXPECT_EQ(store.calls().size(), before);
    }
}

// SET LANGUAGE takes the server's languages by name or alias and tells the client.
TEST_F(NewDoc, SetLanguageNamesAKnownLanguage) {
    // The name is given in lower case, yet @@LANGUAGE answers with the server's spelling.
    // @@DATEFIRST becomes 1, Monday, where us_english has 7, which shows that the language brings
    // its week start along.
    const auto reply = run("SET LANGUAGE british;SELECT @@LANGUAGE, @@DATEFIRST");
    ASSERT_EQ(reply.rows().size(), 1u);
    EXPECT_EQ(reply.rows()[0], (std::vector<Value>{Value{std::string("British")}, Value{std::int64_t{1}}}));
    // A refused SET LANGUAGE must leave the session as it was: the last line still reads British
    // from the first run.
    const auto refused = run("SET LANGUAGE Klingon");
    ASSERT_EQ(refused.errors().size(), 1u);
    EXPECT_EQ(refused.errors()[0].number, 2732);
    EXPECT_EQ(run("SELECT @@LANGUAGE").rows()[0][0], Value{std::string("British")});
}

// One argument list, pasted after the procedure name, with the error it should raise. The name
// goes into the failure trace, and text is not looked at when number is 0.
struct ArgumentCase {
    const char* name;
    std::string arguments;
    std::int32_t number;  // 0: accepted
    std::string text;
};

TEST_F(NewDoc, ArgumentsAreCheckedByKind) {
    // Error 201 names the first parameter left without a value: @codigo_cliente when nothing is
    // given, @opcao3 when DEFAULT stands in the last place. The literal 3000000000 exceeds the int
    // maximum 2147483647 and so counts as numeric, which the message repeats. NULL passes the
    // binding and fails at the insert with 515, still reported under the procedure's name.
    const std::vector<ArgumentCase> cases = {
        {"text customer code", "'abc',7,0,'N','N','m','p','L',8,'','L','N'", 8114,
         "Error converting data type varchar to int."},
        {"unicode text type", "12,N'x',0,'N','N','m','p','L',8,'','L','N'", 8114,
         "Error converting data type nvarchar to int."},
        {"text argument nine", "12,7,0,'N','N','m','p','L','oito','','L','N'", 8114,
         "Error converting data type varchar to int."},
        {"integer beyond int", "12,7,0,'N','N','m','p','L',3000000000,'','L','N'", 8114,
         "Error converting data type numeric to int."},
        {"numeric text with blanks", "' 12 ',7,0,'N','N','m','p','L','8','','L','N'", 0, ""},
        {"thirteen arguments", "12,7,0,'N','N','m','p','L',8,'','L','N','x'", 8144,
         "Procedure or function cliente_NewDoc has too many arguments specified."},
        {"eleven arguments", "12,7,0,'N','N','m','p','L',8,''", 201,
         "Procedure or function 'cliente_NewDoc' expects parameter '@descricao', which was not supplied."},
        {"no arguments", "", 201,
         "Procedure or function 'cliente_NewDoc' expects parameter '@codigo_cliente', which was not supplied."},
        {"default for a parameter without one", "12,7,0,'N','N','m','p','L',8,'','L',DEFAULT", 201,
         "Procedure or function 'cliente_NewDoc' expects parameter '@opcao3', which was not supplied."},
        {"null", "12,7,0,'N','N',NULL,'p','L',8,'','L','N'", 515,
         "Cannot insert the value NULL into column 'mensagem', table 'msgstore.dbo.cliente_doc'; column does not "
         "allow nulls. INSERT fails."},
        {"named after positional", "12,7,0,'N','N','m','p','L',8,'','L',@opcao3='N'", 0, ""},
        {"unknown name", "12,7,0,'N','N','m','p','L',8,'','L',@nada='N'", 8145,
         "@nada is not a parameter for procedure cliente_NewDoc."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = store.calls().size();
        const auto reply = run("exec cliente_NewDoc " + c.arguments);
        const auto errors = reply.errors();
        if (c.number == 0) {
            // The streamed at(0) is evaluated just when the expectation fails, and then the list
            // has at least one error, so it cannot throw on success.
            EXPECT_TRUE(errors.empty()) << errors.at(0).text;
            EXPECT_EQ(store.calls().size(), before + 1);
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].number, c.number);
        EXPECT_EQ(errors[0].text, c.text);
        EXPECT_EQ(errors[0].procedure, "cliente_NewDoc");
        EXPECT_EQ(store.calls().size(), before);
        // Masking leaves other status bits free; what counts is that the last DONE tells the
        // client about the error.
        EXPECT_EQ(reply.all<DoneInfo>().back().status & done_status::kError, done_status::kError);
    }
}

// A number bound to a text parameter is stored as the number's text: the minus of -5 stays, the
// plus of +3 is dropped.
TEST_F(NewDoc, NumbersGivenForTextsBecomeTheirText) {
    run("exec cliente_NewDoc 12,7,0,'N','N',42,-5,'L',8,'','L',+3");
    const auto calls = store.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].message, "42");
    EXPECT_EQ(calls[0].phone, "-5");
    EXPECT_EQ(calls[0].arg12, "3");
}

TEST_F(NewDoc, TextsKeepQuotesAndSemicolons) {
    // The doubled quote is SQL escaping and is stored as one quote. The semicolon inside the
    // literal must not end the statement, or the call would break in two.
    run(newDoc("it''s; ok", "55 11"));
    ASSERT_EQ(store.calls().size(), 1u);
    EXPECT_EQ(store.calls()[0].message, "it's; ok");
    EXPECT_EQ(store.calls()[0].phone, "55 11");
}

TEST_F(NewDoc, NonUnicodeLiteralsPassThroughWindows1252) {
    // "ação €" fits the code page; the Polish l with stroke and the CJK character do not.
    run(newDoc("ação €") + newDoc("łódź 中") + "exec cliente_NewDoc 12,7,0,'N','N',N'łódź 中','1','L',8,'','L','N'");
    // In the second message ó and d exist in Windows-1252 and survive, while ł, ź and 中 each
    // become a question mark. The third call is written out with an N prefix, which keeps the same
    // text whole.
    EXPECT_EQ(storedMessages(), (std::vector<std::string>{"ação €", "?ód? ?", "łódź 中"}));
}

TEST_F(NewDoc, ProcedureNameFollowsTheCollation) {
    // The flag says whether the name should resolve. Brackets, a database part, an empty schema
    // between two dots and other letter case are accepted; a longer name, the sys schema and an
    // unknown database are not.
    const std::vector<std::pair<std::string, bool>> names = {
        {"cliente_NewDoc", true},           {"dbo.cliente_NewDoc", true},
        {"[dbo].[cliente_NewDoc]", true},   {"msgstore.dbo.cliente_NewDoc", true},
        {"msgstore..cliente_NewDoc", true}, {"CLIENTE_NEWDOC", true},
        {"cliente_NewDocs", false},         {"sys.cliente_NewDoc", false},
        {"nodb.dbo.cliente_NewDoc", false},
    };
    for (const auto& [name, found] : names) {
        SCOPED_TRACE(name);
        // The twelve arguments are valid, so an error can come from the name alone.
        const auto errors = run("exec " + name + " 12,7,0,'N','N','m','p','L',8,'','L','N'").errors();
        if (found) {
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].number, 2812);
        }
    }
}

// Passes true to the fixture to run the engine with case-sensitive names; the tests above use its
// default, under which CLIENTE_NEWDOC resolves.
class CaseSensitiveNewDoc : public EngineFixture {
protected:
    CaseSensitiveNewDoc() : EngineFixture(true) {}
};

TEST_F(CaseSensitiveNewDoc, ProcedureNameMustMatchExactly) {
    const auto errors = run("exec CLIENTE_NEWDOC 12,7,0,'N','N','m','p','L',8,'','L','N'").errors();
    ASSERT_EQ(errors.size(), 1u);
    // The message quotes the name as the client wrote it, not as the procedure is spelled.
    EXPECT_EQ(errors[0].text, "Could not find stored procedure 'CLIENTE_NEWDOC'.");
}

}  // namespace
}  // namespace sim::test
