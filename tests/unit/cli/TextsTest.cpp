#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "TempFolder.h"
#include "cli/CheckReport.h"
#include "cli/JsonText.h"
#include "cli/LogTimestamp.h"

namespace {

TEST(Texts, TimestampsAsTheWindowWritesThem) {
    std::tm t{};
    t.tm_mday = 5;
    // std::tm counts months from 0 and years from 1900, so 2 and 124 mean March 2024.
    t.tm_mon = 2;
    t.tm_year = 124;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    EXPECT_EQ(cli::logTimestamp(t), "05/03/2024 14:07:09");
    t.tm_hour = t.tm_min = t.tm_sec = 0;
    EXPECT_EQ(cli::logTimestamp(t), "05/03/2024");
    t.tm_sec = 1;
    EXPECT_EQ(cli::logTimestamp(t), "05/03/2024 00:00:01");
}

TEST(Texts, JsonStringsEscapeQuotesAndControls) {
    EXPECT_EQ(cli::jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    // The explicit length 3 is needed because the leading NUL would otherwise end the string at
    // once.
    EXPECT_EQ(cli::jsonString(std::string("\0\x1B\t", 3)), "\"\\u0000\\u001b\\t\"");
    EXPECT_EQ(cli::jsonString("Ol\xC3\xA1"), "\"Ol\xC3\xA1\"");
}

// A file's own text can hold terminal escapes; the report never passes them on.
TEST(Texts, TheTextReportShowsControlBytesAsEscapes) {
    testing_support::TempFolder folder;
    const auto file = folder.write("esc.txt", "L\x1B[2J\r\nOl\xE1 $par1$\r\n11987654321;Ana\r\n");
    const auto check = dispatch::checkBatchFile(file);
    const std::string text = cli::checkText(check);
    EXPECT_EQ(text.find('\x1B'), std::string::npos);
    EXPECT_NE(text.find("Leiaute : \"L\\x1B[2J\""), std::string::npos) << text;
    EXPECT_NE(text.find("Modelo : \"Ol\xC3\xA1 $par1$\""), std::string::npos) << "Windows-1252 shown as UTF-8";
    EXPECT_NE(text.find("aviso linha 1: 1 caractere(s) de controle"), std::string::npos) << text;
    EXPECT_EQ(cli::checkExitCode(check), 1);
}

// "Bloqueado" is the opt-out list's word alone; a file that cannot go out is "impedido".
TEST(Texts, AFileThatCannotGoOutIsImpedidoNotBloqueado) {
    testing_support::TempFolder folder;
    const auto file = folder.write("vazio.txt", "Layout\r\nOla $par1$\r\n");
    const std::string text = cli::checkText(dispatch::checkBatchFile(file));
    EXPECT_NE(text.find("Resultado : IMPEDIDO (não envie este arquivo)"), std::string::npos) << text;
    EXPECT_NE(text.find("  IMPEDE "), std::string::npos) << text;
    EXPECT_EQ(text.find("BLOQUE"), std::string::npos) << text;
}

}  // namespace
