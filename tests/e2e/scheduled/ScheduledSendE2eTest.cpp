// "Enviar Remessa Programado" through the real window against the simulated message
// store: the checks, the log, the boxes, and the date and time every stored call carries.
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <set>

#include "DesignTexts.h"
#include "DialogPath.h"
#include "GridScript.h"
#include "ScheduledFixture.h"

using app::ScriptedDialogs;
using scheduled_e2e::Batch;
using scheduled_e2e::ScheduledFixture;
using scheduled_e2e::SimulatedStore;
using scheduled_e2e::TypedRow;

namespace {

namespace text = design_texts;

const QString kConnected = QString(text::kConnected);
const QString kIdentified = text::kIdentified + QString::fromLatin1(SimulatedStore::kNome);
const QString kDone = QString(text::kScheduledDone);
const QString kTotalDiffers = QString(text::kTotalDiffers);
const QString kConfirmation = QString(text::kConfirmation);
const QString kFileChanged = QString::fromUtf8(text::kFileChanged);

// When the chosen file changes after it was counted.
enum class FileChange { BeforeTheSend, AsTheLoadOpensIt, PutBackAsTheLoadOpensIt };

// The date box, with the rows to put right on its second line.
QString unreadableRows(const QString& rows, bool several = false) {
    return text::kUnreadableDates + (several
                                         ? QStringLiteral("\r\nAs linhas %1 da programação têm data ou hora inválida")
                                         : QStringLiteral("\r\nA linha %1 da programação tem data ou hora inválida"))
                                        .arg(rows);
}

// A submission's log line: after the n-th message of a row, or its final one (n = 0).
QString writing(int n, const QString& when) {
    return (n ? text::kWritingAt + QString::number(n) + u' ' : QString(text::kWritingFinal)) + QStringLiteral("as ") +
           when;
}

// The lines a read of the file logs: its opening and every hundredth non-blank line.
QStringList readingLog(const QString& path, const Batch& batch) {
    QStringList log{text::kOpening + path};
    for (int n = 100; n <= batch.lines.size(); n += 100) {
        log << text::kAnalysing + QStringLiteral("(%1) %2").arg(n).arg(batch.lines[n - 1]);
    }
    return log;
}

// The log of a send that walks the schedule: the count's read, the connection, the load's
// read, the submissions and the report.
QStringList sendLog(const QString& path, const Batch& batch, const QStringList& submissions) {
    return readingLog(path, batch) + QStringList{kConnected, kIdentified} + readingLog(path, batch) + submissions +
           window_test::reportLines(static_cast<qsizetype>(batch.expected.size()));
}

// Every call against the recipients in file order, each with the send time of its slot.
void compareCalls(const std::vector<sim::NewDocCall>& calls, const Batch& batch,
                  const std::vector<std::pair<std::size_t, std::string>>& sendTimes) {
    std::size_t total = 0;
    for (const auto& part : sendTimes) total += part.first;
    // On a mismatch QCOMPARE leaves this function, so the loop cannot index past the calls. The
    // calling test goes on to its next check.
    QCOMPARE(calls.size(), total);
    std::size_t i = 0;
    for (const auto& [count, sendAt] : sendTimes) {
        // i is not reset between slots: with {150, 100} the second slot starts at i = 150, the
        // 151st recipient of the file.
        for (std::size_t k = 0; k < count; ++k, ++i) {
            QCOMPARE(calls[i].sendAt, sendAt);
            QCOMPARE(calls[i].phone, batch.expected[i].first);
            QCOMPARE(calls[i].message, batch.expected[i].second);
            QCOMPARE(calls[i].customerCode, SimulatedStore::kCodigoCliente);
            QCOMPARE(calls[i].userCode, SimulatedStore::kCodigo);
            QCOMPARE(calls[i].arg4, std::string("N"));
            QCOMPARE(calls[i].arg5, std::string("N"));
            QCOMPARE(calls[i].arg8, std::string("API LAYOUT ARQUIVO 2"));
            QCOMPARE(calls[i].arg9, std::int64_t{8});
            QCOMPARE(calls[i].arg10, std::string());
            // Two blanks, because makeBatch's default label itself begins with one. Batches with
            // another label cannot be checked with this function.
            QCOMPARE(calls[i].arg11, std::string("API LAYOUT 2 :  Layout Prog"));
            QCOMPARE(calls[i].arg12, std::string("N"));
        }
    }
}

}  // namespace

Q_DECLARE_METATYPE(FileChange)

class ScheduledSendE2eTest : public QObject {
    Q_OBJECT

private slots:
    void twoRowsOverTwoHundredFiftyRecipients() {
        ScheduledFixture run;
        QVERIFY(run.ready());
        const Batch batch = scheduled_e2e::makeBatch(250);
        const QString path = run.chooseFile(batch.bytes);
        QVERIFY(run.addRows({{"150", "25/12/2010", "08:00"}, {"100", "26/12/2010", "09:30"}}));
        run.button("Button4")->click();
        QCOMPARE(run.groupCaption(), QStringLiteral("Programação de envio : 250 destino(s) - RESTO : 0"));

        // The grid must not redraw while the rows are walked: look at it at every log line
        // and during every round trip, until the last submission is in (the session's end
        // waits on the link too, after the walk).
        std::vector<bool> drawingWhileSending;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const QStringList log = run.logMessages();
            if (!log.isEmpty() &&
                (log.last().startsWith(QLatin1String(text::kWritingAt)) ||
                 log.last().startsWith(QLatin1String(text::kWritingFinal))) &&
                run.calls().size() < batch.expected.size())
                drawingWhileSending.push_back(run.grid()->updatesEnabled());
        });
        probe.start(0);
        run.send();
        probe.stop();

        QCOMPARE(run.logMessages(), sendLog(path, batch,
                                            {writing(100, "2010/12/25 08:00"), writing(0, "2010/12/25 08:00"),
                                             writing(100, "2010/12/26 09:30")}));
        compareCalls(run.calls(), batch, {{150, "2010/12/25 08:00"}, {100, "2010/12/26 09:30"}});
        QCOMPARE(run.batchSizes(), (std::vector<std::size_t>{100, 50, 100}));
        QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Confirmation), std::vector<QString>{kConfirmation});
        QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message), std::vector<QString>{kDone});
        QVERIFY(run.dialogs.shownOf(ScriptedDialogs::Kind::Error).empty());
        QVERIFY(!drawingWhileSending.empty());
        QVERIFY(std::none_of(drawingWhileSending.begin(), drawingWhileSending.end(), [](bool on) { return on; }));
        QVERIFY(run.grid()->updatesEnabled());

        // The schedule is used up and the button stays off until the mode comes back.
        QCOMPARE(run.grid()->model()->rowCount(), 0);
        QVERIFY(!run.tmp().isOpen());
        QVERIFY(!run.store->isConnected());
        QVERIFY(!run.button("Button5")->isEnabled());
        run.scheduledMode(false);
        run.scheduledMode(true);
        QVERIFY(run.button("Button5")->isEnabled());
        const QStringList logBefore = run.logMessages();
        run.send(false);  // no file chosen since: nothing at all
        QCOMPARE(run.logMessages(), logBefore);
        QCOMPARE(run.dialogs.shown().size(), std::size_t{3});
    }

    // An operator typing into the grid while the messages load changes nothing of
    // the running send: the grid takes no input, and the walk uses the rows as checked.
    void theScheduleCannotChangeUnderARunningSend() {
        ScheduledFixture run;
        QVERIFY(run.ready());
        const Batch batch = scheduled_e2e::makeBatch(250);
        const QString path = run.chooseFile(batch.bytes);
        QVERIFY(run.addRows({{"150", "25/12/2010", "08:00"}, {"100", "26/12/2010", "09:30"}}));
        bool typed = false;
        std::optional<std::int32_t> qtdAfterTyping;
        bool gridEnabledDuringSend = true;
        QTimer operatorHand;
        QObject::connect(&operatorHand, &QTimer::timeout, [&] {
            const QStringList log = run.logMessages();
            if (typed || log.count(text::kOpening + path) < 2) return;
            typed = true;
            gridEnabledDuringSend = run.grid()->isEnabled();
            run.grid()->setFocus();
            schedule_test::typeCell(run.grid(), 1, 0, "50");
            qtdAfterTyping = run.tmp().row(1).qtd;
        });
        operatorHand.start(0);
        run.send();
        operatorHand.stop();

        QVERIFY(typed);
        QVERIFY(!gridEnabledDuringSend);
        QCOMPARE(qtdAfterTyping, std::optional<std::int32_t>(100));
        compareCalls(run.calls(), batch, {{150, "2010/12/25 08:00"}, {100, "2010/12/26 09:30"}});
        QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message), std::vector<QString>{kDone});
        // The mode is still on: the grid takes input again once the send is over.
        QVERIFY(run.grid()->isEnabled());
    }

    // Typed with the keys an operator uses, leaving each row's time editor with Down, then the
    // send button clicked with the new empty row still under the cursor.
    void scheduleTypedAsAnOperatorTypesIt() {
        ScheduledFixture run;
        QVERIFY(run.ready());
        const Batch batch = scheduled_e2e::makeBatch(250);
        run.chooseFile(batch.bytes);
        run.grid()->setFocus(Qt::TabFocusReason);
        run.dialogs.queueConfirmation(true);
        QVERIFY(schedule_test::runScript(run,
                                         "100 <Tab> 15012027 <Tab> 0800 <Down> "
                                         "100 <Tab> 16012027 <Tab> 0930 <Down> "
                                         "50 <Tab> 17012027 <Tab> 1045 <Down> !Button5"));
        QVERIFY(run.dialogs.allAnswersUsed());
        QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message), std::vector<QString>{kDone});
        compareCalls(run.calls(), batch,
                     {{100, "2027/01/15 08:00"}, {100, "2027/01/16 09:30"}, {50, "2027/01/17 10:45"}});
    }

    // After the send the focus is where typing does no harm: the password stays as typed.
    void focusAfterTheSendLeavesThePasswordAlone() {
        ScheduledFixture run;
        QVERIFY(run.ready());
        const Batch batch = scheduled_e2e::makeBatch(4);
        run.chooseFile(batch.bytes);
        run.grid()->setFocus(Qt::TabFocusReason);
        run.dialogs.queueConfirmation(true);
        QVERIFY(schedule_test::runScript(run, "4 <Tab> 15012027 <Tab> 0800 <Down> !Button5"));
        QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message), std::vector<QString>{kDone});
        QCOMPARE(QApplication::focusWidget(), run.form->findChild<QWidget*>("Memo1"));
        QTest::keyClicks(nullptr, QStringLiteral("abc"));
        QCOMPARE(run.line("edtsenha")->text(), QString::fromLatin1(SimulatedStore::kSenhaApi));
        QCOMPARE(run.line("edtlogin")->text(), QString::fromLatin1(SimulatedStore::kCelular));
    }

    // Sends that run to their end: each message once, in file order, with its row's time,
    // whatever a refused submission or an empty row did on the way.
    void completedSends_data() {
        using SendTimes = std::vector<std::pair<std::size_t, std::string>>;
        using Sizes = std::vector<std::size_t>;
        QTest::addColumn<int>("recipients");
        QTest::addColumn<std::vector<TypedRow>>("rows");
        QTest::addColumn<int>("refusedCall");  // refused once by the store; 0: none
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("submissions");
        QTest::addColumn<SendTimes>("sendTimes");
        QTest::addColumn<Sizes>("batchSizes");

        QTest::newRow("a row of quantity 0 sends nothing")
            << 5
            << std::vector<TypedRow>{{"0", "24/12/2010", "07:00"},
                                     {"5", "26/12/2010", "10:00"},
                                     {"0", "27/12/2010", ""}}
            << 0 << QString() << QStringList{writing(0, "2010/12/26 10:00")} << SendTimes{{5, "2010/12/26 10:00"}}
            << Sizes{5};

        // The 50th message of the first submission: that submission goes again one statement
        // at a time, each stored, and the rows go on.
        Sizes oneByOne(100, 1);
        oneByOne.insert(oneByOne.end(), {100, 50});
        QTest::newRow("a refused submission goes out with the rows next")
            << 250 << std::vector<TypedRow>{{"250", "25/12/2010", "14:30"}} << 50 << "Recusado uma vez"
            << QStringList{writing(100, "2010/12/25 14:30"), text::kWriteFailed, writing(200, "2010/12/25 14:30"),
                           writing(0, "2010/12/25 14:30")}
            << SendTimes{{250, "2010/12/25 14:30"}} << oneByOne;

        // Messages 101 to 150 make the first row's final submission.
        Sizes finalByOne{100};
        finalByOne.insert(finalByOne.end(), 50, 1);
        finalByOne.push_back(100);
        QTest::newRow("a final submission refused once is stored by its retry")
            << 250 << std::vector<TypedRow>{{"150", "25/12/2010", "08:00"}, {"100", "26/12/2010", "09:30"}} << 120
            << "Destino bloqueado"
            << QStringList{writing(100, "2010/12/25 08:00"), writing(0, "2010/12/25 08:00"),
                           writing(100, "2010/12/26 09:30")}
            << SendTimes{{150, "2010/12/25 08:00"}, {100, "2010/12/26 09:30"}} << finalByOne;
    }

    void completedSends() {
        using SendTimes = std::vector<std::pair<std::size_t, std::string>>;
        QFETCH(int, recipients);
        QFETCH(std::vector<TypedRow>, rows);
        QFETCH(int, refusedCall);
        QFETCH(QString, refusal);
        QFETCH(QStringList, submissions);
        QFETCH(SendTimes, sendTimes);
        QFETCH(std::vector<std::size_t>, batchSizes);
        ScheduledFixture run;
        QVERIFY(run.ready());
        const Batch batch = scheduled_e2e::makeBatch(recipients);
        const QString path = run.chooseFile(batch.bytes);
        QVERIFY(run.addRows(rows));
        if (refusedCall)
            run.sim->server.faults().failCall(
                refusedCall, sim::ServerMessage{50000, 1, 16, refusal.toStdString(), "cliente_NewDoc", 1});
        run.send();
        QCOMPARE(run.logMessages(), sendLog(path, batch, submissions));
        compareCalls(run.calls(), batch, sendTimes);
        QCOMPARE(run.batchSizes(), batchSizes);
        QVERIFY(run.boxTexts(ScriptedDialogs::Kind::Error).empty());
        QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message), std::vector<QString>{kDone});
        QVERIFY(!run.store->isConnected());
    }

    void rowsGoInTableOrderWhateverTheirDates() {
        ScheduledFixture run;
        QVERIFY(run.ready());
        const Batch batch = scheduled_e2e::makeBatch(6);
        run.chooseFile(batch.bytes);
        QVERIFY(run.addRows({{"2", "27/12/2010", "09:00"}, {"3", "25/12/2010", "08:00"}}));
        // A row put in front with the Insert key goes first.
        run.grid()->setFocus();
        run.grid()->setCurrentIndex(run.grid()->model()->index(0, 0));
        QTest::keyClick(run.grid(), Qt::Key_Insert);
        QVERIFY(schedule_test::typeCell(run.grid(), 0, 0, "1"));
        QVERIFY(schedule_test::typeCell(run.grid(), 0, 1, "31/12/2011"));
        QVERIFY(schedule_test::typeCell(run.grid(), 0, 2, "23:59"));
        run.send();
        compareCalls(run.calls(), batch, {{1, "2011/12/31 23:59"}, {2, "2010/12/27 09:00"}, {3, "2010/12/25 08:00"}});
    }

    void longTextsAreCutToTheirFields() {
        ScheduledFixture run;
        QVERIFY(run.ready());
        const QByteArray phone40 = "1234567890123456789012345678901234567890";
        const QByteArray text200 = QByteArray(120, 'a') + QByteArray(80, 'b');
        const QByteArray file = "Layout\r\n$par1$\r\n" + phone40 + ";" + text200 + "\r\n5521;curta\r\n";
        run.chooseFile(file);
        QVERIFY(run.addRows({{"2", "25/12/2010", "08:00"}}));
        run.send();
        const auto calls = run.calls();
        QCOMPARE(calls.size(), std::size_t{2});
        QCOMPARE(calls[0].phone, phone40.left(30).toStdString());
        QCOMPARE(calls[0].message, text200.left(160).toStdString());
        QCOMPARE(calls[1].phone, std::string("5521"));
        QCOMPARE(calls[1].message, std::string("curta"));
    }

    void fileWithoutRecipients() {
        ScheduledFixture run;
        QVERIFY(run.ready());
        const QString path = run.chooseFile("Layout\r\n\r\nModelo $par1$\r\n");
        QCOMPARE(run.qtdDestinos(), 0);
        QVERIFY(run.addRows({{"0", "25/12/2010", "08:00"}}));
        run.send();
        QCOMPARE(run.logMessages(),
                 (QStringList{text::kOpening + path, kConnected, kIdentified, text::kOpening + path} +
                  window_test::reportLines(0)));
        QVERIFY(run.calls().empty());
        QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message), std::vector<QString>{kDone});
        // Nothing was loaded: the schedule stays.
        QVERIFY(run.tmp().isOpen());
        QCOMPARE(run.grid()->model()->rowCount(), 1);
        QVERIFY(!run.store->isConnected());
        QVERIFY(!run.button("Button5")->isEnabled());
    }

    void checkOfTheSchedule_data() {
        QTest::addColumn<std::vector<TypedRow>>("rows");
        QTest::addColumn<QString>("box");
        const QString d = QStringLiteral("25/12/2010");
        QTest::newRow("no date") << std::vector<TypedRow>{{"250", "", "08:00"}} << unreadableRows("1");
        QTest::newRow("no date, no time") << std::vector<TypedRow>{{"250", "", ""}} << unreadableRows("1");
        QTest::newRow("24:00") << std::vector<TypedRow>{{"250", d, "24:00"}} << unreadableRows("1");
        QTest::newRow("12:60") << std::vector<TypedRow>{{"250", d, "12:60"}} << unreadableRows("1");
        QTest::newRow("hours only") << std::vector<TypedRow>{{"250", d, "12"}} << unreadableRows("1");
        QTest::newRow("minutes only") << std::vector<TypedRow>{{"250", d, ":30"}} << unreadableRows("1");
        QTest::newRow("quantity 0 still read")
            << std::vector<TypedRow>{{"250", d, "08:00"}, {"0", d, "25:00"}} << unreadableRows("2");
        QTest::newRow("two bad rows, one box")
            << std::vector<TypedRow>{{"100", d, "24:00"}, {"150", "", "08:00"}} << unreadableRows("1, 2", true);
        QTest::newRow("bad time wins over the total")
            << std::vector<TypedRow>{{"10", d, "99:99"}} << unreadableRows("1");
        std::vector<TypedRow> many{{"1", d, "08:00"}};
        for (int i = 0; i < 11; ++i) many.push_back({"1", d, "30:00"});
        QTest::newRow("more than ten bad rows") << many << unreadableRows("2, 3, 4, 5, 6, 7, 8, 9, 10, 11, ...", true);
        QTest::newRow("total short") << std::vector<TypedRow>{{"249", d, "08:00"}} << kTotalDiffers;
        QTest::newRow("total over") << std::vector<TypedRow>{{"200", d, "08:00"}, {"51", d, ""}} << kTotalDiffers;
        QTest::newRow("no rows") << std::vector<TypedRow>{} << kTotalDiffers;
    }

    void checkOfTheSchedule() {
        QFETCH(std::vector<TypedRow>, rows);
        QFETCH(QString, box);
        ScheduledFixture run;
        QVERIFY(run.ready());
        const QString path = run.chooseFile(scheduled_e2e::makeBatch(250).bytes);
        QVERIFY(run.addRows(rows));
        const QStringList logBefore = run.logMessages();
        run.send();
        QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message), std::vector<QString>{box});
        QVERIFY(run.dialogs.shownOf(ScriptedDialogs::Kind::Confirmation).empty());
        QCOMPARE(run.logMessages(), logBefore);  // no connection was made
        QVERIFY(run.calls().empty());
        QVERIFY(run.button("Button5")->isEnabled());
    }

    void blankTimesThatRead_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sendAt");
        // A missing time is sent as the date and a trailing blank, not as midnight.
        QTest::newRow("no time") << ""
                                 << "2010/12/25 ";
        // Two blanks before the 8: one separates date and time, the other is the empty tens place
        // of the hour.
        QTest::newRow("blank hours place") << " 8:30"
                                           << "2010/12/25  8:30";
        // A blank in the minutes becomes 0, giving 8:05, while a blank in the hours stays a blank.
        QTest::newRow("blank places next to the colon") << "8: 5"
                                                        << "2010/12/25  8:05";
        // The single minute digit counts as units: 12:3 is 12:03, not 12:30.
        QTest::newRow("blank last place") << "12:3"
                                          << "2010/12/25 12:03";
    }

    void blankTimesThatRead() {
        QFETCH(QString, typed);
        QFETCH(QString, sendAt);
        ScheduledFixture run;
        QVERIFY(run.ready());
        const Batch batch = scheduled_e2e::makeBatch(3);
        run.chooseFile(batch.bytes);
        QVERIFY(run.addRows({{"3", "25/12/2010", typed}}));
        run.send();
        QVERIFY(run.dialogs.shownOf(ScriptedDialogs::Kind::Error).empty());
        compareCalls(run.calls(), batch, {{3, sendAt.toStdString()}});
    }

    void onlyAnExplicitYesSends_data() {
        QTest::addColumn<bool>("answerNo");
        QTest::newRow("No") << true;
        // In this case no answer is queued at all, which stands for a box closed without a choice.
        QTest::newRow("closed without an answer") << false;
    }

    void onlyAnExplicitYesSends() {
        QFETCH(bool, answerNo);
        ScheduledFixture run;
        QVERIFY(run.ready());
        run.chooseFile(scheduled_e2e::makeBatch(4).bytes);
        QVERIFY(run.addRows({{"4", "25/12/2010", "08:00"}}));
        const QStringList logBefore = run.logMessages();
        if (answerNo) run.dialogs.queueConfirmation(false);
        run.send(false);
        QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Confirmation), std::vector<QString>{kConfirmation});
        QCOMPARE(run.logMessages(), logBefore);
        QVERIFY(run.calls().empty());
        QVERIFY(run.button("Button5")->isEnabled());
        QCOMPARE(run.tmp().rowCount(), 1u);
    }

    void quantityEditorTakesNoNegative() {
        ScheduledFixture run;
        QVERIFY(run.ready());
        const Batch batch = scheduled_e2e::makeBatch(250);
        run.chooseFile(batch.bytes);
        // "-100" cannot go in as a negative: with it the totals would match with messages to spare.
        QVERIFY(run.addRows({{"350", "25/12/2010", "08:00"}, {"-100", "26/12/2010", "08:00"}}));
        QCOMPARE(run.tmp().row(1).qtdValue(), 100);
        run.send();
        QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message), std::vector<QString>{kTotalDiffers});
        QVERIFY(run.calls().empty());
    }

    // The file changed after it was counted: before the send, or once the send has taken
    // its own copy, when the copy and not the file on disk is what goes out. Only the file
    // that was counted may go out.
    void fileChanged_data() {
        QTest::addColumn<FileChange>("change");
        QTest::addColumn<int>("nowHolds");
        QTest::addColumn<QString>("label");
        QTest::newRow("fewer recipients") << FileChange::BeforeTheSend << 240 << " Layout Prog";
        QTest::newRow("more recipients") << FileChange::BeforeTheSend << 260 << " Layout Prog";
        // Same count and same size, other bytes: still not the file that was chosen.
        QTest::newRow("same count, other file") << FileChange::BeforeTheSend << 250 << " Layout Novo";
        QTest::newRow("changed as the load opens it") << FileChange::AsTheLoadOpensIt << 250 << " Layout Novo";
        QTest::newRow("put back as the load opens it") << FileChange::PutBackAsTheLoadOpensIt << 250 << " Layout Novo";
    }

    void fileChanged() {
        QFETCH(FileChange, change);
        QFETCH(int, nowHolds);
        QFETCH(QString, label);
        ScheduledFixture run;
        QVERIFY(run.ready());
        const Batch chosen = scheduled_e2e::makeBatch(250);
        const Batch other = scheduled_e2e::makeBatch(nowHolds, label);
        const QString path = run.writeFile("remessa.txt", chosen.bytes);
        const std::filesystem::path file = testing_support::dialogPath(path);
        const auto chosenTime = std::filesystem::last_write_time(file);
        run.choose(path);
        QVERIFY(run.addRows({{"250", "25/12/2010", "08:00"}}));
        if (change != FileChange::AsTheLoadOpensIt) run.writeFile("remessa.txt", other.bytes);

        // Inside the load's first log line: after the look before it, before the file is read.
        const QString opening = text::kOpening + path;
        bool swapped = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const QStringList log = run.logMessages();
            if (change == FileChange::BeforeTheSend || swapped || log.count(opening) < 2 || log.last() != opening)
                return;
            swapped = true;
            const bool putBack = change == FileChange::PutBackAsTheLoadOpensIt;
            run.writeFile("remessa.txt", putBack ? chosen.bytes : other.bytes);
            // Put back to the byte and to the nanosecond, the chosen file is the chosen file again.
            if (putBack) std::filesystem::last_write_time(file, chosenTime);
        });
        probe.start(0);
        run.send();
        probe.stop();
        QCOMPARE(swapped, change != FileChange::BeforeTheSend);
        if (change == FileChange::AsTheLoadOpensIt) {
            // Changed after the copy was taken: the chosen file goes out whole, nothing of the other.
            compareCalls(run.calls(), chosen, {{250, "2010/12/25 08:00"}});
            QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message), std::vector<QString>{kDone});
            return;
        }
        QStringList expected = readingLog(path, chosen);
        expected << kConnected << kIdentified << readingLog(path, other)
                 << QString::fromUtf8(text::kFileChangedLine) +
                        QStringLiteral("%1 registro(s) lido(s), 250 programado(s)").arg(nowHolds);
        // Nothing went out, so no report: its rows would come from a file the operator never chose.
        QCOMPARE(run.logMessages(), expected);
        QVERIFY(QDir(run.entregasFolder()).entryList(QDir::Files).isEmpty());
        QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message), std::vector<QString>{kFileChanged});
        QVERIFY(run.calls().empty());
        QVERIFY(!run.store->isConnected());
        QVERIFY(run.button("Button5")->isEnabled());
        QCOMPARE(run.tmp().rowCount(), 1u);
    }

    void unknownApiUserGivesTheButtonBack() {
        ScheduledFixture run;
        QVERIFY(run.ready());
        run.line("edtsenha")->setText("errada");
        const QString path = run.chooseFile(scheduled_e2e::makeBatch(2).bytes);
        QVERIFY(run.addRows({{"2", "25/12/2010", "08:00"}}));
        run.send();
        QCOMPARE(run.logMessages().mid(1), (QStringList{kConnected, text::kUserNotFound}));
        QVERIFY(run.calls().empty());
        QVERIFY(!run.store->isConnected());
        QVERIFY(run.button("Button5")->isEnabled());
        QVERIFY(run.boxTexts(ScriptedDialogs::Kind::Message).empty());
    }

    void fileGoneBeforeTheLoad() {
        ScheduledFixture run;
        QVERIFY(run.ready());
        const QString path = run.chooseFile(scheduled_e2e::makeBatch(2).bytes);
        QVERIFY(run.addRows({{"2", "25/12/2010", "08:00"}}));
        QVERIFY(QFile::remove(path));
        run.send();
        QCOMPARE(run.logMessages().mid(1),
                 (QStringList{kConnected, kIdentified, text::kOpening + path} + window_test::reportLines(0)));
        QCOMPARE(run.dialogs.shownOf(ScriptedDialogs::Kind::Error).size(), std::size_t{1});
        QVERIFY(run.calls().empty());
        QVERIFY(run.store->isConnected());
        QVERIFY(!run.button("Button5")->isEnabled());
        QCOMPARE(run.tmp().rowCount(), 1u);
    }

    void noFileChosenDoesNothing() {
        ScheduledFixture run;
        QVERIFY(run.ready());
        // ready() has already turned the button on, so the click does reach the window; with no
        // file chosen it must show no box and log no line.
        run.send(false);
        QVERIFY(run.logMessages().isEmpty());
        QVERIFY(run.dialogs.shown().empty());
    }

    // Every log line lets the window serve clicks; none may start anything inside the send.
    void clicksDuringTheSendAreIgnored() {
        ScheduledFixture run;
        QVERIFY(run.ready());
        const Batch batch = scheduled_e2e::makeBatch(250);
        const QString path = run.writeFile("remessa.txt", batch.bytes);
        const QString other = run.writeFile("outro.txt", scheduled_e2e::makeBatch(3).bytes);
        run.choose(path);
        QVERIFY(run.addRows({{"150", "25/12/2010", "08:00"}, {"100", "26/12/2010", "09:30"}}));
        const QString caption = run.groupCaption();
        QString captionAfterClicks;
        bool clicked = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const QStringList log = run.logMessages();
            if (clicked || log.isEmpty() || !log.last().startsWith(QLatin1String(text::kWritingAt))) return;
            clicked = true;
            run.dialogs.queueFile(other);
            run.button("Button2")->click();
            run.button("Button4")->click();
            run.dialogs.queueConfirmation(true);
            QTest::mouseClick(run.button("Button5"), Qt::LeftButton);
            run.scheduledMode(false);
            QTest::keyClick(run.grid(), Qt::Key_Insert);
            captionAfterClicks = run.groupCaption();
        });
        probe.start(0);
        run.send();
        probe.stop();
        QVERIFY(clicked);
        compareCalls(run.calls(), batch, {{150, "2010/12/25 08:00"}, {100, "2010/12/26 09:30"}});
        QCOMPARE(run.dialogs.shownOf(ScriptedDialogs::Kind::File).size(), std::size_t{1});
        QCOMPARE(run.dialogs.shownOf(ScriptedDialogs::Kind::Confirmation).size(), std::size_t{1});
        QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message), std::vector<QString>{kDone});
        QCOMPARE(run.arqProgramado(), testing_support::dialogPath(path));
        QCOMPARE(captionAfterClicks, caption);
        // All 250 were sent: none is left without a slot.
        QCOMPARE(caption, QStringLiteral("Programação de envio : 250 destino(s) - RESTO : 250"));
        QCOMPARE(run.groupCaption(), QStringLiteral("Programação de envio : 250 destino(s) - RESTO : 0"));
        QVERIFY(run.form->findChild<QCheckBox*>("CheckBox1")->isChecked());
    }
};

QTEST_MAIN(ScheduledSendE2eTest)
#include "ScheduledSendE2eTest.moc"
