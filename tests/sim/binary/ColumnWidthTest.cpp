// --column-width and --parameter-width: values too long for the store's columns fail as SQL
// Server fails them, and those too long for the procedure's parameters are cut without a word.
#include <gtest/gtest.h>

#include "SimProcess.h"
#include "TdsTestClient.h"
#include "TempFolder.h"

namespace simtest {
namespace {

// The TDS token type of an ERROR message; asking a reply for all tokens of this type gives the
// errors the client was sent.
constexpr std::uint8_t kError = 0xAA;

// Message and phone go between the quotes unescaped, so neither may contain a single quote. The
// closing ";\r" lets calls be joined into one batch.
std::string newDoc(const std::string& message, const std::string& phone = "1") {
    return "exec cliente_NewDoc 12,7,0,'N','N','" + message + "','" + phone + "','L',8,'','L','N';\r";
}

class ColumnWidth : public ::testing::Test {
protected:
    std::filesystem::path store() const { return folder.path() / "store.sqlite"; }
    testing_support::TempFolder folder;
};

TEST_F(ColumnWidth, ValuesLongerThanTheirColumnFailWith2628AndAreNotStored) {
    // TELEFONE is given in capitals while the expected error names 'telefone': the option has to
    // match parameter names without regard to case.
    SimProcess sim({"--store", store().string(), "--login", "sa:Secr3t", "--database", "msgstore", "--column-width",
                    "mensagem=5", "--column-width", "TELEFONE=3"},
                   folder.path() / "simulator.log");
    tdstest::TdsTestClient c(sim.port());
    ASSERT_TRUE(c.logIn());
    // Widths count characters, not bytes: "\xe7\xe3o12" is 5 bytes in Windows-1252 but 7 in UTF-8,
    // and still fits a width of 5. The truncated value is what would have fitted, so "seis c" is
    // reported as 'seis ' with its trailing space, and "1234" against width 3 as '123'.
    const struct {
        std::string sql;
        std::string error;  // empty: stored
    } cases[] = {
        {newDoc("cinco"), ""},
        {newDoc("\xe7\xe3o12"), ""},  // five characters in Windows-1252, more bytes in UTF-8
        {newDoc("seis c"),
         "String or binary data would be truncated in table 'msgstore.dbo.cliente_doc', column "
         "'mensagem'. Truncated value: 'seis '."},
        {newDoc("ok", "1234"),
         "String or binary data would be truncated in table 'msgstore.dbo.cliente_doc', column "
         "'telefone'. Truncated value: '123'."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql);
        c.send(0x01, tdstest::sqlBatchPayload(k.sql));
        auto reply = c.readReply();
        ASSERT_TRUE(reply);
        const auto errors = reply->all(kError);
        if (k.error.empty()) {
            EXPECT_TRUE(errors.empty());
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].number, 2628);
        EXPECT_EQ(errors[0].severity, 16);
        EXPECT_EQ(errors[0].text, k.error);
    }
    EXPECT_EQ(sim.stop(), 0);
    const auto rows = dumpStore(store());
    // Two of the four cases fit, so two rows; the refused calls leave nothing behind. Field 8 of a
    // dumped row is the message.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][8], "cinco");
}

// A parameter declared narrower than the column cuts first: the cut value fits and is stored.
TEST_F(ColumnWidth, ValuesLongerThanTheirParameterAreCutWithoutAnError) {
    SimProcess sim({"--store", store().string(), "--login", "sa:Secr3t", "--database", "msgstore", "--parameter-width",
                    "mensagem=5", "--column-width", "mensagem=5", "--parameter-width", "telefone=4"},
                   folder.path() / "simulator.log");
    tdstest::TdsTestClient c(sim.port());
    ASSERT_TRUE(c.logIn());
    const struct {
        std::string message, phone;
        std::string storedMessage, storedPhone;
    } cases[] = {
        {"cinco", "1", "cinco", "1"},
        {"seis c", "1", "seis ", "1"},
        {"\xe7\xe3o12345", "12345678", "\xc3\xa7\xc3\xa3o12", "1234"},  // cut by character, not by byte
        {"", "", "", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.message);
        c.send(0x01, tdstest::sqlBatchPayload(newDoc(k.message, k.phone)));
        auto reply = c.readReply();
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->all(kError).empty());
    }
    EXPECT_EQ(sim.stop(), 0);
    const auto rows = dumpStore(store());
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i][8], cases[i].storedMessage);
        EXPECT_EQ(rows[i][9], cases[i].storedPhone);
    }
}

TEST_F(ColumnWidth, OnlyTextParametersTakeAWidth) {
    for (const char* option : {"--column-width", "--parameter-width"}) {
        for (const char* bad : {"tipo=5", "mensagem", "mensagem=0", "mensagem=x", "nada=3"}) {
            SCOPED_TRACE(std::string(option) + " " + bad);
            const auto r = runSimulator({option, bad});
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_NE(r.err.find(option), std::string::npos) << r.err;
        }
        EXPECT_NE(runSimulator({"--help"}).out.find(std::string(option) + " PARAMETER=CHARACTERS"), std::string::npos);
    }
}

}  // namespace
}  // namespace simtest
