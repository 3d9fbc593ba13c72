// How an instant send that did not store everything ends, through the real window and
// the simulator's faults: the box keeps the design's words and adds what to do next
// (the pendentes file, what to do with incerto rows), and the log says no more than
// what went out.
#include <QtTest>

#include "DesignTexts.h"
#include "InstantFixture.h"

using app::ScriptedDialogs;
using instant_e2e::InstantFixture;

namespace {

// The error box's lines after its first, which is the server's or the link's own message.
QStringList linesAfterTheFirst(const QString& text) {
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeFirst();
    return lines;
}

}  // namespace

class SendEndBoxesE2eTest : public QObject {
    Q_OBJECT

private slots:
    void theBoxSaysWhatToDoAndTheLogOnlyWhatWentOut() {
        struct Case {
            const char* name;
            std::function<void(sim::Faults&)> fault;
            std::size_t stored;  // what the store holds
            int gravado, naoGravado, incerto;
            bool finalLogged;  // "Gravando final " before the report lines
        };
        const auto batch = instant_e2e::generateBatch(252);  // 250 recipients: 98, 100 and a final 52
        const std::string refused = batch.expected[149].first;
        const Case cases[] = {
            // Batches: SET LOCK_TIMEOUT, the API user, then the submissions. The second commits
            // and its reply is lost: nothing more can go out on that link.
            {"reply lost", [](sim::Faults& f) { f.dropAfterBatch(4); }, 198, 98, 52, 100, false},
            {"one refused", [&](sim::Faults& f) { f.failPhone(refused); }, 249, 249, 1, 0, true},
        };
        for (const Case& c : cases) {
            InstantFixture run;
            const QString path = run.writeFile("remessa.txt", batch.bytes);
            run.dialogs.queueFile(path);
            c.fault(run.sim->server.faults());

            run.clickSend();

            QCOMPARE(run.calls().size(), c.stored);
            QVERIFY2(run.boxTexts(ScriptedDialogs::Kind::Message).empty(), c.name);
            const auto errors = run.boxTexts(ScriptedDialogs::Kind::Error);
            QCOMPARE(errors.size(), std::size_t{1});
            const QStringList log = run.logMessages();
            const QString pendentes = log.last();
            QVERIFY2(pendentes.startsWith(QStringLiteral("Pendentes : ") + run.entregasFolder() + u'/'),
                     qPrintable(pendentes));
            QVERIFY(pendentes.endsWith(QStringLiteral("-pendentes.txt")));
            QVERIFY(QFile::exists(pendentes.mid(QStringLiteral("Pendentes : ").size())));
            QCOMPARE(log.mid(log.size() - 3, 2), window_test::reportLines(c.gravado, c.naoGravado, c.incerto));
            QCOMPARE(log.contains(design_texts::kWritingFinal), c.finalLogged);
            QStringList expected{pendentes,
                                 QStringLiteral("%1 registro(s) nao gravado(s) e %2 incerto(s): confira o relatorio "
                                                "de entrega")
                                     .arg(c.naoGravado)
                                     .arg(c.incerto)};
            if (c.incerto > 0) expected << QStringLiteral("confira no banco os registros incertos antes de reenviar");
            expected.last() += u'.';  // the default error box's full stop
            QCOMPARE(linesAfterTheFirst(errors.front()), expected);
        }
    }

    // The store down: the design's line, then the driver's reason on a line of its own.
    void aFailedConnectionLogsTheDriversReason() {
        InstantFixture run;
        run.sim->server.faults().refuseConnections(true);
        run.dialogs.queueFile(run.writeFile("remessa.txt", instant_e2e::generateBatch(5).bytes));
        run.clickSend();
        const QStringList log = run.logMessages();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0], QStringLiteral("ERRO: banco nao conectou em 127.0.0.1"));
        QVERIFY2(log[1].startsWith(QStringLiteral("Motivo : ")) && log[1].size() > 12, qPrintable(log[1]));
        QVERIFY(!log[1].contains(QString::fromLatin1(testing_support::SimulatedStore::kLoginPassword)));
        QVERIFY(run.calls().empty());
        QVERIFY(run.button("Button1")->isEnabled());
    }
};

QTEST_MAIN(SendEndBoxesE2eTest)
#include "SendEndBoxesE2eTest.moc"
