// The window's UTF-8 question as an operator meets it: a spreadsheet's UTF-8 file
// chosen for either send, answered with the buttons and keys of the real box.
#include <QTest>

#include <string>
#include <vector>

#include "DesignTexts.h"
#include "ScheduledFixture.h"

namespace {

using Key = app::ScriptedDialogs::QuestionKey;
using Kind = app::ScriptedDialogs::Kind;

const QString kQuestion =
    QStringLiteral("O arquivo parece estar em UTF-8. Converter para Windows-1252 antes de enviar ?");
const QString kConverted = QStringLiteral("Arquivo convertido de UTF-8 para Windows-1252");

// "Olá $par1$" and two recipients, saved as UTF-8 the way a spreadsheet does.
QByteArray utf8Batch() {
    // The literal is UTF-16 in memory and toUtf8() adds no byte order mark, so only the accented
    // letters, two bytes each, tell this file from a Windows-1252 one.
    return QStringLiteral("Layout\r\nOlá $par1$\r\n11987654321;João\r\n11987654322;Conceição\r\n").toUtf8();
}

// Keeps the order of the calls, so comparing the result with an expected vector checks the count
// and the order of the messages as well as their text.
std::vector<std::string> storedMessages(window_test::WindowOnSimulator& run) {
    std::vector<std::string> out;
    for (const auto& call : run.calls()) out.push_back(call.message);
    return out;
}

const std::vector<std::string> kConvertedMessages{QStringLiteral("Olá João").toStdString(),
                                                  QStringLiteral("Olá Conceição").toStdString()};
// Each UTF-8 byte taken as one Windows-1252 character, as the store gets them unconverted.
const std::vector<std::string> kAsIsMessages{QStringLiteral("OlÃ¡ JoÃ£o").toStdString(),
                                             QStringLiteral("OlÃ¡ ConceiÃ§Ã£o").toStdString()};

}  // namespace

// The answers are queued before the click or choice that opens the boxes, because the boxes are
// met while that call is still running. The tests then read the boxes shown, the log and the
// stored calls straight afterwards, without a wait of their own.
class Utf8QuestionE2eTest : public QObject {
    Q_OBJECT

private slots:
    // Six ways to answer lead to three outcomes: convert and send, send the bytes as they are, or
    // send nothing. The key travels as an int, a type QtTest can store in a column without
    // registering the enum.
    void instantSend_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<bool>("converts");
        QTest::newRow("Sim") << int(Key::Sim) << true << true;
        QTest::newRow("Enter takes Sim") << int(Key::Enter) << true << true;
        QTest::newRow("Não") << int(Key::Nao) << true << false;
        QTest::newRow("Cancelar") << int(Key::Cancelar) << false << false;
        QTest::newRow("Escape") << int(Key::Escape) << false << false;
        QTest::newRow("title bar close") << int(Key::CloseButton) << false << false;
    }

    // Runs once for each row of instantSend_data, with a new fixture each time. The QFETCH names
    // and types must match the columns declared there.
    void instantSend() {
        QFETCH(int, key);
        QFETCH(bool, sends);
        QFETCH(bool, converts);
        scheduled_e2e::ScheduledFixture run;  // the instant send works in either mode
        QVERIFY(QTest::qWaitForWindowActive(run.form.get()));
        const QString path = run.writeFile(QStringLiteral("planilha.txt"), utf8Batch());
        // The file answer and the question answer are both needed within the one click below, so
        // both must be in place before it.
        run.dialogs.queueFile(path);
        run.dialogs.queueQuestion(Key(key));
        QTest::mouseClick(run.button("Button1"), Qt::LeftButton);

        const auto questions = run.dialogs.shownOf(Kind::Question);
        QCOMPARE(int(questions.size()), 1);
        QCOMPARE(questions.front().text, kQuestion);
        QCOMPARE(questions.front().title, run.form->applicationTitle());
        // Asked right after the file was chosen, before anything was logged.
        QCOMPARE(run.dialogs.shown().at(1).kind, Kind::Question);
        // A leftover answer would mean that an expected box did not open.
        QVERIFY(run.dialogs.allAnswersUsed());
        // Giving up must leave no trace: an empty log, no stored call, and the button ready for
        // another try.
        if (!sends) {
            QVERIFY(run.logMessages().isEmpty());
            QVERIFY(run.calls().empty());
            QVERIFY(run.button("Button1")->isEnabled());
            return;
        }
        const QStringList log = run.logMessages();
        // indexOf gives -1 when the line is missing. Requiring more than 0 also demands that some
        // other line was logged before it.
        const int opened = log.indexOf(QStringLiteral("Abrindo arquivo : ") + path);
        QVERIFY(opened > 0);
        // The conversion must be reported directly after the opening line when it happens, and
        // that place must hold some other line when it doesn't. The count below rules out a report
        // anywhere else.
        QCOMPARE(log.at(opened + 1) == kConverted, converts);
        QCOMPARE(log.count(kConverted), converts ? 1 : 0);
        // Without conversion "á", stored as the bytes C3 A1, is read as the two characters "Ã" and
        // "¡", which is why "Olá" becomes "OlÃ¡".
        QCOMPARE(storedMessages(run), converts ? kConvertedMessages : kAsIsMessages);
        QCOMPARE(run.boxTexts(Kind::Message),
                 std::vector<QString>{design_texts::kInstantDone + QStringLiteral("2 registros")});
    }

    // Bytes below 0x80 mean the same in UTF-8 and Windows-1252, so there is nothing to convert. No
    // question answer is queued, and none may be missed.
    void pureAsciiAsksNothing() {
        scheduled_e2e::ScheduledFixture run;
        const QString path = run.writeFile(QStringLiteral("ascii.txt"), "Layout\r\nOla $par1$\r\n11987654321;Joao\r\n");
        run.dialogs.queueFile(path);
        QTest::mouseClick(run.button("Button1"), Qt::LeftButton);
        QVERIFY(run.dialogs.shownOf(Kind::Question).empty());
        QCOMPARE(run.dialogs.unanswered(), 0);
        QCOMPARE(storedMessages(run), std::vector<std::string>{"Ola Joao"});
    }

    // The scheduled mode asks when the file is chosen, before it is counted; the
    // answer holds for the send.
    void scheduledSendConverts() {
        scheduled_e2e::ScheduledFixture run;
        QVERIFY(run.ready());
        const QString path = run.writeFile(QStringLiteral("planilha.txt"), utf8Batch());
        // Queued ahead of choose(), since in this mode the question comes up during the choice and
        // not during the send.
        run.dialogs.queueQuestion(Key::Sim);
        run.choose(path);
        QCOMPARE(run.dialogs.shownOf(Kind::Question).size(), std::size_t(1));
        QCOMPARE(run.logMessages(), (QStringList{QStringLiteral("Abrindo arquivo : ") + path, kConverted}));
        QVERIFY(run.addRows({{QStringLiteral("2"), QStringLiteral("25/12/2030"), QStringLiteral("08:00")}}));
        run.send();
        // Still one question after the send: the answer given at the choice was reused.
        QCOMPARE(run.dialogs.shownOf(Kind::Question).size(), std::size_t(1));
        QCOMPARE(run.boxTexts(Kind::Message), std::vector<QString>{QString(design_texts::kScheduledDone)});
        QCOMPARE(storedMessages(run), kConvertedMessages);
        const QStringList log = run.logMessages();
        // The file is converted twice, once when chosen and once when sent, so the line is logged
        // two times. lastIndexOf below picks the opening that belongs to the send.
        QCOMPARE(log.count(kConverted), 2);
        QCOMPARE(log.at(log.lastIndexOf(QStringLiteral("Abrindo arquivo : ") + path) + 1), kConverted);
    }

    // Cancelar at the file choice keeps the earlier choice, its count and its rows.
    void scheduledCancelKeepsTheEarlierChoice() {
        scheduled_e2e::ScheduledFixture run;
        QVERIFY(run.ready());
        // Plain ASCII with one recipient, so this choice raises no question and needs no queued
        // answer.
        const QString first = run.writeFile(QStringLiteral("ascii.txt"), "L\r\nT\r\n11987654321\r\n");
        run.choose(first);
        QVERIFY(run.addRows({{QStringLiteral("1"), QStringLiteral("25/12/2030"), QStringLiteral("08:00")}}));
        const QString caption = run.groupCaption();
        const QString utf8 = run.writeFile(QStringLiteral("planilha.txt"), utf8Batch());
        // Escape has the same outcome as Cancelar, as the rows of instantSend_data show.
        run.dialogs.queueQuestion(Key::Escape);
        run.choose(utf8);
        // The button must still name the first file. The refused one has two recipients against
        // one here, so the caption and row checks below would also catch a count taken from it.
        QCOMPARE(run.button("Button2")->text(), QStringLiteral("Arquivo : ") + first);
        QCOMPARE(run.groupCaption(), caption);
        QCOMPARE(int(run.tmp().rowCount()), 1);
        QCOMPARE(run.logMessages().count(QStringLiteral("Abrindo arquivo : ") + utf8), 0);
    }
};

QTEST_MAIN(Utf8QuestionE2eTest)
#include "Utf8QuestionE2eTest.moc"
