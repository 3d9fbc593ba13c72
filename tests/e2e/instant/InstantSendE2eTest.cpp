// The instant send through the real window against the simulated message store:
// the log it writes, the boxes it shows, and what the store received.
#include <QCheckBox>
#include <QTimer>
#include <QtTest>

#include "DesignTexts.h"
#include "InstantFixture.h"

using app::ScriptedDialogs;
using instant_e2e::InstantFixture;
using instant_e2e::SimulatedStore;

namespace {

namespace text = design_texts;

// The instant send's last box.
QString countBox(int stored) {
    return text::kInstantDone + QString::number(stored) + QStringLiteral(" registros");
}

}  // namespace

class InstantSendE2eTest : public QObject {
    Q_OBJECT

private slots:
    void submitsEveryHundredLines_data();
    void submitsEveryHundredLines();
    void labelAndTemplateOnly();
    void cancelledDialog();
    void apiUserCheck_data();
    void apiUserCheck();
    void nonexistentFile();
    void windows1252TextsReachTheStoreUnchanged();
    void clicksDuringASendStartNothing();
    void clicksOnTheScheduledControlsDuringASendDoNothing();
};

// A submission every hundred non-blank lines and a final one; a submission the store refuses
// once goes again one statement at a time, each stored, and the send ends as a success.
void InstantSendE2eTest::submitsEveryHundredLines_data() {
    QTest::addColumn<int>("nonBlank");
    QTest::addColumn<int>("refusedCall");  // refused once by the store; 0: none
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QStringList>("afterHundredth");
    QTest::addColumn<std::vector<std::size_t>>("batches");
    QTest::addColumn<QString>("countBox");
    QTest::newRow("100 lines") << 100 << 0 << QString() << QStringList{} << std::vector<std::size_t>{98}
                               << countBox(98);
    QTest::newRow("101 lines") << 101 << 0 << QString() << QStringList{} << std::vector<std::size_t>{98, 1}
                               << countBox(99);
    QTest::newRow("250 lines") << 250 << 0 << QString() << QStringList{} << std::vector<std::size_t>{98, 100, 50}
                               << countBox(248);
    // The 50th message of the first submission.
    std::vector<std::size_t> oneByOne(98, 1);
    oneByOne.insert(oneByOne.end(), {100, 50});
    QTest::newRow("failed submission goes out with the next")
        << 250 << 50 << "Recusado uma vez" << QStringList{text::kWriteFailed} << oneByOne << countBox(248);
    // Messages 1 to 98 go in the first submission; the 99th is the final one.
    QTest::newRow("failing final submission")
        << 101 << 99 << "Destino bloqueado" << QStringList{} << std::vector<std::size_t>{98, 1} << countBox(99);
}

void InstantSendE2eTest::submitsEveryHundredLines() {
    QFETCH(int, nonBlank);
    QFETCH(int, refusedCall);
    QFETCH(QString, refusal);
    QFETCH(QStringList, afterHundredth);
    QFETCH(std::vector<std::size_t>, batches);
    QFETCH(QString, countBox);
    InstantFixture run;
    const auto batch = instant_e2e::generateBatch(nonBlank);
    const QString path = run.writeFile("remessa.txt", batch.bytes);
    run.dialogs.queueFile(path);
    if (refusedCall)
        run.sim->server.faults().failCall(refusedCall,
                                          sim::ServerMessage{50000, 1, 16, refusal.toStdString(), "cliente_NewDoc", 1});

    run.clickSend();

    QCOMPARE(run.logMessages(), instant_e2e::expectedLog(path, batch, afterHundredth));
    QCOMPARE(run.batchSizes(), batches);
    const auto calls = run.sim->server.store().calls();
    QCOMPARE(calls.size(), batch.expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        QCOMPARE(calls[i].phone, batch.expected[i].first);
        QCOMPARE(calls[i].message, batch.expected[i].second);
        QCOMPARE(calls[i].customerCode, SimulatedStore::kCodigoCliente);
        QCOMPARE(calls[i].userCode, SimulatedStore::kCodigo);
        QCOMPARE(calls[i].sendAt, std::string("0"));
        QCOMPARE(calls[i].arg4, std::string("N"));
        QCOMPARE(calls[i].arg8, std::string("API LAYOUT ARQUIVO 2"));
        QCOMPARE(calls[i].arg9, std::int64_t{8});
        QCOMPARE(calls[i].arg10, std::string());
        QCOMPARE(calls[i].arg11, std::string("API LAYOUT 2 :   Layout E2E"));
        QCOMPARE(calls[i].arg12, std::string("N"));
    }
    QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message), std::vector<QString>{countBox});
    QCOMPARE(run.dialogs.shownOf(ScriptedDialogs::Kind::Message).front().title, run.form->applicationTitle());
    QVERIFY(run.dialogs.shownOf(ScriptedDialogs::Kind::Error).empty());
    QVERIFY(!run.button("Button1")->isEnabled());
    QVERIFY(!run.store->isConnected());
}

void InstantSendE2eTest::labelAndTemplateOnly() {
    InstantFixture run;
    const QString path = run.writeFile("remessa.txt", "\r\nLayout\r\n\r\nModelo $par1$\r\n  \r\n");
    run.dialogs.queueFile(path);

    run.clickSend();

    QCOMPARE(run.logMessages(),
             (QStringList{text::kConnected, text::kIdentified + QString::fromLatin1(SimulatedStore::kNome),
                          text::kOpening + path, text::kAnalysing + QStringLiteral("(1) Layout"),
                          text::kAnalysing + QStringLiteral("(2) Modelo $par1$")} +
              instant_e2e::reportLines(0)));
    QVERIFY(run.sim->server.store().calls().empty());
    QVERIFY(run.dialogs.shown().size() == 1);  // the file dialog only: no count box
    QVERIFY(!run.button("Button1")->isEnabled());
    QVERIFY(!run.store->isConnected());
}

void InstantSendE2eTest::cancelledDialog() {
    InstantFixture run;
    run.dialogs.queueFileCancel();

    run.clickSend();

    QCOMPARE(run.dialogs.shownOf(ScriptedDialogs::Kind::File).size(), std::size_t{1});
    // An empty log shows that the file is asked for before the connection is reported, so a cancel
    // ends the send with no trace.
    QCOMPARE(run.logMessages(), QStringList{});
    QVERIFY(!run.store->isConnected());
    QVERIFY(run.button("Button1")->isEnabled());
}

void InstantSendE2eTest::apiUserCheck_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("userLine");
    QTest::addColumn<bool>("identified");
    QTest::newRow("wrong password") << "11999990000"
                                    << "errada" << text::kUserNotFound << false;
    QTest::newRow("right password") << "11999990000"
                                    << "api-senha" << text::kIdentified + QString::fromLatin1(SimulatedStore::kNome)
                                    << true;
    // Typed accents reach the store as Windows-1252, and the name comes back the same way.
    QTest::newRow("accented password") << "11888880000"
                                       << "sença-ã" << text::kIdentified + QStringLiteral("José Conceição") << true;
}

void InstantSendE2eTest::apiUserCheck() {
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, userLine);
    QFETCH(bool, identified);
    InstantFixture run;
    sim::ApiUser accented;
    accented.celular = "11888880000";
    accented.senhaApi = "sença-ã";
    accented.codigo = 21;
    accented.codigoCliente = 5;
    accented.nome = "José Conceição";
    run.sim->server.store().addApiUser(accented);
    run.line("edtlogin")->setText(login);
    run.line("edtsenha")->setText(password);
    run.dialogs.queueFile(run.writeFile("remessa.txt", "L\r\nT\r\n"));

    run.clickSend();

    const QStringList log = run.logMessages();
    QVERIFY(log.size() >= 2);
    QCOMPARE(log.mid(0, 2), (QStringList{text::kConnected, userLine}));
    QCOMPARE(log.size() > 2, identified);
    for (const QString& line : log) QVERIFY(!line.contains(password));
    // Not identified: disconnected, and the button is back for another try.
    QCOMPARE(run.button("Button1")->isEnabled(), !identified);
    QVERIFY(!run.store->isConnected());
}

void InstantSendE2eTest::nonexistentFile() {
    InstantFixture run;
    const QString path = QDir(run.files.path()).filePath("nao-existe.txt");
    run.dialogs.queueFile(path);

    run.clickSend();

    QCOMPARE(run.logMessages(),
             (QStringList{text::kConnected, text::kIdentified + QString::fromLatin1(SimulatedStore::kNome),
                          text::kOpening + path} +
              instant_e2e::reportLines(0)));
    const auto errors = run.dialogs.shownOf(ScriptedDialogs::Kind::Error);
    QCOMPARE(errors.size(), std::size_t{1});
    QVERIFY2(errors.front().text.contains("nao-existe.txt"), qPrintable(errors.front().text));
    QCOMPARE(errors.front().title, run.form->applicationTitle());
    QVERIFY(run.dialogs.shownOf(ScriptedDialogs::Kind::Message).empty());
    QVERIFY(!run.button("Button1")->isEnabled());
    QVERIFY(run.store->isConnected());
}

void InstantSendE2eTest::windows1252TextsReachTheStoreUnchanged() {
    InstantFixture run;
    // á ç ã é as single bytes, the way the operator's files are written.
    const QByteArray bytes =
        "Cobran\xE7"
        "a\r\n"
        "Ol\xE1 $par1$, n\xE3o esque\xE7"
        "a: $par2$\r\n"
        "55 11 \xE9;Jo\xE3o;at\xE9 sexta\r\n";
    const QString path = run.writeFile("acentos.txt", bytes);
    run.dialogs.queueFile(path);

    run.clickSend();

    const auto calls = run.sim->server.store().calls();
    QCOMPARE(calls.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(calls[0].message), QStringLiteral("Olá João, não esqueça: até sexta"));
    QCOMPARE(QString::fromStdString(calls[0].phone), QStringLiteral("55 11 é"));
    QCOMPARE(QString::fromStdString(calls[0].arg11), QStringLiteral("API LAYOUT 2 : Cobrança"));
    QVERIFY(run.logMessages().contains(text::kAnalysing + QStringLiteral("(3) 55 11 é;João;até sexta")));
}

namespace {

// Clicks the named controls once, from inside the send's first log line, which comes
// before Button1 is disabled. Notes whether Button1 was still enabled then.
struct NestedClicks {
    // Counts how often the posted clicks were due. A test that expects 1 also proves that they
    // happened at all; with 0 its other checks would pass without testing anything.
    int served = 0;
    bool button1WasEnabled = false;
};

// The hook runs while the file dialog is open and posts the clicks with a zero timer, so they are
// served when the send next lets the event loop run. The fixture and the clicks are captured by
// reference and must outlive the send; the names are copied.
void clickFromTheFirstLogLine(InstantFixture& run, NestedClicks& clicks, const QStringList& names) {
    run.dialogs.setWhileOpen([&run, &clicks, names](const ScriptedDialogs::Box& box) {
        if (box.kind != ScriptedDialogs::Kind::File || clicks.served > 0) return;
        QTimer::singleShot(0, run.form.get(), [&run, &clicks, names] {
            // Raised before the clicks are made, so a file dialog opened by a nested send would
            // find it above zero and post no further round.
            if (clicks.served++ > 0) return;
            clicks.button1WasEnabled = run.button("Button1")->isEnabled();
            for (const QString& name : names) QTest::mouseClick(run.form->findChild<QWidget*>(name), Qt::LeftButton);
        });
    });
}

}  // namespace

void InstantSendE2eTest::clicksDuringASendStartNothing() {
    InstantFixture run;
    const auto batch = instant_e2e::generateBatch(150);
    const QString path = run.writeFile("remessa.txt", batch.bytes);
    // A second answer is queued, so a nested send would find a file and run.
    run.dialogs.queueFile(path);
    run.dialogs.queueFile(path);
    auto* checkBox = run.form->findChild<QCheckBox*>("CheckBox1");
    NestedClicks clicks;
    clickFromTheFirstLogLine(run, clicks, {"Button1", "CheckBox1"});

    run.clickSend();

    QCOMPARE(clicks.served, 1);
    QVERIFY(clicks.button1WasEnabled);
    QCOMPARE(run.dialogs.shownOf(ScriptedDialogs::Kind::File).size(), std::size_t{1});
    QCOMPARE(run.logMessages(), instant_e2e::expectedLog(path, batch));
    QCOMPARE(run.sim->server.store().calls().size(), batch.expected.size());
    QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message), std::vector<QString>{countBox(148)});
    // The mode switch kept its state, and so did what it governs.
    QVERIFY(!checkBox->isChecked());
    QVERIFY(!run.button("Button5")->isEnabled());
    // Once the send is over the switch works again.
    QTest::mouseClick(checkBox, Qt::LeftButton);
    QVERIFY(checkBox->isChecked());
    QVERIFY(run.button("Button5")->isEnabled());
}

void InstantSendE2eTest::clicksOnTheScheduledControlsDuringASendDoNothing() {
    InstantFixture run;
    const auto batch = instant_e2e::generateBatch(150);
    const QString path = run.writeFile("remessa.txt", batch.bytes);
    auto* checkBox = run.form->findChild<QCheckBox*>("CheckBox1");
    // Scheduled mode on and its file chosen, so Button2, Button4 and Button5 all answer clicks.
    QTest::mouseClick(checkBox, Qt::LeftButton);
    run.dialogs.queueFile(path);
    QTest::mouseClick(run.button("Button2"), Qt::LeftButton);
    QCOMPARE(run.qtdDestinos(), 148);
    const QString button2Caption = run.button("Button2")->text();
    const auto logBefore = run.logMessages().size();
    run.dialogs.queueFile(path);  // the instant send's
    run.dialogs.queueFile(path);  // would feed a nested Button2 or Button1
    NestedClicks clicks;
    clickFromTheFirstLogLine(run, clicks, {"Button1", "Button2", "Button4", "Button5", "CheckBox1"});

    run.clickSend();

    QCOMPARE(clicks.served, 1);
    QCOMPARE(run.dialogs.shownOf(ScriptedDialogs::Kind::File).size(), std::size_t{2});
    // A scheduled send served here would have checked its empty schedule and said so in a box.
    QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message), std::vector<QString>{countBox(148)});
    QVERIFY(run.dialogs.shownOf(ScriptedDialogs::Kind::Confirmation).empty());
    QCOMPARE(run.logMessages().mid(logBefore), instant_e2e::expectedLog(path, batch));
    QCOMPARE(run.sim->server.store().calls().size(), batch.expected.size());
    QVERIFY(checkBox->isChecked());
    QCOMPARE(run.button("Button2")->text(), button2Caption);
    QCOMPARE(run.qtdDestinos(), 148);
    for (const char* name : {"Button2", "Button4", "Button5"}) QVERIFY2(run.button(name)->isEnabled(), name);
}

QTEST_MAIN(InstantSendE2eTest)
#include "InstantSendE2eTest.moc"
