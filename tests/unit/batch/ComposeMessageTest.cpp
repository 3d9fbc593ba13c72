#include "batch/ComposeMessage.h"

#include <gtest/gtest.h>

namespace {

batch::Record params(std::string p1, std::string p2 = "", std::string p3 = "", std::string p4 = "",
                     std::string p5 = "") {
    return {"123", std::move(p1), std::move(p2), std::move(p3), std::move(p4), std::move(p5)};
}

struct Case {
    const char* templ;
    batch::Record record;
    const char* expected;
};

TEST(ComposeMessage, ReplacesThePlaceholdersInOrder) {
    const Case cases[] = {
        {"Ola $par1$, $par1$!", params("Ana"), "Ola Ana, Ana!"},
        {"$par1$ $par2$ $par3$ $par4$ $par5$", params("a", "b", "c", "d", "e"), "a b c d e"},
        {"$par5$$par4$$par3$$par2$$par1$", params("a", "b", "c", "d", "e"), "edcba"},
        // a later step searches what an earlier one put in, never the reverse
        {"$par1$$par2$", params("$par2$", "x"), "xx"},
        {"$par1$$par2$", params("a", "$par1$"), "a$par1$"},
        {"$par2$", params("", "$par5$", "", "", "E"), "E"},
        {"$par3$", params("", "z", "$par2$"), "$par2$"},
        // a step does not search its own output
        {"$par1$", params("$par1$"), "$par1$"},
        {"[$par1$]", params("$par1$$par1$"), "[$par1$$par1$]"},
        // left to right without overlap
        {"$par1$par1$", params("X"), "Xpar1$"},
        {"$$par1$$", params("X"), "$X$"},
        // text joined around an emptied placeholder is a placeholder for the next step
        {"$par$par1$2$", params("", "y"), "y"},
        {"$PAR1$ $par6$ $Par1$ $par0$ par1", params("a", "b", "c", "d", "e"), "$PAR1$ $par6$ $Par1$ $par0$ par1"},
        {"a$par3$b", params("x", "y", ""), "ab"},
        {"Mensagem fixa", params("a"), "Mensagem fixa"},
        {"", params("a"), ""},
        {"$par1", params("a"), "$par1"},
        {"Ol\xE1 $par1$ \xE9", params("Jo\xE3o"), "Ol\xE1 Jo\xE3o \xE9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(batch::ComposeMessage(c.templ, c.record), c.expected) << "template \"" << c.templ << "\"";
    }
}

TEST(ComposeMessage, LeavesTelefoneOut) {
    const batch::Record record{"$par1$", "", "", "", "", ""};
    EXPECT_EQ(batch::ComposeMessage("<$par1$>", record), "<>");
}

}  // namespace
