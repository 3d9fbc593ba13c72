// Recovery against every way a send can be left behind: how far its journal got, the
// same boot or another, the batch file kept, changed or gone, and damage to the journal.
// The test knows what truly went out; the report may never contradict it, is exact
// where the journal is whole, and names every recipient.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DesignTexts.h"
#include "ReportFiles.h"
#include "ReportRows.h"
#include "TempFolder.h"
#include "dispatch/BatchCopy.h"
#include "dispatch/DeliveryReport.h"
#include "dispatch/DeliveryReportFile.h"
#include "dispatch/JournalRecovery.h"
#include "dispatch/SendJournal.h"

namespace dispatch {
namespace {

using testing_support::reportRows;
using testing_support::TempFolder;

constexpr std::size_t kRows = 8300;      // past one synced bound (8192 beyond the first round trip)
constexpr std::size_t kFirstRow = 4000;  // the schedule's first row's quantity
constexpr std::size_t kListed = 5;
constexpr std::size_t kRefused = 150;  // refused once, then sent again and never answered
const std::string kFirstWhen = "2010/12/25 08:00";
const std::string kSecondWhen = "2010/12/26 09:30";

enum class Stage { None, Header, Allow, OnTheWire, Outcomes, ReportWritten, End };
enum class Damage { None, TornTail, HeaderByte, MiddleByte, CutToHalf };
enum class BatchFile { Kept, Changed, Gone };

std::string phoneOf(std::size_t row) {
    return "55119" + std::to_string(10000000 + row);
}

// What truly became of a row: stored, refused with no later try, or perhaps sent.
enum class Truth { NeverSent, Stored, MaybeSent, Listed };

struct Case {
    Stage stage;
    bool sameBoot;
    BatchFile file;
    Damage damage;
};

class Scenario {
public:
    TempFolder folder;
    std::filesystem::path entregas = folder.path() / "entregas";
    std::filesystem::path batch;
    DeliveryReport report;
    std::vector<Truth> truth = std::vector<Truth>(kRows, Truth::NeverSent);
    std::filesystem::path journalPath;
    std::string base = "20270105-000000-lote";

    Scenario() {
        std::string file = "Layout\r\nOla $par1$\r\n";
        for (std::size_t n = 0; n < kRows; ++n) file += phoneOf(n) + ";x\r\n";
        batch = folder.write("lote.txt", file);
        for (std::size_t n = 0; n < kRows; ++n)
            report.add(batch::LineNumber(static_cast<int>(n) + 3), phoneOf(n), n < kFirstRow ? kFirstWhen : kSecondWhen,
                       phoneOf(n) + ";x");
    }

    void run(const Case& c) {
        std::filesystem::create_directories(entregas);
        auto copy = std::optional<BatchCopy>(BatchCopy::reserve(entregas, base));
        ASSERT_TRUE(copy->fill(batch));
        if (c.stage == Stage::None) {
            // Killed before its journal was published: a journal under its making, and the copy.
            folder.write("entregas/" + base + ".jornal.novo", std::string(64, '\0'));
            return;
        }
        JournalHeader header;
        header.batchFile = batch;
        header.fingerprint = fingerprintFile(batch);
        header.layoutLabel = "Layout";
        header.messageTemplate = "Ola $par1$";
        header.bootId = c.sameBoot ? currentBootId() : "another boot";
        header.scheduled = true;
        header.schedule = {{static_cast<std::int32_t>(kFirstRow), kFirstWhen},
                           {static_cast<std::int32_t>(kRows - kFirstRow), kSecondWhen}};
        header.copyName = common::Utf8Text(base + ".remessa");
        header.copySize = copy->size();
        header.copyHash = copy->hash();
        SendJournal journal = SendJournal::create(entregas, base, header);
        journalPath = journal.path();
        if (c.stage >= Stage::Allow) {
            journal.allowThrough(ReportRow(100));
            report.mark(ReportRow(kListed), Situacao::Bloqueado, kDetalheBloqueado);
            journal.recordKeptBack(report, reportRows({kListed}));
            truth[kListed] = Truth::Listed;
        }
        const auto range = [](std::size_t from, std::size_t to) {
            std::vector<ReportRow> rows;
            for (std::size_t r = from; r < to; ++r)
                if (r != kListed) rows.emplace_back(r);
            return rows;
        };
        if (c.stage >= Stage::OnTheWire) {
            journal.recordSubmitting(report, range(0, 100));
            for (const ReportRow r : range(0, 100)) truth[r.value()] = Truth::MaybeSent;
        }
        if (c.stage >= Stage::Outcomes) {
            for (const ReportRow r : range(0, 100)) {
                report.mark(r, Situacao::Gravado);
                truth[r.value()] = Truth::Stored;
            }
            journal.recordOutcome(report, range(0, 100));
            journal.recordSubmitting(report, range(100, 200));
            for (const ReportRow r : range(100, 200)) {
                report.mark(r, r == ReportRow(kRefused) ? Situacao::NaoGravado : Situacao::Gravado, "recusado");
                truth[r.value()] = Truth::Stored;
            }
            const std::vector<ReportRow> refused = reportRows({kRefused});
            journal.recordOutcome(report, range(100, kRefused));
            journal.recordOutcome(report, refused, false);  // kept for the next submission
            journal.recordOutcome(report, range(kRefused + 1, 200));
            // The next submission carries the refused one again; no answer came.
            journal.allowThrough(ReportRow(kRows));
            std::vector<ReportRow> next = range(200, 300);
            next.insert(next.begin(), ReportRow(kRefused));
            journal.recordSubmitting(report, next);
            for (const ReportRow r : next) truth[r.value()] = Truth::MaybeSent;
        }
        if (c.stage >= Stage::ReportWritten) writeDeliveryReport(report, entregas, base);
        if (c.stage >= Stage::End) {
            // The end record is written, then the process dies before the unlink.
            journal.finish();
            std::filesystem::remove(entregas / (base + ".remessa"));
            return;
        }
        // The process is gone: descriptors and locks go with it, and the copy stays.
        // (the copy object closes its descriptor, and so its lock, as a dying process would)
    }

    void damage(Damage d) {
        if (d == Damage::None || journalPath.empty() || !std::filesystem::exists(journalPath)) return;
        std::string bytes = testing_support::readAll(journalPath);
        switch (d) {
            case Damage::None: break;
            case Damage::TornTail: bytes.resize(bytes.size() - 5); break;
            case Damage::HeaderByte: bytes[64 + 20] ^= 0x40; break;  // inside the first copy of the header
            case Damage::MiddleByte: bytes[bytes.size() / 2] ^= 0x01; break;
            case Damage::CutToHalf: bytes.resize(bytes.size() / 2); break;
        }
        std::filesystem::remove(journalPath);
        folder.write("entregas/" + journalPath.filename().string(), bytes);
    }
};

std::string name(const Case& c) {
    static const char* stages[] = {"none", "header", "allow", "on the wire", "outcomes", "report written", "end"};
    static const char* damages[] = {"no damage", "torn tail", "header byte", "middle byte", "cut to half"};
    static const char* files[] = {"file kept", "file changed", "file gone"};
    return std::string(stages[static_cast<int>(c.stage)]) + ", " + (c.sameBoot ? "same boot" : "another boot") + ", " +
           files[static_cast<int>(c.file)] + ", " + damages[static_cast<int>(c.damage)];
}

// The exact report of a whole journal: the rules, row by row.
std::string expectedSituacao(const Case& c, std::size_t row) {
    if (c.stage >= Stage::Allow && row == kListed) return "bloqueado";
    const bool answered = c.stage >= Stage::Outcomes && row < 200 && row != kRefused;
    if (answered) return "gravado";
    const bool onTheWire = (c.stage == Stage::OnTheWire && row < 100) ||
                           (c.stage >= Stage::Outcomes && (row == kRefused || (row >= 200 && row < 300)));
    if (onTheWire) return "incerto";
    const std::size_t bound = c.stage >= Stage::Outcomes ? kRows + 8192 : c.stage >= Stage::Allow ? 100 + 8192 : 0;
    if (!c.sameBoot && row < bound) return "incerto";
    return "nao_gravado";
}

TEST(RecoveryTable, EveryRowIsProvenOrInDoubtAndNoneIsLost) {
    std::vector<Case> cases;
    for (const Stage stage : {Stage::None, Stage::Header, Stage::Allow, Stage::OnTheWire, Stage::Outcomes,
                              Stage::ReportWritten, Stage::End})
        for (const bool sameBoot : {true, false})
            for (const BatchFile file : {BatchFile::Kept, BatchFile::Changed, BatchFile::Gone})
                for (const Damage damage :
                     {Damage::None, Damage::TornTail, Damage::HeaderByte, Damage::MiddleByte, Damage::CutToHalf})
                    cases.push_back({stage, sameBoot, file, damage});
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c));
        Scenario s;
        s.run(c);
        if (::testing::Test::HasFatalFailure()) return;
        s.damage(c.damage);
        if (c.file == BatchFile::Changed) s.folder.write("lote.txt", "Layout\r\nOutro $par1$\r\n5599;y\r\n");
        if (c.file == BatchFile::Gone) std::filesystem::remove(s.batch);

        const auto recovered = recoverInterruptedSends(s.entregas);
        const auto left = [&](const std::string& suffix) {
            return std::filesystem::exists(s.entregas / (s.base + suffix));
        };
        EXPECT_FALSE(left(".jornal")) << "a journal is never left to be read again";
        EXPECT_FALSE(left(".remessa.parcial"));
        if (c.stage == Stage::None || c.stage >= Stage::ReportWritten) {
            // Nothing went out, or the send's own report is there: one send, one report.
            EXPECT_TRUE(recovered.empty());
            EXPECT_FALSE(left(".jornal.novo"));
            EXPECT_FALSE(left(".remessa"));
            EXPECT_FALSE(left(".jornal.danificado"));
            EXPECT_FALSE(left("-2.csv"));
            EXPECT_EQ(left(".csv"), c.stage >= Stage::ReportWritten);
            continue;
        }
        ASSERT_EQ(recovered.size(), 1u);
        const bool headerLost = c.damage == Damage::CutToHalf && c.stage == Stage::Header;
        if (headerLost) {
            // Half of the two headers is not one whole header: kept, told, never deleted.
            ASSERT_TRUE(recovered[0].damagedJournal);
            EXPECT_FALSE(recovered[0].report);
            EXPECT_TRUE(left(".jornal.danificado"));
            EXPECT_TRUE(left(".remessa")) << "kept for whoever checks the store";
            EXPECT_NE(interruptedSendNotice(recovered[0]).bytes().find(design_texts::kDamagedJournalKept),
                      std::string::npos);
            continue;
        }
        ASSERT_TRUE(recovered[0].report) << recovered[0].error;
        // After another boot a cut or a damaged last record reads as the tail a power cut leaves.
        if (c.sameBoot || c.damage == Damage::HeaderByte) {
            EXPECT_EQ(left(".jornal.danificado"), c.damage != Damage::None) << "damage is kept, never deleted";
        }
        EXPECT_FALSE(left(".remessa")) << "the copy goes once the report is in place";

        const auto rows = testing_support::reportRows(*recovered[0].report);
        ASSERT_EQ(rows.size(), kRows) << "every recipient named, from the send's own copy";
        std::set<std::string> pendentes;
        for (std::size_t r = 0; r < kRows; ++r) {
            const auto& f = rows[r];
            ASSERT_EQ(f[1], phoneOf(r));
            EXPECT_EQ(f[2], r < kFirstRow ? kFirstWhen : kSecondWhen) << r;
            const std::string& situacao = f[3];
            // What the report says must never contradict what truly happened.
            switch (s.truth[r]) {
                case Truth::Stored: EXPECT_TRUE(situacao == "gravado" || situacao == "incerto") << r; break;
                case Truth::MaybeSent: EXPECT_EQ(situacao, "incerto") << r << " " << f[4]; break;
                case Truth::Listed: EXPECT_TRUE(situacao == "bloqueado" || situacao == "incerto") << r; break;
                case Truth::NeverSent: EXPECT_NE(situacao, "gravado") << r; break;
            }
            if (situacao == "nao_gravado") pendentes.insert(f[1]);
            const bool whole = c.damage == Damage::None || c.damage == Damage::HeaderByte;
            if (whole) {
                EXPECT_EQ(situacao, expectedSituacao(c, r)) << r << " " << f[4];
            } else if (situacao == "incerto" && s.truth[r] == Truth::NeverSent) {
                EXPECT_TRUE(f[4] == kJournalDamaged || !c.sameBoot) << r << " " << f[4];
            }
        }
        // Rows past every bound never went out: provably pending, damage or not.
        const std::size_t bound = c.stage >= Stage::Outcomes ? kRows : c.stage >= Stage::Allow ? 100 + 8192 : 0;
        for (std::size_t r = std::max<std::size_t>(bound, 300); r < kRows; ++r)
            EXPECT_TRUE(pendentes.count(phoneOf(r))) << r;
    }
}

}  // namespace
}  // namespace dispatch
