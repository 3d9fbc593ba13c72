/*
 * Checks the in-memory table of phone numbers and messages: rows can be added and read only
 * between open and close, they keep the order in which they were added, and long texts are cut to
 * the field sizes.
 */
#include <gtest/gtest.h>

#include <string>

#include "dispatch/MessageTable.h"

namespace {

using dispatch::MessageTable;

TEST(MessageTable, TextsAreCutToTheirFieldSizes) {
    struct Case {
        std::size_t telefone;
        std::size_t mensagem;
    };
    // Lengths just below, at and just above the limits of 30 and 160 bytes, where an off-by-one
    // error would show.
    const Case cases[] = {{0, 0}, {29, 159}, {30, 160}, {31, 161}, {40, 200}, {1000, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.telefone) + "/" + std::to_string(c.mensagem));
        MessageTable dados;
        dados.open();
        std::string telefone, mensagem;
        // Neighbouring characters differ, so keeping the last 30 of 31 digits instead of the first
        // 30 would be noticed.
        for (std::size_t i = 0; i < c.telefone; ++i) telefone += static_cast<char>('0' + i % 10);
        for (std::size_t i = 0; i < c.mensagem; ++i) mensagem += static_cast<char>('a' + i % 26);
        dados.append(telefone, mensagem);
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
    EXPECT_THROW(dados.append("1", "a"), dispatch::TableError);
    EXPECT_THROW(dados.row(0), dispatch::TableError);
    dados.open();
    for (int i = 0; i < 5; ++i) dados.append(std::to_string(i), "m" + std::to_string(i));
    ASSERT_EQ(dados.rowCount(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(dados.row(static_cast<std::size_t>(i)).telefone, std::to_string(i));
    EXPECT_THROW(dados.row(5), dispatch::TableError);
    dados.close();
    EXPECT_EQ(dados.rowCount(), 0u);
    // Caught by hand because the message is checked too; ADD_FAILURE covers the case where nothing
    // is thrown.
    try {
        dados.row(0);
        ADD_FAILURE() << "no error on a closed table";
    } catch (const dispatch::TableError& e) {
        EXPECT_EQ(std::string(e.what()), "dados: Cannot perform this operation on a closed dataset");
    }
    // Opening again starts with an empty table; the earlier rows do not return.
    dados.open();
    EXPECT_EQ(dados.rowCount(), 0u);
}

}  // namespace
