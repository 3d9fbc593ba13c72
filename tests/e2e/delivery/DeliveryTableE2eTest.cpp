// Every recipient stored once, or named as not stored: the instant and the scheduled
// send of a 250-recipient file through the real window against the simulator, under
// each fault, and then the pendentes file sent as it is.
#include <QFile>
#include <QTimer>
#include <QtTest>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DesignTexts.h"
#include "ScheduledFixture.h"
#include "sim/Reply.h"

namespace {

constexpr int kRecipients = 250;

enum class Fault {
    None,
    RefusedPhone,
    EarlyRefusedPhone,
    CallRefusedOnce,
    ServerGone,
    LostAcknowledgement,
    FinalRefused,
    NulByte
};
enum class Mode { Instant, Scheduled };

// Recipient n (from 1): its phone, and its line with a NUL byte in it when asked.
std::string phoneOf(int n) {
    return "55119" + std::to_string(10000000 + n);
}

QByteArray batchFile(int nulRecipient) {
    QByteArray bytes = "Layout entrega\r\nOla $par1$, pedido $par2$\r\n";
    for (int n = 1; n <= kRecipients; ++n) {
        QByteArray line =
            QByteArray::fromStdString(phoneOf(n)) + ";Nome " + QByteArray::number(n) + ";P" + QByteArray::number(n);
        if (n == nulRecipient) line.insert(line.indexOf(";P"), QByteArray(1, '\0'));
        bytes += line + "\r\n";
    }
    return bytes;
}

struct Row {
    std::string linha, telefone, envio, situacao, detalhe;
};

// The report's rows, quoted fields and line breaks inside them read as a spreadsheet does.
std::vector<Row> readReport(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    std::string text = file.readAll().toStdString();
    if (text.rfind("\xEF\xBB\xBF", 0) != 0) return {};
    text.erase(0, 3);
    std::vector<std::vector<std::string>> records(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            records.back().push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            records.back().push_back(field);
            field.clear();
            records.emplace_back();
            ++i;
        } else {
            field += c;
        }
    }
    records.pop_back();  // after the last CR LF
    std::vector<Row> rows;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const auto& f = records[r];
        if (f.size() != 5) return {};
        rows.push_back(Row{f[0], f[1], f[2], f[3], f[4]});
    }
    return rows;
}

std::multiset<std::string> storedPhones(const std::vector<sim::NewDocCall>& calls) {
    std::multiset<std::string> phones;
    for (const auto& call : calls) phones.insert(call.phone);
    return phones;
}

// The phones of a batch file's recipient lines (field 1), and which of them hold a NUL byte.
std::vector<std::string> recipientPhones(const QByteArray& bytes, std::set<std::string>* withNul = nullptr) {
    std::vector<std::string> phones;
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 2; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        const std::string phone = line.left(line.indexOf(';')).toStdString();
        phones.push_back(phone);
        if (withNul && line.contains('\0')) withNul->insert(phone);
    }
    return phones;
}

}  // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Mode)

class DeliveryTableE2eTest : public QObject {
    Q_OBJECT

private slots:
    void everyRecipientStoredOnceOrNamed_data();
    void everyRecipientStoredOnceOrNamed();
};

void DeliveryTableE2eTest::everyRecipientStoredOnceOrNamed_data() {
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("gravado");
    QTest::addColumn<int>("naoGravado");
    QTest::addColumn<int>("incerto");
    QTest::addColumn<bool>("errorBox");
    // Instant: submissions of recipients 1-98, 99-198 and the final 199-250.
    // Scheduled, rows of 150 and 100: 1-100, the first row's final 101-150, then 151-250.
    const struct {
        const char* name;
        Fault fault;
        int instant[3];
        int scheduled[3];
        bool errorBox;
    } cases[] = {
        {"no fault", Fault::None, {250, 0, 0}, {250, 0, 0}, false},
        // Instant: refused on its own, kept, refused again with the final: dropped.
        // Scheduled: in a row's final submission, the send ends there and row 2 is never reached.
        {"phone of recipient 150 refused", Fault::RefusedPhone, {249, 1, 0}, {149, 101, 0}, true},
        // Refused in the first submission and again in the next: dropped long before the last one,
        // which stores everything it holds. Still no success box.
        {"phone of recipient 50 refused", Fault::EarlyRefusedPhone, {249, 1, 0}, {149, 101, 0}, true},
        {"call 150 refused once", Fault::CallRefusedOnce, {250, 0, 0}, {250, 0, 0}, false},
        // The link breaks in the batch of call 120: that batch is uncertain, the rest never goes.
        {"server gone after call 120", Fault::ServerGone, {98, 52, 100}, {100, 100, 50}, true},
        {"acknowledgement lost", Fault::LostAcknowledgement, {98, 52, 100}, {100, 100, 50}, true},
        {"final submission refused", Fault::FinalRefused, {249, 1, 0}, {149, 101, 0}, true},
        // The driver ends the text at the NUL, so the server refuses that statement.
        {"NUL byte in recipient 150", Fault::NulByte, {249, 1, 0}, {149, 101, 0}, true},
    };
    for (const auto& c : cases) {
        QTest::addRow("instant, %s", c.name)
            << Mode::Instant << c.fault << c.instant[0] << c.instant[1] << c.instant[2] << c.errorBox;
        QTest::addRow("scheduled, %s", c.name)
            << Mode::Scheduled << c.fault << c.scheduled[0] << c.scheduled[1] << c.scheduled[2] << c.errorBox;
    }
}

void DeliveryTableE2eTest::everyRecipientStoredOnceOrNamed() {
    QFETCH(Mode, mode);
    QFETCH(Fault, fault);
    QFETCH(int, gravado);
    QFETCH(int, naoGravado);
    QFETCH(int, incerto);
    QFETCH(bool, errorBox);

    auto run = std::make_unique<scheduled_e2e::ScheduledFixture>();
    QVERIFY(run->ready());
    const QByteArray bytes = batchFile(fault == Fault::NulByte ? 150 : 0);
    const QString path = run->writeFile("entrega.txt", bytes);
    sim::Faults& faults = run->sim->server.faults();
    switch (fault) {
        case Fault::None:
        case Fault::NulByte: break;
        case Fault::RefusedPhone: faults.failPhone(phoneOf(150)); break;
        case Fault::EarlyRefusedPhone: faults.failPhone(phoneOf(50)); break;
        case Fault::CallRefusedOnce:
            faults.failCall(150, sim::Faults::refusedByServer(), sim::CallErrorKind::Raiserror);
            break;
        case Fault::ServerGone: faults.exitAfterCalls(120, [] { throw sim::DropConnection(); }); break;
        case Fault::LostAcknowledgement: break;  // armed below, just before its submission
        case Fault::FinalRefused: faults.failPhone(phoneOf(mode == Mode::Instant ? 240 : 120)); break;
    }
    // The submission whose reply is lost: the instant send's second, the scheduled first row's final.
    const QString beforeLostReply =
        QString::fromUtf8(mode == Mode::Instant ? std::string(design_texts::kWritingAt) + "200"
                                                : std::string(design_texts::kWritingFinal) + "as 2010/12/25 08:00");
    bool armed = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (armed || fault != Fault::LostAcknowledgement) return;
        if (!run->logMessages().contains(beforeLostReply)) return;
        armed = true;
        faults.dropAfterBatch(1);
    });
    watcher.start(0);

    // The question a NUL byte raises: the operator sends anyway.
    if (fault == Fault::NulByte) run->dialogs.queueQuestion(app::ScriptedDialogs::QuestionKey::Sim);
    if (mode == Mode::Instant) {
        run->dialogs.queueFile(path);
        run->button("Button1")->click();
    } else {
        run->choose(path);
        QVERIFY(run->addRows({{"150", "25/12/2010", "08:00"}, {"100", "26/12/2010", "09:30"}}));
        run->send();
    }
    watcher.stop();
    QCOMPARE(armed, fault == Fault::LostAcknowledgement);

    const QStringList log = run->logMessages();
    QVERIFY2(log.contains(QString::fromStdString(design_texts::deliveryCounts(gravado, naoGravado, incerto))),
             qPrintable(log.filter(QString::fromUtf8(design_texts::kDeliveryCounts)).join(QLatin1Char('|')) + " / " +
                        (run->boxTexts(app::ScriptedDialogs::Kind::Error).empty()
                             ? QString()
                             : run->boxTexts(app::ScriptedDialogs::Kind::Error).front())));
    QCOMPARE(run->dialogs.shownOf(app::ScriptedDialogs::Kind::Error).empty(), !errorBox);
    QCOMPARE(run->boxTexts(app::ScriptedDialogs::Kind::Message).empty(), errorBox);
    if (errorBox)
        QVERIFY(run->boxTexts(app::ScriptedDialogs::Kind::Error)
                    .front()
                    .contains(QString::fromStdString(design_texts::notStoredCount(naoGravado, incerto))));

    const QString reportPath = run->lastReportPath();
    const std::vector<Row> rows = readReport(reportPath);
    QCOMPARE(static_cast<int>(rows.size()), kRecipients);
    const auto stored = storedPhones(run->calls());

    // 1. Nothing is stored twice.
    for (const auto& phone : stored) QCOMPARE(static_cast<int>(stored.count(phone)), 1);

    // 2. Every gravado row is in the store, every nao_gravado row is not.
    std::map<std::string, int> counted;
    std::set<std::string> uncertain;
    for (const Row& row : rows) {
        ++counted[row.situacao];
        const bool inStore = stored.count(row.telefone) == 1;
        if (row.situacao == "gravado") QVERIFY2(inStore, row.linha.c_str());
        if (row.situacao == "nao_gravado") {
            QVERIFY2(!inStore, row.linha.c_str());
            QVERIFY2(!row.detalhe.empty(), row.linha.c_str());
        }
        if (row.situacao == "incerto") uncertain.insert(row.telefone);
        QCOMPARE(row.envio, mode == Mode::Instant         ? std::string("0")
                            : std::stoi(row.linha) <= 152 ? std::string("2010/12/25 08:00")
                                                          : std::string("2010/12/26 09:30"));
    }
    QCOMPARE(counted["gravado"], gravado);
    QCOMPARE(counted["nao_gravado"], naoGravado);
    QCOMPARE(counted["incerto"], incerto);

    // 3. Store and pendentes together hold every recipient that is not uncertain, each once.
    QString pendentesPath = reportPath;
    pendentesPath.replace(QStringLiteral(".csv"), QStringLiteral("-pendentes.txt"));
    QFile pendentesFile(pendentesPath);
    QByteArray pendentes;
    if (naoGravado > 0) {
        QVERIFY(pendentesFile.open(QIODevice::ReadOnly));
        pendentes = pendentesFile.readAll();
        QVERIFY(pendentes.startsWith("Layout entrega\r\nOla $par1$, pedido $par2$\r\n"));
    } else {
        QVERIFY(!pendentesFile.exists());
    }
    std::set<std::string> withNul;
    const std::vector<std::string> pending = recipientPhones(pendentes, &withNul);
    QCOMPARE(static_cast<int>(pending.size()), naoGravado);
    for (const std::string& phone : recipientPhones(bytes)) {
        if (uncertain.count(phone)) {
            QVERIFY(std::find(pending.begin(), pending.end(), phone) == pending.end());
            continue;
        }
        const int inPendentes = static_cast<int>(std::count(pending.begin(), pending.end(), phone));
        QCOMPARE(static_cast<int>(stored.count(phone)) + inPendentes, 1);
    }
    // The lines come back byte for byte as they were read.
    for (const QByteArray& line : pendentes.split('\n').mid(2)) {
        if (line.isEmpty()) continue;
        QVERIFY(line.endsWith('\r'));
        QVERIFY(bytes.contains(line + '\n'));
    }
    if (naoGravado == 0) return;

    // 4. The pendentes file, sent as it is, stores exactly the missing ones (a line the
    // server refuses again stays missing, and is named again).
    run.reset();
    window_test::WindowOnSimulator resend(/*activate=*/false);
    const QString resendPath = resend.writeFile("pendentes.txt", pendentes);
    if (!withNul.empty()) resend.dialogs.queueQuestion(app::ScriptedDialogs::QuestionKey::Sim);
    resend.dialogs.queueFile(resendPath);
    resend.button("Button1")->click();
    std::multiset<std::string> expected;
    for (const std::string& phone : pending)
        if (!withNul.count(phone)) expected.insert(phone);
    QCOMPARE(storedPhones(resend.calls()), expected);
    const int refusedAgain = static_cast<int>(withNul.size());
    QVERIFY(resend.logMessages().contains(
        QString::fromStdString(design_texts::deliveryCounts(naoGravado - refusedAgain, refusedAgain, 0))));
}

QTEST_MAIN(DeliveryTableE2eTest)
#include "DeliveryTableE2eTest.moc"
