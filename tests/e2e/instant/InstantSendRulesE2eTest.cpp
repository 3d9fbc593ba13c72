// "Enviar Remessa Instantânea" through the real window with an opt-out list and sending
// hours: the store holds no listed phone, the box counts what was stored, and outside
// the hours the operator is asked before anything else.
#include <QDate>
#include <QtTest>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "DesignTexts.h"
#include "InstantFixture.h"
#include "dispatch/OptOutList.h"
#include "gateway/ConnectionSettings.h"

using app::ScriptedDialogs;
using instant_e2e::InstantFixture;

class InstantSendRulesE2eTest : public QObject {
    Q_OBJECT

private slots:
    void theStoreHoldsNoListedPhoneAndTheBoxCountsTheStoredOnes() {
        InstantFixture run;
        const auto batch = instant_e2e::generateBatch(150);  // recipients on lines 3 to 150
        const std::filesystem::path list = dispatch::defaultOptOutPath();
        std::filesystem::create_directories(list.parent_path());
        // Lines 4 and 100 (the one a submission follows), the second without its country code.
        std::ofstream(list, std::ios::trunc) << batch.expected[1].first << "\n"
                                             << batch.expected[97].first.substr(2) << "\n";
        ::chmod(list.c_str(), 0600);
        run.dialogs.queueFile(run.writeFile("remessa.txt", batch.bytes));

        run.clickSend();
        std::filesystem::remove(list);

        const auto calls = run.calls();
        QCOMPARE(calls.size(), batch.expected.size() - 2);
        for (const auto& call : calls) {
            QVERIFY(call.phone != batch.expected[1].first);
            QVERIFY(call.phone != batch.expected[97].first);
        }
        QCOMPARE(run.batchSizes(), (std::vector<std::size_t>{96, 50}));
        const QStringList log = run.logMessages();
        QVERIFY(log.contains(QStringLiteral("Gravando em 100")));
        QVERIFY(
            log.contains(QStringLiteral("Entrega : 146 gravado(s), 0 nao gravado(s), 0 incerto(s), 2 bloqueado(s)")));
        QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message),
                 std::vector<QString>{design_texts::kInstantDone +
                                      QStringLiteral("146 registros\r\n2 na lista de bloqueio")});
        QVERIFY(run.boxTexts(ScriptedDialogs::Kind::Error).empty());
    }

    // A list others may read: nothing is sent, and the error box names the file and the fix.
    void aListOthersMayReadStopsTheSendWithTheFixInTheErrorBox() {
        InstantFixture run;
        const std::filesystem::path list = dispatch::defaultOptOutPath();
        std::filesystem::create_directories(list.parent_path());
        std::ofstream(list, std::ios::trunc) << "5511987650002\n";
        ::chmod(list.c_str(), 0644);
        run.dialogs.queueFile(run.writeFile("remessa.txt", instant_e2e::generateBatch(5).bytes));
        run.clickSend();
        const QString shown = QString::fromStdString(list.string());
        QCOMPARE(
            run.boxTexts(ScriptedDialogs::Kind::Error),
            std::vector<QString>{QStringLiteral("A lista de bloqueio não pode ser lida: nada foi enviado, confira o "
                                                "registro de atividades !\r\nA lista de bloqueio ") +
                                 shown +
                                 QStringLiteral(" pode ser lida ou alterada por outros usuarios; deixe-a so para "
                                                "o dono com chmod 600 ") +
                                 shown});
        QCOMPARE(run.dialogs.shownOf(ScriptedDialogs::Kind::Error).front().title,
                 QStringLiteral("Vuvaz ev OZE - Layout 2 - versão 2.0c"));
        QVERIFY(run.boxTexts(ScriptedDialogs::Kind::Message).empty());
        QVERIFY(run.calls().empty());
        std::filesystem::remove(list);
    }

    void outsideTheHoursTheQuestionComesFirstAndNaoIsTheDefault() {
        InstantFixture run;
        // Tomorrow only, so the question names the day with the hours.
        static const char* const kDays[] = {"seg", "ter", "qua", "qui", "sex", "sab", "dom"};
        const QString days = QString::fromLatin1(kDays[QDate::currentDate().dayOfWeek() % 7]);
        std::ofstream(gateway::defaultSettingsPath(), std::ios::app)
            << "envio.Horario=07:00-19:00\nenvio.Dias=" << days.toStdString() << "\n";
        const auto batch = instant_e2e::generateBatch(5);
        const QString path = run.writeFile("remessa.txt", batch.bytes);
        const QString question =
            QStringLiteral("Fora do horário de envio (07:00-19:00, %1). Enviar mesmo assim ?").arg(days);

        run.dialogs.queueQuestion(ScriptedDialogs::QuestionKey::Enter);
        run.clickSend();
        QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Question), std::vector<QString>{question});
        QCOMPARE(run.dialogs.shownOf(ScriptedDialogs::Kind::File).size(), std::size_t{0});
        QVERIFY(run.logMessages().isEmpty());
        QVERIFY(run.calls().empty());
        QVERIFY(run.button("Button1")->isEnabled());

        run.dialogs.clear();
        run.dialogs.queueQuestion(ScriptedDialogs::QuestionKey::Sim);
        run.dialogs.queueFile(path);
        run.clickSend();
        QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Question), std::vector<QString>{question});
        QCOMPARE(run.logMessages().value(0),
                 QStringLiteral("Fora do horario de envio (07:00-19:00, %1) : enviado mesmo assim").arg(days));
        QCOMPARE(run.calls().size(), batch.expected.size());
        QCOMPARE(run.boxTexts(ScriptedDialogs::Kind::Message),
                 std::vector<QString>{design_texts::kInstantDone + QStringLiteral("3 registros")});
    }
};

QTEST_MAIN(InstantSendRulesE2eTest)
#include "InstantSendRulesE2eTest.moc"
