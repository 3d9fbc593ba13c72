// The opt-out list on its own: which phones match, how its file is read and refused,
// and how the command line's edits change it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include <string>
#include <vector>

#include "ReportFiles.h"
#include "TempFolder.h"
#include "dispatch/OptOutFile.h"
#include "dispatch/OptOutList.h"

namespace dispatch {
namespace {

using testing_support::readAll;
using testing_support::TempFolder;

TEST(OptOutMatching, DigitsOnlyAndTheBrazilianCountryCodeOptional) {
    struct Case {
        const char* listed;
        const char* telefone;
        bool matches;
    };
    // Both sides are reduced to digits, and a leading 55 is dropped only when 12 or 13 digits are
    // there. 5511987654321 has 13 and becomes 11987654321, while 55119876543 has 11 and keeps its
    // 55 as the area code. Dropping it regardless of length would make the number match 119876543,
    // a different one.
    const std::vector<Case> cases = {
        {"11987654321", "11987654321", true},
        {"11987654321", "5511987654321", true},  // 13 digits with 55
        {"5511987654321", "11987654321", true},
        {"+55 (11) 98765-4321", "11987654321", true},  // written for people
        {"1133334444", "551133334444", true},          // 10 digits, landline, 12 with 55
        {"551133334444", "1133334444", true},
        {"11987654321", "11 98765.4321", true},  // a batch file's own way of writing it
        {"11987654321", "11987654320", false},
        {"11987654321", "1198765432", false},     // one digit fewer is another number
        {"11987654321", "011987654321", false},   // a trunk prefix is not the country code
        {"5511987654321", "55987654321", false},  // 55 is only dropped from 12 or 13 digits
        {"55119876543", "55119876543", true},     // 11 digits that start with 55: a DDD 55 number
        {"55119876543", "119876543", false},
        {"4915112345678", "4915112345678", true},  // another country's number is compared as is
        {"11987654321", "", false},
        {"11987654321", "5511987654321119876543215511987654321", false},  // longer than any listed number
        {"11987654321", "sem telefone", false},
    };
    for (const Case& c : cases) {
        // A list of one line per case, so a match can only come from the number under test.
        const OptOutList list = OptOutList::parse(std::string(c.listed) + "\n");
        EXPECT_EQ(list.lineOf(c.telefone).has_value(), c.matches) << c.listed << " / " << c.telefone;
    }
}

TEST(OptOutParsing, CommentsAndBlanksAreSkippedAndAnUnreadableLineIsNamed) {
    std::vector<int> unreadable;
    const OptOutList list = OptOutList::parse(
        "\xEF\xBB\xBF# pediram SAIR\r\n"
        "11987654321\r\n"
        "\r\n"
        "   \t\r\n"
        "5521912345678  # reclamou em 02/12\r\n"
        "joao da silva\r\n"
        "1234\r\n"
        "11987654321\r\n"
        "(31) 3333-4444",
        &unreadable);
    EXPECT_EQ(list.size(), 3u) << "the repeated number counts once";
    EXPECT_EQ(list.lineOf("11987654321"), 2) << "the first line that lists it";
    EXPECT_EQ(list.lineOf("21912345678"), 5);
    EXPECT_EQ(list.lineOf("3133334444"), 9) << "the last line needs no line end";
    // Unreadable lines do not stop the parse: they are collected by number, and the entries after
    // them are still listed.
    EXPECT_EQ(unreadable, (std::vector<int>{6, 7}));
}

// Gives each test a fresh folder and the path of a list that does not exist yet. Edits go through
// editOptOutList, which hands the current text to a callback and takes back the new text with one
// change per request, so the tests cover the file handling and the text editing together.
class OptOutFileTest : public ::testing::Test {
protected:
    // Must stay declared before path: members are initialised in declaration order, and path is
    // built from folder.
    TempFolder folder;
    std::filesystem::path path = folder.path() / "remessa" / "bloqueados.txt";

    // Puts a list in place without going through the edit code. The mode is set by chmod, which
    // the process umask does not alter, so group and other bits arrive exactly as asked.
    void writeList(const std::string& text, mode_t mode) {
        std::filesystem::create_directories(path.parent_path());
        folder.write("remessa/bloqueados.txt", text);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
    // The date is a fixed text, which makes the written lines fully predictable.
    std::vector<OptOutChange> add(const std::vector<OptOutRequest>& requests) {
        return editOptOutList(path, [&](const std::string& text) {
            OptOutEdited edited;
            edited.text = withPhonesAdded(text, requests, "04/01/2027", edited.changes);
            return edited;
        });
    }
    // Marks the edit as a removal through adding; add above leaves that field at its default.
    std::vector<OptOutChange> remove(const std::vector<std::string>& phones) {
        return editOptOutList(path, [&](const std::string& text) {
            OptOutEdited edited;
            edited.adding = false;
            edited.text = withPhonesRemoved(text, phones, edited.changes);
            return edited;
        });
    }
    // Sorted, because a directory iterator returns entries in no specified order.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_F(OptOutFileTest, AnAbsentListIsEmptyAndOneOthersMayReadOrChangeIsRefused) {
    // No file is a state of its own, not a refusal.
    EXPECT_EQ(loadOptOutList(path).state, OptOutLoad::State::Absent);

    writeList("11987654321\n", 0600);
    const OptOutLoad owned = loadOptOutList(path);
    EXPECT_EQ(owned.state, OptOutLoad::State::Loaded);
    EXPECT_EQ(owned.list.size(), 1u);

    // Each mode adds a single bit to 0600: group read, others read, group write, others write. Any
    // one of them must be enough.
    for (const mode_t mode : {0640, 0604, 0620, 0602}) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        const OptOutLoad load = loadOptOutList(path);
        EXPECT_EQ(load.state, OptOutLoad::State::Refused) << std::oct << mode;
        // A refused list comes back empty, just like one that lists nobody, so a caller has to
        // look at the state and not only at the list.
        EXPECT_EQ(load.list.size(), 0u);
        EXPECT_EQ(load.problem.bytes(),
                  "ERRO: a lista de bloqueio " + path.string() +
                      " pode ser lida ou alterada por outros usuarios; deixe-a so para o dono com chmod 600 " +
                      path.string());
    }

    // The file makes way for a folder of the same name, so the path exists but holds no text.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_EQ(loadOptOutList(path).state, OptOutLoad::State::Refused) << "a folder is no list";
}

TEST_F(OptOutFileTest, AddingKeepsWhatIsWrittenAndSkipsANumberListedInItsOtherForm) {
    writeList("# equipe\r\n11987654321\r\n", 0600);
    const auto changes = add(
        {{"5511987654321", ""}, {"+55 21 91234-5678", "pediu SAIR"}, {"3133334444", ""}, {"3133334444", "de novo"}});
    // New lines take over the file's CRLF ends, keep the phone as it was typed, and carry the date
    // and then the reason, if any, as a comment.
    EXPECT_EQ(readAll(path),
              "# equipe\r\n11987654321\r\n+55 21 91234-5678  # 04/01/2027 pediu SAIR\r\n3133334444  # 04/01/2027\r\n");
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_FALSE(changes[0].changed);
    // For a number that was already there, the line is where it was found.
    EXPECT_EQ(changes[0].line, 2);
    EXPECT_TRUE(changes[1].changed);
    EXPECT_EQ(changes[1].line, 3);
    EXPECT_TRUE(changes[2].changed);
    EXPECT_FALSE(changes[3].changed) << "given twice, added once";
    // The repeat finds the line added a moment earlier, so requests see the effect of those before
    // them; its reason "de novo" is dropped.
    EXPECT_EQ(changes[3].line, 4);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The lock file and the history stay beside the list after an edit, so they are expected here.
    EXPECT_EQ(names(), (std::vector<std::string>{".bloqueados.txt.lock", "bloqueados.historico", "bloqueados.txt"}))
        << "no temporary file left";

    std::vector<OptOutChange> none;
    EXPECT_THROW(withPhonesAdded("", {{"abc", ""}}, "04/01/2027", none), std::invalid_argument);
    // Written as given, the text after the line end would become an entry of its own and block a
    // number nobody asked for.
    EXPECT_THROW(withPhonesAdded("", {{"11987654321", "linha\n5511999999999"}}, "04/01/2027", none),
                 std::invalid_argument)
        << "a reason cannot add a line";
}

TEST_F(OptOutFileTest, TakingOffRemovesEveryLineOfTheNumberInEitherForm) {
    writeList("11987654321 # primeiro\n# comentario 11987654321\n5511987654321\n2133334444\n", 0600);
    const auto changes = remove({"(11) 98765-4321", "4133334444"});
    EXPECT_EQ(readAll(path), "# comentario 11987654321\n2133334444\n");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].changed);
    // One change stands for both removed lines, and it reports the first of them by its position
    // in the text before the edit.
    EXPECT_EQ(changes[0].line, 1);
    EXPECT_EQ(changes[0].reason, "primeiro") << "the history keeps why it had been listed";
    // Taking off a number that is not listed is reported as unchanged, not as an error.
    EXPECT_FALSE(changes[1].changed);
}

TEST_F(OptOutFileTest, TheFirstAdditionMakesAnOwnerOnlyFileAndARefusedListIsLeftAlone) {
    remove({"11987654321"});
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing to take off makes no file";
    add({{"11987654321", ""}});
    EXPECT_EQ(readAll(path), "11987654321  # 04/01/2027\n");
    // The list's folder did not exist either; the edit made it, with rights for the owner alone.
    EXPECT_EQ(std::filesystem::status(path.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // Reading and editing apply the same permission rule: a list that others may read is not
    // changed.
    EXPECT_THROW(add({{"2133334444", ""}}), std::runtime_error);
    EXPECT_EQ(readAll(path), "11987654321  # 04/01/2027\n");
}

// Every change, and only a change, is one more line of the owner-only history; a history
// others may read stops the edit before the list changes.
TEST_F(OptOutFileTest, EveryChangeGoesToTheHistory) {
    add({{"11987654321", "pediu SAIR"}, {"2133334444", ""}});
    // Already listed in its other form, so this edit changes nothing and must leave no record. The
    // same goes for 3133334444 in the next call, which leaves three records for five requests.
    add({{"5511987654321", "de novo"}});
    remove({"11987654321", "3133334444"});
    const std::filesystem::path history = optOutHistoryPath(path);
    EXPECT_EQ(history.filename(), "bloqueados.historico");
    std::vector<std::string> records;
    std::string text = readAll(history);
    // Cuts the history into records at each line end; the loop counts on the last record ending in
    // one too.
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find('\n', at);
        records.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(records.size(), 3u) << text;
    // Fields are separated by tabs. An absent reason still leaves its empty field, so the
    // positions hold, and the removal carries the reason the number was listed with.
    const std::vector<std::string> tails{"\tbloqueado\t11987654321\tpediu SAIR\t", "\tbloqueado\t2133334444\t\t",
                                         "\tdesbloqueado\t11987654321\tpediu SAIR\t"};
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Date and time take 10 + 1 + 8 = 19 characters, so the first tab is at index 19. Finding
        // the tail there also proves nothing else comes before it.
        EXPECT_EQ(records[i].find(tails[i]), std::size_t{19}) << records[i];  // after "dd/mm/aaaa hh:mm:ss"
        EXPECT_EQ(records[i][2], '/');
        EXPECT_FALSE(records[i].ends_with("\t")) << "names who changed it: " << records[i];
    }
    EXPECT_EQ(std::filesystem::status(history).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    ASSERT_EQ(::chmod(history.c_str(), 0640), 0);
    const std::string before = readAll(path);
    // The phone is new, so this would be a real change, and the list's own mode was not touched:
    // only the history can cause the refusal.
    EXPECT_THROW(add({{"4133334444", ""}}), std::runtime_error);
    EXPECT_EQ(readAll(path), before);
}

// The one reading of a list line, for the sends, the edits and the commands alike.
TEST(OptOutParsing, AnEntrysDateAndReasonComeFromItsComment) {
    struct Case {
        const char* line;
        OptOutLine::Kind kind;
        const char* phone;
        const char* date;
        const char* reason;
    };
    using K = OptOutLine::Kind;
    // A date counts only as a complete first word of the comment: "04/01/2027x" is all reason, and
    // so is a text with "02/12" further in. The phone keeps its punctuation as written. An
    // unreadable line gives no date even when its comment has one, and seven digits are too few
    // for a number.
    const Case cases[] = {
        {"5511987650002  # 04/01/2027 pediu SAIR", K::Phone, "5511987650002", "04/01/2027", "pediu SAIR"},
        {"5511987650002 #04/01/2027", K::Phone, "5511987650002", "04/01/2027", ""},
        {"(21) 91234-5678   # reclamou em 02/12", K::Phone, "(21) 91234-5678", "", "reclamou em 02/12"},
        {"11987650002 # 04/01/2027x", K::Phone, "11987650002", "", "04/01/2027x"},
        {"  11987650002  ", K::Phone, "11987650002", "", ""},
        {"# pediram SAIR", K::Blank, "", "", ""},
        {"   ", K::Blank, "", "", ""},
        {"joao # 04/01/2027", K::Unreadable, "", "", ""},
        {"1234567", K::Unreadable, "", "", ""},
    };
    for (const Case& c : cases) {
        const OptOutLine line = parseOptOutLine(c.line);
        EXPECT_EQ(line.kind, c.kind) << c.line;
        EXPECT_EQ(line.phone, c.phone) << c.line;
        EXPECT_EQ(line.date, c.date) << c.line;
        EXPECT_EQ(line.reason, c.reason) << c.line;
    }
}

// A number given to be listed must be one a recipient can have; the file reads wider ones.
TEST(OptOutParsing, OnlyNumbersARecipientCanMatchAreListed) {
    // Of the digit counts tried, 10, 11 and 13 are accepted, while 8, 9 and 14 are not.
    // Punctuation is allowed, but a trailing comment is not, since the argument must be a phone
    // and not a whole list line.
    const std::vector<std::pair<const char*, bool>> cases{
        {"1133334444", true}, {"11987654321", true}, {"5511987654321", true},   {"+55 (11) 98765-4321", true},
        {"113333444", false}, {"12345678", false},   {"55119876543210", false}, {"11987654321 # x", false},
        {"", false},          {"onze", false},
    };
    for (const auto& [phone, listable] : cases) EXPECT_EQ(listablePhone(phone), listable) << phone;
    EXPECT_TRUE(listedPhone("12345678")) << "an older list's 8-digit line still reads";
}

}  // namespace
}  // namespace dispatch
