// The scheduled send through the real window with an opt-out list and sending hours:
// what the store receives, what the operator is shown, and what is never asked.
#include <QtTest>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "DesignTexts.h"
#include "ScheduledFixture.h"
#include "dispatch/OptOutList.h"
#include "gateway/ConnectionSettings.h"

using app::ScriptedDialogs;
using scheduled_e2e::Batch;
using scheduled_e2e::ScheduledFixture;

namespace {

const QString kDone = QString(design_texts::kScheduledDone);

// The list for this run of the window; gone again when the test ends.
class ListFile {
public:
    // path_ already holds its value here, because default member initialisers run before the
    // constructor body. The unnamed stream is destroyed at the end of its statement, so the text
    // is flushed and the file closed before its mode is changed.
    explicit ListFile(const std::string& text) {
        std::filesystem::create_directories(path_.parent_path());
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
        ::chmod(path_.c_str(), 0600);
    }
    ~ListFile() { std::filesystem::remove(path_); }
    // One object stands for one file on disk: the first copy to be destroyed would remove the list
    // while the other was still in use.
    ListFile(const ListFile&) = delete;
    ListFile& operator=(const ListFile&) = delete;

private:
    std::filesystem::path path_ = dispatch::defaultOptOutPath();
};

}  // namespace

class ScheduledSendRulesE2eTest : public QObject {
    Q_OBJECT

private slots:
    // The rows ask for 2 + 3 recipients out of a batch of five. The first row takes indexes 0 and
    // 1, the second 2, 3 and 4, and the listed ones (1 and 3) use up their places without being
    // sent.
    void listedRecipientsKeepTheirPlacesAndNeverReachTheStore() {
        ScheduledFixture run;
        QVERIFY(run.ready());
        const Batch batch = scheduled_e2e::makeBatch(5);
        // The fourth written for people: only its digits count.
        const ListFile list(batch.expected[1].first + "\n# e o quarto\n55 (21) 000-0004\n");
        run.chooseFile(batch.bytes);
        QVERIFY(run.addRows({{"2", "25/12/2030", "08:00"}, {"3", "26/12/2030", "09:30"}}));
        run.send();

        const auto calls = run.calls();
        // Five recipients less the two listed leave three calls, for indexes 0, 2 and 4.
        QCOMPARE(calls.size(), std::size_t{3});
        QCOMPARE(calls[0].phone, batch.expected[0].first);
        QCOMPARE(calls[0].sendAt, std::string("2030/12/25 08:00"));
        // This pins the place-keeping: had the blocked index 1 freed its place, index 2 would have
        // moved up into the first row and gone out at 08:00 on the 25th.
        QCOMPARE(calls[1].phone, batch.expected[2].first);
        QCOMPARE(calls[1].sendAt, std::string("2030/12/26 09:30"));
        QCOMPARE(calls[2].phone, batch.expected[4].first);
        const QStringList log = run.logMessages();
        QVERIFY2(log.contains(QStringLiteral("Bloqueado pela lista : %1 (linha 4)")
                                  .arg(QString::fromStdString(batch.expected[1].first))),
                 qPrintable(log.join('\n')));
        QVERIFY2(log.contains(QStringLiteral("Bloqueado pela lista : %1 (linha 6)")
                                  .arg(QString::fromStdString(batch.expected[3].first))),
                 qPrintable(log.join('\n')));
        QVERIFY(log.contains(QStringLiteral("Entrega : 3 gravado(s), 0 nao gravado(s), 0 incerto(s), 2 bloqueado(s)")));
        // The whole vector is compared, so exactly one message box may appear, with the blocked
        // count added to the usual closing text after a line break.
        QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message),
                 std::vector<QString>{kDone + QStringLiteral("\r\n2 na lista de bloqueio")});
    }

    void aRowOutsideTheHoursIsRefusedBeforeTheConfirmation() {
        ScheduledFixture run;
        QVERIFY(run.ready());
        // Append mode keeps the settings already in the file. The temporary stream closes at the
        // end of the statement, so both lines are on disk before the batch is chosen.
        std::ofstream(gateway::defaultSettingsPath(), std::ios::app)
            << "envio.Horario=08:00-18:00\nenvio.Dias=seg-sex\n";
        const Batch batch = scheduled_e2e::makeBatch(5);
        run.chooseFile(batch.bytes);
        // 25/12/2030 is a Wednesday, 28/12/2030 a Saturday.
        QVERIFY(
            run.addRows({{"2", "25/12/2030", "08:00"}, {"0", "28/12/2030", "08:00"}, {"3", "28/12/2030", "09:30"}}));
        run.send(/*queueYes=*/false);
        // Row 1 sits exactly on the opening time, 08:00 on a Wednesday, and passes. Row 2 falls on
        // a Saturday too, but asks for 0 recipients and isn't reported. The refusal therefore
        // names row 3, counted from 1 with the empty row included.
        QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message),
                 std::vector<QString>{QStringLiteral(
                     "A linha 3 da programação está fora do horário de envio (08:00-18:00, seg-sex), confira !")});
        QVERIFY(run.boxTexts(ScriptedDialogs::Kind::Confirmation).empty());
        QVERIFY(run.calls().empty());
        QVERIFY(run.button("Button5")->isEnabled());
    }
};

// Supplies main() and runs the private slots as tests. The class with Q_OBJECT lives in a .cpp, so
// the moc output has to be included after it.
QTEST_MAIN(ScheduledSendRulesE2eTest)
#include "ScheduledSendRulesE2eTest.moc"
