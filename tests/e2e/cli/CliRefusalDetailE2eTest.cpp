// remessa-cli against the simulator's refusals: the report names each refused row by the
// server's error number, before the server's own words, and the store holds none of them.
#include <QDir>
#include <QTest>

#include <map>
#include <memory>
#include <string>

#include "CliRun.h"
#include "InstantFixture.h"
#include "ReportFiles.h"

namespace {

using cli_e2e::CliRun;
using testing_support::SimulatedStore;

// Sends a small batch through remessa-cli while the simulator refuses one recipient or all of
// them, then checks the delivery report against the store. The data table gives each fault with
// the exact detail text its refused rows must carry. The test sets the fault, runs the process,
// and reads the report and the stored calls afterwards. A refused row must be absent from the
// store, and each other row must be there exactly once.
constexpr const char* kRefusedPhone = "5511900000005";

// Travels through the data table as an int and is cast back in the switch.
enum class Fault { RefusedPhone, ConversionError, UnknownProcedure, LockTimeout };

// Sets number, state and text and leaves the message's other fields at their defaults; the fault
// is raised as a run-time error.
sim::CallFault callFault(std::int32_t number, std::uint8_t state, std::string text) {
    sim::ServerMessage error;
    error.number = number;
    error.state = state;
    error.text = std::move(text);
    return sim::CallFault{error, sim::CallErrorKind::RunTime};
}

// The one delivery report the run left.
QString reportOf(const CliRun& cli) {
    const QDir folder(cli.entregasFolder());
    const QStringList reports = folder.entryList({QStringLiteral("*.csv")}, QDir::Files);
    // Two reports are as wrong as none: both give an empty path, which the caller's check turns
    // into a failure.
    return reports.size() == 1 ? folder.filePath(reports.front()) : QString();
}

}  // namespace

class CliRefusalDetailE2eTest : public QObject {
    Q_OBJECT

private slots:
    void refusedRowsBeginWithTheServersNumber_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("everyRow");  // the lock refuses every recipient, not just one
        QTest::addColumn<QString>("detalhe");
        // 50000 is the number SQL Server gives a RAISERROR that carries its own text; this row
        // uses the simulator's default refusal.
        QTest::newRow("RAISERROR with a number")
            << int(Fault::RefusedPhone) << false << QStringLiteral("erro 50000: Recusado pelo servidor");
        QTest::newRow("conversion error") << int(Fault::ConversionError) << false
                                          << QStringLiteral("erro 8114: Error converting data type varchar to int.");
        QTest::newRow("unknown procedure")
            << int(Fault::UnknownProcedure) << false
            << QStringLiteral("erro 2812: Could not find stored procedure 'cliente_NewDoc'.");
        QTest::newRow("lock time-out") << int(Fault::LockTimeout) << true
                                       << QStringLiteral("erro 1222: Lock request time out period exceeded.");
    }

    void refusedRowsBeginWithTheServersNumber() {
        QFETCH(int, fault);
        QFETCH(bool, everyRow);
        QFETCH(QString, detalhe);
        CliRun cli;
        const QString path = QDir(cli.config.path()).filePath(QStringLiteral("remessa.txt"));
        {
            // The inner scope closes the file, so its bytes are on disk before the process opens
            // it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(instant_e2e::generateBatch(7).bytes);
        }
        auto& faults = cli.sim->server.faults();
        // Declared outside the switch so that the lock is still held while the process runs.
        std::unique_ptr<sim::TableLock> lock;
        switch (Fault(fault)) {
            case Fault::RefusedPhone: faults.failPhone(kRefusedPhone); break;
            case Fault::ConversionError:
                // The second argument replaces the default refusal, so the same phone fails with a
                // number and text of the test's choosing.
                faults.failPhone(kRefusedPhone, callFault(8114, 1, "Error converting data type varchar to int."));
                break;
            case Fault::UnknownProcedure:
                faults.failPhone(kRefusedPhone,
                                 callFault(2812, 62, "Could not find stored procedure 'cliente_NewDoc'."));
                break;
            case Fault::LockTimeout: lock = cli.sim->server.engine().lockNewDocTable(); break;
        }

        const auto result = cli.run(
            {QStringLiteral("enviar"), path, QStringLiteral("--login"), QString::fromLatin1(SimulatedStore::kCelular)});
        // Released once the process has ended and before the store is read.
        lock.reset();
        // Refused rows give exit code 1, whether it is one of the five or all of them.
        QCOMPARE(result.exitCode, 1);

        std::map<std::string, int> inStore;
        // Counts calls per phone instead of noting presence, so a recipient stored twice would
        // show as 2 and fail below.
        for (const auto& call : cli.calls()) ++inStore[call.phone];
        const QString report = reportOf(cli);
        QVERIFY2(!report.isEmpty(), qPrintable(result.out.right(600)));
        const auto rows = testing_support::reportRows(report.toStdString());
        // The seven-line batch has five recipients after label and template, and refused ones keep
        // their row in the report.
        QCOMPARE(int(rows.size()), 5);
        for (const auto& row : rows) {
            const bool refused = everyRow || row[1] == kRefusedPhone;
            QCOMPARE(QString::fromStdString(row[3]),
                     refused ? QStringLiteral("nao_gravado") : QStringLiteral("gravado"));
            // Compared whole, not searched, so the error number must come first and a stored row
            // must have an empty detail.
            QCOMPARE(QString::fromStdString(row[4]), refused ? detalhe : QString());
            // Indexing a phone the map does not hold yields 0, which is what a refused row needs.
            QCOMPARE(inStore[row[1]], refused ? 0 : 1);
        }
    }
};

QTEST_MAIN(CliRefusalDetailE2eTest)
#include "CliRefusalDetailE2eTest.moc"
