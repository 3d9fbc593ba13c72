// The instant send with an opt-out list and sending hours, against the simulated store:
// what reaches the store, what the report says, and what the operator is asked and shown.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "DesignTexts.h"
#include "ReportFiles.h"
#include "ScopedEnvironment.h"
#include "ScriptedWindow.h"
#include "SimulatedStore.h"
#include "TempFolder.h"
#include "dispatch/InstantSend.h"
#include "gateway/MessageStore.h"

namespace dispatch::test {
namespace {

using testing_support::ScopedEnvironment;
using testing_support::SimulatedStore;
using testing_support::TempFolder;

constexpr const char* kBatch =
    "Layout\r\nOla $par1$\r\n"
    "5511987650001;Ana\r\n"
    "11987650002;Bia\r\n"  // listed with its country code
    "(11) 98765-0003;Caio\r\n"
    "5511987650004;Davi\r\n";  // listed without it

// A Wednesday, 10:30 and 21:00.
std::tm wednesdayAt(int hour, int minute) {
    // The fields are filled by hand and nothing normalises them, so the weekday must agree with
    // the date. tm_year counts from 1900 and tm_mon from 0: 126, 11 and 23 are 23 December 2026,
    // and tm_wday 3 is Wednesday.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 23;
    t.tm_wday = 3;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

class SendRulesInstantTest : public ::testing::Test {
protected:
    SimulatedStore sim;
    // Declared before dataHome, settings and list, because their initialisers call folder.path().
    TempFolder folder;
    ScopedEnvironment dataHome{"XDG_DATA_HOME", (folder.path() / "data").string()};
    std::filesystem::path settings = folder.path() / "remessa.conf";
    std::filesystem::path list = folder.path() / "data" / "remessa" / "bloqueados.txt";
    std::optional<gateway::MessageStore> store;
    ScriptedWindow window;
    SendRules rules;
    SendOutcome outcome;
    std::size_t since = 0;  // calls before this are an earlier click's
    int clicks = 0;

    // The settings file is written before the store is built on its path. Tests may still append
    // to it afterwards, and the next click sees the added lines. The clock starts inside ordinary
    // working hours, so a test that sets no hours gets no question.
    void SetUp() override {
        sim.writeSettings(settings);
        store.emplace(settings);
        rules.optOutList = list;
        rules.clock = [] { return wednesdayAt(10, 30); };
        window.fileAnswer = folder.write("remessa.txt", kBatch);
    }

    // The mode is set with chmod after the write, so the umask has no say in it. The default
    // leaves the list to its owner alone, which the send requires. A failed ASSERT leaves only
    // this helper, not the test that called it.
    void writeList(const std::string& text, mode_t mode = 0600) {
        std::filesystem::create_directories(list.parent_path());
        folder.write("data/remessa/bloqueados.txt", text);
        ASSERT_EQ(::chmod(list.c_str(), mode), 0);
    }
    // Appends, so the connection settings from SetUp stay. The temporary stream is closed at the
    // end of the statement, and the lines are on disk before the next click.
    void addSettings(const std::string& lines) { std::ofstream(settings, std::ios::app) << lines; }
    // One whole send with the rules and window as they stand now. The InstantSend lives only for
    // this call, so its outcome is copied out for the test to read.
    void click() {
        // A fresh delivery folder per click: these sends of one file are about the hours, not
        // about a file sent twice. The fixture's dataHome puts the setting back.
        ::setenv("XDG_DATA_HOME", (folder.path() / ("data-" + std::to_string(++clicks))).c_str(), 1);
        InstantSend send(*store, window, [] {
            return ApiCredentials{SimulatedStore::kCelular, SimulatedStore::kSenhaApi};
        });
        send.setRules(rules);
        send.run();
        outcome = send.outcome();
    }
    // The simulated store keeps the calls of all clicks in one list. A test that clicks again
    // after something was stored first moves since to the end of that list.
    std::vector<std::string> storedPhones() {
        std::vector<std::string> phones;
        const auto calls = sim.server.store().calls();
        for (std::size_t i = since; i < calls.size(); ++i) phones.push_back(calls[i].phone);
        return phones;
    }
    // Compares whole lines, so a line with an extra or missing ending does not count.
    bool logged(const std::string& line) const {
        return std::find(window.log.begin(), window.log.end(), line) != window.log.end();
    }
};

TEST_F(SendRulesInstantTest, ListedRecipientsAreKeptBackAndNamedInTheReport) {
    writeList("# pediram SAIR\n5511987650002\n\n11987650004 # reclamou\nnao e telefone\n");

    click();

    // Phones are compared with the list in a common form but stored as the batch wrote them, so
    // the brackets and the dash of the third recipient survive.
    EXPECT_EQ(storedPhones(), (std::vector<std::string>{"5511987650001", "(11) 98765-0003"}));
    const std::vector<std::string> opening(window.log.begin(), window.log.begin() + 2);
    EXPECT_EQ(opening, (std::vector<std::string>{"Lista de bloqueio : 2 telefone(s) (" + list.string() + ")",
                                                 "Lista de bloqueio : linha 5 ignorada (nao e um telefone)"}))
        << "told before connecting";
    EXPECT_TRUE(logged("Bloqueado pela lista : 11987650002 (linha 4)"));
    EXPECT_TRUE(logged("Bloqueado pela lista : 5511987650004 (linha 6)"));
    EXPECT_TRUE(logged("Entrega : 2 gravado(s), 0 nao gravado(s), 0 incerto(s), 2 bloqueado(s)"));
    // The count box names the recipients the list kept back, on a line of its own.
    EXPECT_EQ(window.messages, std::vector<std::string>{std::string(design_texts::kInstantDone) +
                                                        "2 registros\r\n2 na lista de bloqueio"})
        << "no error box";
    // True with two of the four recipients stored, because a blocked one does not count as a
    // failure.
    EXPECT_TRUE(outcome.allStored());
    EXPECT_EQ(outcome.counts.bloqueado, 2);

    ASSERT_TRUE(outcome.report);
    const auto rows = testing_support::reportRows(*outcome.report);
    const std::vector<std::vector<std::string>> expected = {
        {"3", "5511987650001", "0", "gravado", ""},
        {"4", "11987650002", "0", "bloqueado", "lista de bloqueio"},
        {"5", "(11) 98765-0003", "0", "gravado", ""},
        {"6", "5511987650004", "0", "bloqueado", "lista de bloqueio"},
    };
    EXPECT_EQ(rows, expected);
    std::filesystem::path pendentes = *outcome.report;
    // The pending file would lie beside the report under the same stem: for a report x.csv the
    // name tried is x-pendentes.txt.
    pendentes.replace_filename(outcome.report->stem().string() + "-pendentes.txt");
    EXPECT_FALSE(std::filesystem::exists(pendentes)) << "a listed recipient is owed nothing";
}

TEST_F(SendRulesInstantTest, ASendOfOnlyListedRecipientsConnectsSendsNothingAndSaysSo) {
    // All four entries lack the country code, while the batch writes two of its phones with 55 and
    // one with brackets and a dash. Each must still match.
    writeList("11987650001\n11987650002\n11987650003\n11987650004\n");

    click();

    EXPECT_TRUE(storedPhones().empty());
    EXPECT_TRUE(logged(design_texts::kConnected));
    EXPECT_TRUE(logged("Entrega : 0 gravado(s), 0 nao gravado(s), 0 incerto(s), 4 bloqueado(s)"));
    EXPECT_FALSE(std::any_of(window.log.begin(), window.log.end(),
                             [](const std::string& line) { return line.starts_with("Gravando"); }));
    EXPECT_EQ(window.messages, std::vector<std::string>{kOnlyListed});
    EXPECT_TRUE(outcome.onlyListed());
    EXPECT_FALSE(outcome.submitted);
    // The log shows that a connection was made, so this checks that the send also closed it.
    EXPECT_FALSE(store->isConnected());
}

TEST_F(SendRulesInstantTest, WithoutAListNothingChangesAndAListOthersMayReadStopsTheSend) {
    // No list has been written yet, so rules.optOutList names a file that does not exist. That
    // counts as no list, and the delivery line then leaves out its blocked part.
    click();
    EXPECT_EQ(storedPhones().size(), 4u);
    EXPECT_FALSE(std::any_of(window.log.begin(), window.log.end(),
                             [](const std::string& line) { return line.starts_with("Lista de bloqueio"); }));
    EXPECT_TRUE(logged("Entrega : 4 gravado(s), 0 nao gravado(s), 0 incerto(s)"));

    since = sim.server.store().calls().size();
    // The window piles up log lines, boxes and questions, so a new one is needed to see this click
    // alone. It also loses its file answer, which is set again to the batch SetUp wrote.
    window = ScriptedWindow{};
    window.fileAnswer = folder.path() / "remessa.txt";
    // The entry itself is valid; only the read permission for group and others makes the send
    // refuse the list.
    writeList("11987650002\n", 0644);
    click();
    EXPECT_TRUE(storedPhones().empty());
    // The whole log is compared, so a connection line before or after the error would fail here.
    EXPECT_EQ(window.log, (std::vector<std::string>{"ERRO: a lista de bloqueio " + list.string() +
                                                    " pode ser lida ou alterada por outros usuarios; deixe-a so para o "
                                                    "dono com chmod 600 " +
                                                    list.string()}))
        << "nothing connected";
    // An error box: the design's words, then the file and the way out.
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.errors,
              std::vector<std::string>{std::string(kOptOutUnusable) + "\r\nA lista de bloqueio " + list.string() +
                                       " pode ser lida ou alterada por outros usuarios; deixe-a so "
                                       "para o dono com chmod 600 " +
                                       list.string()});
}

TEST_F(SendRulesInstantTest, OutsideTheHoursTheOperatorIsAskedAndNaoSendsNothing) {
    addSettings("envio.Horario = 08:00-18:00\nenvio.Dias = seg-sex\n");
    // Boxes and questions carry Windows-1252 bytes, here E1 for the accented a, while the log
    // lines of the same events are written without accents.
    const std::string question = "Fora do hor\xE1rio de envio (08:00-18:00, seg-sex). Enviar mesmo assim ?";

    click();  // 10:30 on a Wednesday
    EXPECT_TRUE(window.questions.empty());
    EXPECT_EQ(storedPhones().size(), 4u);

    since = sim.server.store().calls().size();
    window = ScriptedWindow{};
    window.fileAnswer = folder.path() / "remessa.txt";
    rules.clock = [] { return wednesdayAt(21, 0); };
    click();  // Não is the default
    EXPECT_EQ(window.questions, std::vector<std::string>{question});
    EXPECT_EQ(window.fileDialogs, 0) << "asked before the file is chosen";
    EXPECT_TRUE(window.log.empty());
    EXPECT_TRUE(storedPhones().empty());
    EXPECT_FALSE(outcome.submitted);

    // since stays where it was, because the refused click stored nothing. The four phones counted
    // below are therefore this click's own.
    window = ScriptedWindow{};
    window.fileAnswer = folder.path() / "remessa.txt";
    window.simNaoAnswers = {true};
    click();
    EXPECT_EQ(window.questions, std::vector<std::string>{question});
    EXPECT_EQ(window.log.front(), "Fora do horario de envio (08:00-18:00, seg-sex) : enviado mesmo assim");
    EXPECT_EQ(storedPhones().size(), 4u);

    // A Saturday morning is outside the days.
    since = sim.server.store().calls().size();
    // No file answer is given: the default answer ends the click before a file is asked for.
    window = ScriptedWindow{};
    rules.clock = [] {
        std::tm t = wednesdayAt(10, 30);
        // Only the weekday changes; the date stays the 23rd and 10:30 is within the hours. The
        // question can thus come only from tm_wday falling outside seg-sex.
        t.tm_wday = 6;
        return t;
    };
    click();
    EXPECT_EQ(window.questions, std::vector<std::string>{question});
    EXPECT_TRUE(storedPhones().empty());
}

TEST_F(SendRulesInstantTest, TheCommandLineRefusesOutsideTheHoursUnlessAllowed) {
    // The range runs over midnight, so 22:00 to 24:00 and 00:00 to 06:00 are inside, and the 10:30
    // set in SetUp is outside. With no envio.Dias line, the message names the hours alone.
    addSettings("envio.Horario=22:00-06:00\n");
    rules.outsideHours = OutsideHours::Refuse;
    click();
    EXPECT_TRUE(window.questions.empty());
    EXPECT_EQ(window.messages, std::vector<std::string>{"Fora do hor\xE1rio de envio (22:00-06:00): nada foi enviado"});
    EXPECT_TRUE(storedPhones().empty());

    window = ScriptedWindow{};
    window.fileAnswer = folder.path() / "remessa.txt";
    // Same clock and same hours as the refused click, yet everything is sent and no question is
    // asked.
    rules.outsideHours = OutsideHours::Allow;
    click();
    EXPECT_TRUE(window.questions.empty());
    EXPECT_EQ(storedPhones().size(), 4u);
}

TEST_F(SendRulesInstantTest, HoursThatDoNotReadStopTheSendBeforeAnything) {
    // The value lacks the HH:MM form. Hours that cannot be read stop the send instead of counting
    // as no hours, and they do so before the file dialog.
    addSettings("envio.Horario=8h-18h\n");
    click();
    EXPECT_EQ(window.log,
              (std::vector<std::string>{"ERRO: envio.Horario deve ser HH:MM-HH:MM (por exemplo 08:00-20:00) "
                                        "no arquivo de configuracao " +
                                        settings.string()}));
    EXPECT_EQ(window.messages,
              std::vector<std::string>{
                  "O hor\xE1rio de envio do arquivo de configura\xE7\xE3o n\xE3o pode ser lido, confira !"});
    EXPECT_EQ(window.fileDialogs, 0);
    EXPECT_TRUE(storedPhones().empty());
}

}  // namespace
}  // namespace dispatch::test
