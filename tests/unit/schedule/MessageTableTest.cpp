/*
 * Exercises a table of phone and message rows that must be opened before use, returns rows by
 * zero-based index in the order they were added, and is emptied by closing. The later tests also
 * pass a bound and, in two cases, a function that supplies the temporary file; rows past the bound
 * go to that file and must read back unchanged. Expected texts there are computed again from the
 * row index by rowTexts, so nothing has to be stored for the comparison.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "dispatch/MessageTable.h"

namespace {

using dispatch::MessageRow;
using dispatch::MessageTable;

TEST(MessageTable, TextsAreCutToTheirFieldSizes) {
    struct Case {
        std::size_t telefone;
        std::size_t mensagem;
    };
    // Lengths just below, at and just above the limits of 30 and 160, then far beyond them.
    const Case cases[] = {{0, 0}, {29, 159}, {30, 160}, {31, 161}, {40, 200}, {1000, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.telefone) + "/" + std::to_string(c.mensagem));
        MessageTable dados;
        dados.open();
        std::string telefone, mensagem;
        // Cycling characters show which end was cut: of 31 digits, keeping the last 30 would start
        // with '1' instead of '0'.
        for (std::size_t i = 0; i < c.telefone; ++i) telefone += static_cast<char>('0' + i % 10);
        for (std::size_t i = 0; i < c.mensagem; ++i) mensagem += static_cast<char>('a' + i % 26);
        dados.append(telefone, mensagem);
        // substr returns a shorter text whole, so one expectation covers cut and uncut rows.
        EXPECT_EQ(dados.row(0).telefone, telefone.substr(0, 30));
        EXPECT_EQ(dados.row(0).mensagem, mensagem.substr(0, 160));
    }
}

TEST(MessageTable, CutCountsBytesOfTheCodePage) {
    MessageTable dados;
    dados.open();
    const std::string accented(200, '\xE9');  // é in Windows-1252
    dados.append("", accented);
    EXPECT_EQ(dados.row(0).mensagem, std::string(160, '\xE9'));
}

TEST(MessageTable, KeepsFileOrderUntilClosed) {
    MessageTable dados;
    // Before open, both adding and reading are errors, not silent no-ops.
    EXPECT_THROW(dados.append("1", "a"), dispatch::TableError);
    EXPECT_THROW(dados.row(0), dispatch::TableError);
    dados.open();
    for (int i = 0; i < 5; ++i) dados.append(std::to_string(i), "m" + std::to_string(i));
    ASSERT_EQ(dados.rowCount(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(dados.row(static_cast<std::size_t>(i)).telefone, std::to_string(i));
    // Five rows have indexes 0 to 4, so 5 is the first one out of range.
    EXPECT_THROW(dados.row(5), dispatch::TableError);
    dados.close();
    EXPECT_EQ(dados.rowCount(), 0u);
    try {
        dados.row(0);
        ADD_FAILURE() << "no error on a closed table";
    } catch (const dispatch::TableError& e) {
        // The message starts with the table's name, which is "dados" even though none was passed
        // to the constructor.
        EXPECT_EQ(std::string(e.what()), "dados: Cannot perform this operation on a closed dataset");
    }
    // Opening again starts from nothing; the earlier rows do not return.
    dados.open();
    EXPECT_EQ(dados.rowCount(), 0u);
}

}  // namespace

namespace {

// Rows of every length a field allows, so rows straddle the file's read window.
std::pair<std::string, std::string> rowTexts(std::size_t i) {
    std::string telefone = "5511" + std::to_string(900000000 + i);
    // The length changes from row to row: row 1 gets 7 letters, row 22 gets 154 and row 23 starts
    // again at 0. The byte added next keeps every message from being empty.
    std::string mensagem(i * 7 % 161, static_cast<char>('a' + i % 26));
    mensagem += "\xE9";  // a byte of the code page beyond ASCII
    return {telefone.substr(0, 30), mensagem.substr(0, 160)};
}

TEST(MessageTable, RowsPastTheBoundComeBackFromTheFileInAnyOrder) {
    constexpr std::size_t kRows = 5000;
    // All in memory, spilled after a few rows, spilled from the first row on.
    for (const std::size_t bound : {std::size_t{1} << 30, std::size_t{1000}, std::size_t{0}}) {
        SCOPED_TRACE("bound " + std::to_string(bound));
        MessageTable dados("dados", bound);
        dados.open();
        for (std::size_t i = 0; i < kRows; ++i) {
            const auto [telefone, mensagem] = rowTexts(i);
            dados.append(telefone, mensagem);
        }
        // The 5000 rows hold less than a megabyte of text, far below the first bound of 2^30, so
        // only the two smaller bounds may spill.
        EXPECT_EQ(dados.spilled(), bound < (std::size_t{1} << 30));
        ASSERT_EQ(dados.rowCount(), kRows);
        // In order, as the send reads them; then backwards and jumping, as nobody does.
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < kRows; ++i) order.push_back(i);
        // The decrement sits in the condition because an unsigned index can never be below 0; the
        // loop visits 4999 down to 0.
        for (std::size_t i = kRows; i-- > 0;) order.push_back(i);
        // The jumps run 0, 2733, 466 and so on, as 97 * 389 = 37733 leaves 2733 modulo 5000.
        for (std::size_t i = 0; i < kRows; i += 97) order.push_back((i * 389) % kRows);
        for (const std::size_t i : order) {
            const auto [telefone, mensagem] = rowTexts(i);
            const MessageRow& row = dados.row(i);
            ASSERT_EQ(row.telefone, telefone) << i;
            ASSERT_EQ(row.mensagem, mensagem) << i;
        }
        // Rows added after reading are read back too.
        dados.append("5511000000000", "depois");
        EXPECT_EQ(dados.row(kRows).mensagem, "depois");
        EXPECT_EQ(dados.row(0).telefone, rowTexts(0).first);
        EXPECT_THROW(dados.row(kRows + 1), dispatch::TableError);
        dados.close();
        // Closing also ends the spilled state, so the reopened table starts as a new one would.
        EXPECT_FALSE(dados.spilled());
        dados.open();
        EXPECT_EQ(dados.rowCount(), 0u);
    }
}

TEST(MessageTable, WithoutATemporaryFileTheRowsStayInMemory) {
    // The bound of 0 asks for a spill from the first row, but the supplier returns null. Having no
    // file must not lose rows or raise an error.
    MessageTable dados("dados", 0, [] { return static_cast<std::FILE*>(nullptr); });
    dados.open();
    for (std::size_t i = 0; i < 300; ++i) dados.append(rowTexts(i).first, rowTexts(i).second);
    EXPECT_FALSE(dados.spilled());
    for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(dados.row(i).mensagem, rowTexts(i).second);
}

TEST(MessageTable, AFileThatCannotTakeARowStopsTheLoad) {
    // A file open for reading only: every write fails, as on a full disk.
    MessageTable dados("dados", 0, [] { return std::fopen("/dev/null", "rb"); });
    dados.open();
    try {
        dados.append("5511999990000", "Ola");
        ADD_FAILURE() << "the row was taken";
    } catch (const dispatch::TableError& error) {
        // rfind with position 0 matches only at the start, so the message may go on after this
        // prefix.
        EXPECT_EQ(std::string(error.what()).rfind("dados: nao foi possivel gravar o arquivo temporario", 0), 0u)
            << error.what();
        // The system's code goes with it, for whoever decides how the send ended.
        EXPECT_EQ(error.code(), std::errc::bad_file_descriptor);
    }
}

}  // namespace
