// The API password as scripts hand it over without a file on disk: the first line of
// standard input, or a descriptor the script opened (a secret store's pipe). Through the
// real binary, against the simulator; the password shows on neither stream.
#include <QDir>
#include <QFile>
#include <QtTest>

#include "CliRun.h"
#include "DesignTexts.h"

namespace {

using cli_e2e::CliRun;
using testing_support::SimulatedStore;

const QString kLogin = QString::fromLatin1(SimulatedStore::kCelular);
const QString kSenha = QString::fromLatin1(SimulatedStore::kSenhaApi);

}  // namespace

class CliPasswordE2eTest : public QObject {
    Q_OBJECT

private slots:
    void fromAPipeOrADescriptor_data() {
        QTest::addColumn<QString>("script");  // "$0" is remessa-cli, $SENHA the password to hand over
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errText");
        const QString testar = QStringLiteral("\"$0\" testar --login ") + kLogin;
        QTest::newRow("standard input") << testar + " --senha-stdin" << (kSenha + "\nmais\n").toUtf8() << 0
                                        << QString();
        QTest::newRow("standard input, CR LF")
            << testar + " --senha-stdin" << (kSenha + "\r\n").toUtf8() << 0 << QString();
        QTest::newRow("standard input, wrong")
            << testar + " --senha-stdin" << QByteArray("errada\n") << 2 << QString(design_texts::kUserNotFound);
        QTest::newRow("standard input, empty")
            << testar + " --senha-stdin" << QByteArray() << 2
            << QStringLiteral("sem senha: a entrada padrão terminou sem nenhuma linha");
        QTest::newRow("descriptor from a process")
            << testar + " --senha-fd 3 3< <(printf '%s\\n' \"$SENHA\")" << QByteArray() << 0 << QString();
        QTest::newRow("descriptor from a here-string")
            << testar + " --senha-fd 4 4<<<\"$SENHA\"" << QByteArray() << 0 << QString();
        QTest::newRow("descriptor not open") << testar + " --senha-fd 9" << QByteArray() << 2
                                             << QStringLiteral("não foi possível ler a senha de o descritor 9");
    }

    void fromAPipeOrADescriptor() {
        QFETCH(QString, script);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, errText);
        CliRun cli;
        cli.environment.remove(QStringLiteral("REMESSA_SENHA"));
        cli.environment.insert(QStringLiteral("SENHA"), kSenha);
        const auto result = cli.runScript(script, input);
        const QByteArray what = (script + "\n--- out:\n" + result.out + "--- err:\n" + result.err).toUtf8();
        QVERIFY2(result.exitCode == exitCode, what.constData());
        if (errText.isEmpty()) QVERIFY2(result.err.isEmpty(), what.constData());
        else QVERIFY2(result.err.contains(errText), what.constData());
        if (exitCode == 0) QVERIFY2(result.out.contains(QString(design_texts::kIdentified)), what.constData());
        QVERIFY2(!result.out.contains(kSenha) && !result.err.contains(kSenha), what.constData());
    }

    // A batch from a pipe and the password from a descriptor: the batch is sent whole.
    void aSendWithTheBatchOnStandardInput() {
        CliRun cli;
        cli.environment.remove(QStringLiteral("REMESSA_SENHA"));
        cli.environment.insert(QStringLiteral("SENHA"), kSenha);
        const auto result = cli.runScript(
            QStringLiteral("\"$0\" enviar - --login ") + kLogin + " --senha-fd 3 3< <(printf '%s\\n' \"$SENHA\")",
            "Layout\r\nOla $par1$\r\n11987650001;Ana\r\n11987650002;Bia\r\n");
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(int(cli.calls().size()), 2);
        // The pipe is named as such, not after the private copy that is gone afterwards.
        QVERIFY2(result.out.contains(QStringLiteral("Abrindo arquivo : entrada padrão")), qPrintable(result.out));
    }
};

QTEST_MAIN(CliPasswordE2eTest)
#include "CliPasswordE2eTest.moc"
