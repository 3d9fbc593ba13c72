/*
 * Checks the buffer that joins SQL statements into one text and counts them. Statements are
 * appended unchanged, and clear resets text and count together so that the same batch can be
 * filled again.
 */
#include "gateway/StatementBatch.h"

#include "gateway/Literals.h"

#include <gtest/gtest.h>

namespace {

TEST(StatementBatch, ConcatenatesStatementsWithNothingBetween) {
    const std::string first = gateway::NewDocStatement(12, 7, "0", "Oi", "1", "L");
    const std::string second = gateway::NewDocStatement(12, 7, "0", "Ola", "2", "L");
    const std::string third = gateway::NewDocStatement(12, 7, "0", "Tchau", "3", "L");
    gateway::StatementBatch batch;
    batch.append(first);
    batch.append(second);
    batch.append(third);
    EXPECT_EQ(batch.text(), first + second + third);
    EXPECT_EQ(batch.statementCount(), 3u);
    EXPECT_EQ(batch.text().find('\n'), std::string::npos);
    // The CR that ends one statement is followed at once by the next exec, with no separator
    // added.
    EXPECT_NE(batch.text().find(";\rexec cliente_NewDoc 12,7,0,'N','N','Ola'"), std::string::npos);
}

TEST(StatementBatch, ClearEmptiesTextAndCount) {
    gateway::StatementBatch batch;
    batch.append("exec a;\r");
    batch.append("exec b;\r");
    batch.clear();
    EXPECT_EQ(batch.text(), "");
    EXPECT_EQ(batch.statementCount(), 0u);
    EXPECT_TRUE(batch.isBlank());
    batch.append("exec c;\r");
    EXPECT_EQ(batch.text(), "exec c;\r");
    EXPECT_EQ(batch.statementCount(), 1u);
}

TEST(StatementBatch, IsBlankOnlyWhenNothingButLowBytesRemain) {
    // Blank means that every byte is 32 or less. \xA0 is above that, but compared as a signed char
    // it would be negative and wrongly pass as blank.
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {" ", true},
        {"\r", true},
        {" \t\r\n\x0B\x01 ", true},
        {"x", false},
        {"  ;\r", false},
        {"\xA0", false},
        {"exec cliente_NewDoc 1;\r", false},
    };
    for (const auto& [text, blank] : cases) {
        gateway::StatementBatch batch;
        batch.append(text);
        EXPECT_EQ(batch.isBlank(), blank) << '"' << text << '"';
    }
}

}  // namespace
