// The UTF-8 question of the instant send: asked before anything else, and what
// each answer leaves in the log and in the store.
#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <string>
#include <vector>

#include "ScopedEnvironment.h"
#include "ScriptedWindow.h"
#include "SimulatedStore.h"
#include "TempFolder.h"
#include "batch/FileError.h"
#include "common/CodePage.h"
#include "dispatch/InstantSend.h"
#include "dispatch/Utf8Question.h"
#include "gateway/MessageStore.h"

namespace dispatch::test {
namespace {

using testing_support::ScopedEnvironment;
using testing_support::SimulatedStore;
using testing_support::TempFolder;

const std::string kUtf8File = "Layout\r\nOl\xC3\xA1 $par1$\r\n11987654321;Jo\xC3\xA3o\r\n";

// A fresh simulator, settings file and window for each run.
struct Rig {
    SimulatedStore sim;
    // Must come before dataHome and settings, whose initialisers use its path.
    TempFolder folder;
    ScopedEnvironment dataHome{"XDG_DATA_HOME", (folder.path() / "data").string()};
    std::filesystem::path settings = folder.path() / "remessa.conf";
    std::optional<gateway::MessageStore> store;
    ScriptedWindow window;

    Rig() {
        sim.writeSettings(settings);
        store.emplace(settings);
    }

    // Runs one send with whatever file answer the window holds. Called directly, it lets a test
    // choose a name for which no file was written.
    void click() {
        InstantSend instant(*store, window, [] {
            return ApiCredentials{SimulatedStore::kCelular, SimulatedStore::kSenhaApi};
        });
        instant.run();
    }

    void send(const std::string& bytes) {
        window.fileAnswer = folder.write("remessa.txt", bytes);
        click();
    }

    // The texts as the simulator received them, with $par1$ already filled in, in the order of the
    // calls.
    std::vector<std::string> storedMessages() {
        std::vector<std::string> out;
        for (const auto& call : sim.server.store().calls()) out.push_back(call.message);
        return out;
    }
};

TEST(Utf8Question, EachAnswerDoesWhatItSays) {
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        bool connects;
        std::vector<std::string> stored;  // UTF-8, as the simulator keeps them
    };
    // With Não, each UTF-8 byte is taken for a Windows-1252 character and encoded again: C3 A1
    // becomes C3 83 C2 A1. With Sim, C3 A1 is first turned into the single byte E1, which the
    // simulator keeps as C3 A1 again.
    const Case cases[] = {
        // Windows-1252 "Ã¡" is what a spreadsheet's UTF-8 turns into on the way.
        {"Não sends the bytes as they are", {Answer::No}, true, {"Ol\xC3\x83\xC2\xA1 Jo\xC3\x83\xC2\xA3o"}},
        {"Sim converts the text", {Answer::Yes}, true, {"Ol\xC3\xA1 Jo\xC3\xA3o"}},
        {"Cancelar ends the click", {Answer::Cancel}, false, {}},
    };
    for (const Case& c : cases) {
        // A new rig for each case, so that neither stored calls nor log lines carry over.
        Rig rig;
        rig.window.questionAnswers = c.answers;
        rig.send(kUtf8File);
        ASSERT_EQ(rig.window.questions, std::vector<std::string>{kUtf8Question}) << c.name;
        // Asked before anything else: the first thing in the trace.
        EXPECT_EQ(rig.window.trace.front(), std::string("[question] ") + kUtf8Question) << c.name;
        // The log stands in for the connection: a cancelled click must leave it empty.
        EXPECT_EQ(!rig.window.log.empty(), c.connects) << c.name;
        EXPECT_EQ(rig.storedMessages(), c.stored) << c.name;
    }
}

TEST(Utf8Question, TheConversionIsLoggedRightAfterTheFileIsOpened) {
    Rig rig;
    auto& window = rig.window;
    window.questionAnswers = {Answer::Yes};
    rig.send(kUtf8File);
    const auto opened = std::find_if(window.log.begin(), window.log.end(),
                                     [](const std::string& l) { return l.starts_with("Abrindo arquivo : "); });
    ASSERT_NE(opened, window.log.end());
    // Guards the reads below, which go up to opened + 3: that takes four lines counting the
    // opening one.
    ASSERT_GE(window.log.end() - opened, 4);
    EXPECT_EQ(*(opened + 1), kConversionLogLine);
    // The log shows the converted lines, in Windows-1252 like every log line.
    EXPECT_EQ(*(opened + 3), "Analisando linha : (2) Ol\xE1 $par1$");
    EXPECT_EQ(std::count(window.log.begin(), window.log.end(), kConversionLogLine), 1);
}

TEST(Utf8Question, SimOnAFileWithACharacterWindows1252LacksRefusesItByLine) {
    Rig rig;
    rig.window.questionAnswers = {Answer::Yes};
    rig.send("Layout\r\nOl\xC3\xA1\r\n11987654321\r\n11987654322;\xE2\x9C\x93\r\n");
    EXPECT_EQ(rig.window.messages, std::vector<std::string>{unconvertibleLineText(batch::LineNumber(4))});
    EXPECT_NE(rig.window.messages.front().find("linha 4 "), std::string::npos);
    EXPECT_TRUE(rig.window.log.empty()) << "no connection";
    EXPECT_TRUE(rig.storedMessages().empty());
}

TEST(Utf8Question, NoQuestionForAsciiWindows1252OrAMissingFile) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // nullopt: the chosen name does not exist
    };
    // In the second case E1 is followed by a blank and E3 by a plain letter. UTF-8 would need
    // continuation bytes there, so the file cannot be UTF-8 and no question comes up.
    const Case cases[] = {
        {"pure ASCII", std::string("Layout\r\nOla $par1$\r\n11987654321;Joao\r\n")},
        {"Windows-1252", std::string("Layout\r\nOl\xE1 $par1$\r\n11987654321;Jo\xE3o\r\n")},
        {"missing file: the send's own opening reports it", std::nullopt},
    };
    for (const Case& c : cases) {
        Rig rig;
        if (c.bytes) {
            rig.send(*c.bytes);
            EXPECT_EQ(rig.storedMessages().size(), 1u) << c.name;
        } else {
            rig.window.fileAnswer = rig.folder.path() / "nao-existe.txt";
            // The check for UTF-8 stays silent on a file it cannot open. The send goes on until
            // its own opening throws, by which time the log already has lines.
            EXPECT_THROW(rig.click(), batch::FileError) << c.name;
        }
        EXPECT_TRUE(rig.window.questions.empty()) << c.name;
        EXPECT_FALSE(rig.window.log.empty()) << c.name;
    }
}

}  // namespace
}  // namespace dispatch::test
