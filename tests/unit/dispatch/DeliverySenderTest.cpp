// The sender against a store in memory: what a lock time-out does to a
// submission, and that the statements it held back get their retry.
#include <gtest/gtest.h>

#include <string>

#include "DesignTexts.h"
#include "FakeStore.h"
#include "ScriptedWindow.h"
#include "dispatch/DeliverySender.h"
#include "gateway/DatabaseError.h"
#include "gateway/Literals.h"

namespace dispatch::test {
namespace {

class DeliverySenderTest : public ::testing::Test {
protected:
    FakeStore store;
    ScriptedWindow window;
    // One settled row in memory: every test here also runs through the spill files.
    DeliveryReport report{1};

    void SetUp() override { ASSERT_TRUE(store.ConnectMessageStore(window)); }

    void append(DeliveryBatch& batch, int n) {
        const std::string phone = "5511" + std::to_string(n);
        const ReportRow row = report.add(batch::LineNumber(n + 2), phone, "0", phone + ";x");
        batch.append(gateway::NewDocStatement(12, 7, "0", "m" + std::to_string(n), phone, "L"), row);
    }
};

TEST_F(DeliverySenderTest, StatementsHeldBackByALockGoOutWithTheNextSubmission) {
    DeliverySender sender(store, window, report);
    DeliveryBatch batch;
    for (int n = 1; n <= 3; ++n) append(batch, n);
    store.lockHeld = true;
    sender.SubmitBatch(batch);
    store.lockHeld = false;
    EXPECT_EQ(window.log.back(), design_texts::kWriteFailed);
    EXPECT_EQ(batch.size(), 3u);
    EXPECT_EQ(store.storedCalls, 0u);
    for (std::size_t i = 0; i < report.size(); ++i) {
        const DeliveryRow row = report.row(ReportRow(i));
        EXPECT_EQ(row.situacao, Situacao::NaoGravado);
        EXPECT_EQ(row.detalhe, "erro 1222: Lock request time out period exceeded.");
    }

    for (int n = 4; n <= 5; ++n) append(batch, n);
    sender.SubmitFinal(batch);
    EXPECT_TRUE(batch.isEmpty());
    EXPECT_EQ(store.storedCalls, 5u);
    EXPECT_EQ(report.counts().gravado, 5);
}

TEST_F(DeliverySenderTest, ALockThatOutlastsTheFinalSubmissionEndsItWithTheServersMessage) {
    DeliverySender sender(store, window, report);
    DeliveryBatch batch;
    for (int n = 1; n <= 4; ++n) append(batch, n);
    store.lockHeld = true;
    EXPECT_FALSE(sender.SubmitFinal(batch)) << "a final submission that stored nothing ended as a success";
    EXPECT_EQ(sender.lastMessage().text, "Lock request time out period exceeded.");
    EXPECT_EQ(store.storedCalls, 0u);
    EXPECT_EQ(report.counts().naoGravado, 4);
    EXPECT_FALSE(sender.halted());
}

TEST_F(DeliverySenderTest, AfterABrokenLinkTheRestIsCountedNotSentAndTheReportHasEveryRow) {
    DeliverySender sender(store, window, report);
    DeliveryBatch batch;
    for (int n = 1; n <= 2; ++n) append(batch, n);
    sender.SubmitBatch(batch);  // stored
    store.dropNextReply = true;
    for (int n = 3; n <= 4; ++n) append(batch, n);
    sender.SubmitBatch(batch);  // the link breaks: uncertain
    EXPECT_TRUE(sender.halted());
    EXPECT_FALSE(sender.interrupted());
    for (int n = 5; n <= 7; ++n) append(batch, n);
    sender.SubmitBatch(batch);  // never sent
    EXPECT_EQ(batch.size(), 3u);
    append(batch, 8);
    EXPECT_FALSE(sender.SubmitFinal(batch));

    EXPECT_EQ(store.storedCalls, 2u);
    const DeliveryCounts counts = report.counts();
    EXPECT_EQ(counts.gravado, 2);
    EXPECT_EQ(counts.incerto, 2);
    EXPECT_EQ(counts.naoGravado, 4);
    const std::string csv = report.csvText();
    EXPECT_NE(csv.find("\r\n3;55111;0;gravado;\r\n4;55112;0;gravado;\r\n5;55113;0;incerto;"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\n10;55118;0;nao_gravado;nao enviado\r\n"), std::string::npos) << csv;
    EXPECT_EQ(report.pendentesText(), "\r\n\r\n55115;x\r\n55116;x\r\n55117;x\r\n55118;x\r\n");
}

// The last submission tries a first refusal once more at once: a passing cause gets its chance.
TEST_F(DeliverySenderTest, TheFinalSubmissionRetriesAFirstRefusalOnce) {
    DeliverySender sender(store, window, report);
    DeliveryBatch batch;
    for (int n = 1; n <= 3; ++n) append(batch, n);
    store.refusals["55112"] = 2;  // the whole submission, then its own first try
    EXPECT_TRUE(sender.SubmitFinal(batch));
    EXPECT_EQ(store.attempts["55112"], 3);
    EXPECT_EQ(store.storedCalls, 3u);
    EXPECT_EQ(report.counts().gravado, 3);
}

// Refused on its own in two submissions, a statement is dropped: never tried a third time.
TEST_F(DeliverySenderTest, AStatementRefusedTwiceIsDroppedNotTriedAgain) {
    DeliverySender sender(store, window, report);
    DeliveryBatch batch;
    for (int n = 1; n <= 3; ++n) append(batch, n);
    store.refusals["55112"] = 1000;
    sender.SubmitBatch(batch);  // refused with the batch, then on its own: kept
    EXPECT_EQ(batch.size(), 1u);
    for (int n = 4; n <= 5; ++n) append(batch, n);
    sender.SubmitBatch(batch);  // the same again: dropped
    EXPECT_TRUE(batch.isEmpty());
    append(batch, 6);
    EXPECT_TRUE(sender.SubmitFinal(batch));
    EXPECT_EQ(store.attempts["55112"], 4);
    EXPECT_EQ(store.storedCalls, 5u);
    const DeliveryCounts counts = report.counts();
    EXPECT_EQ(counts.gravado, 5);
    EXPECT_EQ(counts.naoGravado, 1);
    EXPECT_EQ(sender.lastMessage().text, "Telefone recusado");
}

}  // namespace
}  // namespace dispatch::test
