// The delivery report and its pendentes file: their bytes, where they go, and
// how they are protected.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "DesignTexts.h"
#include "RecordingLog.h"
#include "ReportFiles.h"
#include "TempFolder.h"
#include "dispatch/DeliveryReport.h"
#include "dispatch/DeliveryReportFile.h"

namespace dispatch {
namespace {

using testing_support::readAll;
using testing_support::TempFolder;

// Keeps only the nine permission bits, so that results compare directly with octal modes. The
// struct starts zeroed: if stat fails, the test is marked as failed and the result is 0, not an
// indeterminate value.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

// Takes the year and month as people write them and shifts them to the ranges of std::tm: 2024
// becomes 124 and March becomes 2. Fields not given, such as the weekday, stay zero.
std::tm at(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

DeliveryReport threeRecipients() {
    DeliveryReport report;
    report.setHeader("  Layout \xC1", "Ol\xE1 $par1$;fim");
    report.add(batch::LineNumber(3), "5511", "0", "5511;Ana");
    report.add(batch::LineNumber(4), "5512", "0", "5512;Bia; x ");
    report.add(batch::LineNumber(6), "5513", "0", "5513;Caio");
    report.mark(ReportRow(0), Situacao::Gravado, "ignored for a stored one");
    report.mark(ReportRow(1), Situacao::NaoGravado, "Recusado \"pelo\" servidor;\r\nsegunda linha");
    report.mark(ReportRow(2), Situacao::Incerto, "Communication link failure");
    return report;
}

TEST(DeliveryReport, CsvIsUtf8WithAMarkSemicolonsAndCrLfAndQuotesWhereNeeded) {
    // The detail given for the stored row is dropped, so that row ends right after its last
    // semicolon. In the second row the line break stays inside the quotes, which makes one record
    // span two physical lines, and each inner quote is doubled.
    const std::string expected =
        "\xEF\xBB\xBF"
        "linha;telefone;envio;situacao;detalhe\r\n"
        "3;5511;0;gravado;\r\n"
        "4;5512;0;nao_gravado;\"Recusado \"\"pelo\"\" servidor;\r\nsegunda linha\"\r\n"
        "6;5513;0;incerto;Communication link failure\r\n";
    EXPECT_EQ(threeRecipients().csvText(), expected);
}

TEST(DeliveryReport, FieldsAreQuotedOnlyWhenTheyMustBe) {
    const struct {
        std::string telefone, expected;
    } cases[] = {
        {"5511", "5511"},
        {"55;11", "\"55;11\""},
        {"55\"11", "\"55\"\"11\""},
        {"55\n11", "\"55\n11\""},
        {"55\r11", "\"55\r11\""},
        {"S\xE3o", "S\xC3\xA3o"},  // Windows-1252 in, UTF-8 out
        {"", ""},
    };
    for (const auto& c : cases) {
        DeliveryReport report;
        report.add(batch::LineNumber(3), c.telefone, "2010/12/25 08:00", c.telefone);
        const std::string text = report.csvText();
        const std::string row = "3;" + c.expected + ";2010/12/25 08:00;nao_gravado;nao enviado\r\n";
        EXPECT_TRUE(text.ends_with(row)) << c.telefone << " -> " << text;
    }
}

TEST(DeliveryReport, PendentesHoldTheHeaderAndTheNotStoredLinesAsRead) {
    const DeliveryReport report = threeRecipients();
    EXPECT_TRUE(report.hasPendentes());
    // Uncertain lines stay out: sending them again could store them twice.
    EXPECT_EQ(report.pendentesText(), "  Layout \xC1\r\nOl\xE1 $par1$;fim\r\n5512;Bia; x \r\n");
    const DeliveryCounts counts = report.counts();
    EXPECT_EQ(counts.gravado, 1);
    EXPECT_EQ(counts.naoGravado, 1);
    EXPECT_EQ(counts.incerto, 1);
}

TEST(DeliveryReport, AnUnreachedRecipientIsNotStoredAndNotSent) {
    DeliveryReport report;
    report.add(batch::LineNumber(3), "5511", "0", "5511");
    EXPECT_EQ(report.row(ReportRow(0)).situacao, Situacao::NaoGravado);
    EXPECT_EQ(report.row(ReportRow(0)).detalhe, design_texts::kNotSent);
    EXPECT_EQ(report.row(ReportRow(0)).telefone, "5511");
}

TEST(DeliveryReportFile, NamedByTimeAndBatchFileOwnerOnlyAndNeverOverwritten) {
    TempFolder temp;
    const auto folder = temp.path() / "data" / "remessa" / "entregas";
    const DeliveryReport report = threeRecipients();
    const std::tm when = at(2024, 3, 5, 14, 7, 9);

    const WrittenReport first = writeDeliveryReport(report, folder, "/x/y/clientes.marco.txt", when);
    // The name is the date and time, then the batch file's name without its folder and without its
    // last extension only: clientes.marco.txt gives clientes.marco.
    EXPECT_EQ(first.report, folder / "20240305-140709-clientes.marco.csv");
    ASSERT_TRUE(first.pendentes);
    EXPECT_EQ(*first.pendentes, folder / "20240305-140709-clientes.marco-pendentes.txt");
    EXPECT_EQ(readAll(first.report), report.csvText());
    EXPECT_EQ(readAll(*first.pendentes), report.pendentesText());
    // None of the folders below the temporary one existed, so the call has to create the whole
    // chain as well as set the mode of the last folder.
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(first.report), 0600u);
    EXPECT_EQ(modeOf(*first.pendentes), 0600u);

    // The same file sent again in the same second.
    const WrittenReport second = writeDeliveryReport(report, folder, "/x/y/clientes.marco.txt", when);
    // A taken name gets a number, starting at 2, and the earlier report must still hold its own
    // bytes afterwards.
    EXPECT_EQ(second.report, folder / "20240305-140709-clientes.marco-2.csv");
    EXPECT_EQ(readAll(first.report), report.csvText());
}

TEST(DeliveryReportFile, NoPendentesFileWhenNothingIsMissing) {
    TempFolder temp;
    DeliveryReport report;
    report.add(batch::LineNumber(3), "5511", "0", "5511");
    report.mark(ReportRow(0), Situacao::Gravado);
    const WrittenReport written = writeDeliveryReport(report, temp.path() / "e", "a.txt", at(2024, 1, 2, 3, 4, 5));
    EXPECT_FALSE(written.pendentes);
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "e" / "20240102-030405-a-pendentes.txt"));
}

TEST(DeliveryReportFile, AFolderOpenToOthersIsClosedToTheOwner) {
    TempFolder temp;
    const auto folder = temp.path() / "entregas";
    std::filesystem::create_directories(folder);
    // The mode is set by chmod because the one a new folder gets depends on the umask of whoever
    // runs the tests.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    writeDeliveryReport(threeRecipients(), folder, "a.txt", at(2024, 1, 2, 3, 4, 5));
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST(DeliveryReportFile, TheLogTellsTheCountsAndThePathOrWhyThereIsNone) {
    TempFolder temp;
    ::setenv("XDG_DATA_HOME", (temp.path() / "data").c_str(), 1);
    ::RecordingLog log;
    finishDeliveryReport(threeRecipients(), "/x/remessa.txt", log);
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0], design_texts::deliveryCounts(1, 1, 1));
    const std::string folder = (temp.path() / "data" / "remessa" / "entregas").string() + "/";
    EXPECT_TRUE(log.lines[1].starts_with(design_texts::kReportAt + folder)) << log.lines[1];
    EXPECT_TRUE(std::filesystem::exists(log.lines[1].substr(std::strlen(design_texts::kReportAt))));
    // A recipient not stored: the file to send next is named too.
    EXPECT_TRUE(log.lines[2].starts_with(design_texts::kPendentesAt + folder)) << log.lines[2];
    EXPECT_TRUE(log.lines[2].ends_with("-pendentes.txt")) << log.lines[2];
    EXPECT_TRUE(std::filesystem::exists(log.lines[2].substr(std::strlen(design_texts::kPendentesAt))));

    // A file where the folder should be: no report, and the reason instead.
    temp.write("blocker", "x");
    ::setenv("XDG_DATA_HOME", (temp.path() / "blocker").c_str(), 1);
    ::RecordingLog refused;
    finishDeliveryReport(threeRecipients(), "/x/remessa.txt", refused);
    ASSERT_EQ(refused.lines.size(), 2u);
    EXPECT_TRUE(refused.lines[1].starts_with(design_texts::kReportNotWritten)) << refused.lines[1];
    ::unsetenv("XDG_DATA_HOME");
}

TEST(DeliveryReportFile, DefaultFolderFollowsXdgDataHome) {
    // The environment belongs to the whole process, so HOME is copied before it is changed and put
    // back at the end. The null test is needed because a std::string must not be built from a null
    // pointer.
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_DATA_HOME", "/srv/dados", 1);
    EXPECT_EQ(defaultDeliveryFolder(), std::filesystem::path("/srv/dados/remessa/entregas"));
    ::setenv("XDG_DATA_HOME", "relativo", 1);
    ::setenv("HOME", "/home/ana", 1);
    // A relative XDG_DATA_HOME is ignored, as if it were not set, and the folder under HOME is
    // used.
    EXPECT_EQ(defaultDeliveryFolder(), std::filesystem::path("/home/ana/.local/share/remessa/entregas"));
    ::setenv("HOME", savedHome.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
}

// A long send's settled rows leave memory for spill files; what the report says must not change.
TEST(DeliveryReport, RowsWrittenOutOfMemoryGiveTheSameReportAsRowsKept) {
    const auto fill = [](DeliveryReport& report, bool settle) {
        report.setHeader("L;1", "T \"$par1$\"");
        for (int n = 0; n < 40; ++n) {
            const std::string phone = "55" + std::to_string(n);
            const ReportRow row = report.add(batch::LineNumber(n + 3), phone, n % 2 ? "0" : "'2027/01/15 10:30'",
                                             phone + ";p" + std::to_string(n));
            const Situacao situacao = n % 5 == 0   ? Situacao::NaoGravado
                                      : n % 7 == 0 ? Situacao::Incerto
                                                   : Situacao::Gravado;
            if (n % 11 != 10) report.mark(row, situacao, "motivo; " + std::to_string(n % 3));
            // A row is final only once the next one is read: the last one stays open.
            if (settle && n > 0) report.settleBefore(row);
        }
    };
    for (const std::size_t inMemory : {std::size_t{1}, std::size_t{3}, std::size_t{39}}) {
        SCOPED_TRACE(inMemory);
        DeliveryReport kept(1000);
        DeliveryReport spilled(inMemory);
        fill(kept, false);
        fill(spilled, true);
        EXPECT_EQ(spilled.size(), kept.size());
        EXPECT_EQ(spilled.csvText(), kept.csvText());
        EXPECT_EQ(spilled.csvText(), kept.csvText()) << "a second read of the spill files differs";
        EXPECT_EQ(spilled.pendentesText(), kept.pendentesText());
        EXPECT_EQ(spilled.hasPendentes(), kept.hasPendentes());
        const DeliveryCounts a = spilled.counts(), b = kept.counts();
        EXPECT_EQ(a.gravado, b.gravado);
        EXPECT_EQ(a.naoGravado, b.naoGravado);
        EXPECT_EQ(a.incerto, b.incerto);
        // The open row can still be marked; one written out cannot be changed behind the report's back.
        spilled.mark(ReportRow(39), Situacao::Gravado);
        EXPECT_EQ(spilled.row(ReportRow(39)).situacao, Situacao::Gravado);
        if (inMemory < 39) {
            EXPECT_THROW(spilled.mark(ReportRow(0), Situacao::Gravado), std::logic_error);
            EXPECT_THROW(spilled.row(ReportRow(0)), std::out_of_range);
        }

        TempFolder folder;
        const WrittenReport written =
            writeDeliveryReport(spilled, folder.path(), "lote.txt", at(2027, 1, 15, 10, 30, 0));
        EXPECT_EQ(readAll(written.report), spilled.csvText());
        ASSERT_TRUE(written.pendentes.has_value());
        EXPECT_EQ(readAll(*written.pendentes), spilled.pendentesText());
    }
}

// However many distinct detail texts a send meets, the report keeps only a few of them for
// sharing; the others go with their rows. What it writes must be what it was told, each row's
// last mark, whether the text was shared, its own, marked again or set before others spilled.
TEST(DeliveryReport, DetailTextsBeyondTheSharedFewGoWithTheirRowsAndReadTheSame) {
    enum class Details { EachItsOwn, AFewShared, OwnThenMarkedAgain, MixedWithRowsKeptOpen };
    const struct {
        const char* name;
        Details details;
        std::size_t inMemory;
        std::size_t shared;
        int lag;  // rows read but not yet final, as the rows of a submission under way
    } cases[] = {
        {"each row its own text, spilled often", Details::EachItsOwn, 4, 3, 0},
        {"each row its own text, some rows still open", Details::EachItsOwn, 4, 3, 3},
        {"each row its own text, all rows kept", Details::EachItsOwn, 100000, 3, 0},
        {"a few texts shared by many rows", Details::AFewShared, 4, 3, 2},
        {"own texts marked again with others", Details::OwnThenMarkedAgain, 5, 2, 4},
        {"rows marked late while later ones spill", Details::MixedWithRowsKeptOpen, 3, 1, 7},
    };
    constexpr int kRows = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeliveryReport report(c.inMemory, {}, c.shared);
        report.setHeader("L", "T");
        std::vector<std::string> expected(kRows);
        std::vector<Situacao> situacao(kRows, Situacao::NaoGravado);
        std::size_t mostShared = 0;
        const auto mark = [&](int n, Situacao s, const std::string& text) {
            report.mark(ReportRow(static_cast<std::size_t>(n)), s, text);
            situacao[n] = s;
            expected[n] = s == Situacao::Gravado ? "" : text;
        };
        for (int n = 0; n < kRows; ++n) {
            const std::string phone = "5511" + std::to_string(n);
            report.add(batch::LineNumber(n + 3), phone, "0", phone + ";x");
            expected[n] = kNotSent;
            switch (c.details) {
                case Details::EachItsOwn: mark(n, Situacao::NaoGravado, "Truncated value: '" + phone + "'"); break;
                case Details::AFewShared: mark(n, Situacao::NaoGravado, "motivo " + std::to_string(n % 5)); break;
                case Details::OwnThenMarkedAgain:
                    mark(n, Situacao::NaoGravado, "primeira " + phone);
                    mark(n, n % 3 ? Situacao::Incerto : Situacao::Gravado, "segunda " + phone);
                    break;
                case Details::MixedWithRowsKeptOpen:
                    // Every tenth row waits, as a refused statement kept for its retry does, and
                    // gets its outcome some rows later, its first text written long before.
                    mark(n, Situacao::NaoGravado, "own " + phone);
                    if (n >= 5 && (n - 5) % 10 == 0) mark(n - 5, Situacao::Incerto, "late " + std::to_string(n - 5));
                    break;
            }
            if (n + 1 > c.lag) report.settleBefore(ReportRow(static_cast<std::size_t>(n + 1 - c.lag)));
            mostShared = std::max(mostShared, report.sharedDetailCount());
        }
        report.settleBefore(ReportRow(kRows));
        EXPECT_LE(mostShared, c.shared);
        EXPECT_LE(report.sharedDetailCount(), c.shared);

        std::string csv = "\xEF\xBB\xBFlinha;telefone;envio;situacao;detalhe\r\n";
        std::string pendentes = "L\r\nT\r\n";
        for (int n = 0; n < kRows; ++n) {
            const std::string phone = "5511" + std::to_string(n);
            csv += std::to_string(n + 3) + ";" + phone + ";0;" + situacaoText(situacao[n]) + ";" + expected[n] + "\r\n";
            if (situacao[n] == Situacao::NaoGravado) pendentes += phone + ";x\r\n";
        }
        EXPECT_EQ(report.csvText(), csv);
        EXPECT_EQ(report.pendentesText(), pendentes);
    }
}

// A send's report the way each send fills it, with every situation a row can end in; the
// bounds decide only what waits in memory and what in the spill files, never the bytes.
enum class Shape { Instant, Scheduled };

std::string phoneAt(int n) {
    if (n % 101 == 7) return "=55" + std::to_string(n);  // a spreadsheet would evaluate it
    if (n % 103 == 9) return "55;" + std::to_string(n);  // quoted in the report
    return "55119" + std::to_string(10000000 + n);
}

// The line as read: most start with the phone; a few with blanks before it, so the phone
// is not the line's start; one longer than any read window.
std::string lineAt(int n) {
    std::string line = (n % 89 == 4 ? "  " : "") + phoneAt(n) + ";Nome " + std::to_string(n) + ";P\xE9";
    if (n == 650) line += std::string(70000, 'x');
    return line;
}

void fillAsASendDoes(DeliveryReport& report, Shape shape, int rows) {
    report.setHeader("Layout entrega", "Ol\xE1 $par1$");
    const auto listed = [](int n) { return n % 37 == 3; };
    const auto add = [&](int n) {
        const ReportRow row =
            report.add(batch::LineNumber(n + 3), phoneAt(n), shape == Shape::Instant ? "0" : "", lineAt(n));
        if (listed(n)) report.mark(row, Situacao::Bloqueado, kDetalheBloqueado);
        return row;
    };
    if (shape == Shape::Scheduled) {
        for (int n = 0; n < rows; ++n) add(n);
        const char* const when[] = {"2010/12/25 08:00", "2010/12/26 09:30", "// 14:30"};
        for (int n = 0; n < rows; ++n) report.setEnvio(ReportRow(static_cast<std::size_t>(n)), when[n * 3 / rows]);
    }
    // Submissions of 100; the link breaks in the one that holds row 1100, and from then on
    // nothing goes out; a file that cannot be read past row `rows - 20` ends the send.
    const int lost = 1100;
    const int unread = rows - 20;
    int kept = -1;  // a refusal kept for the next submission
    for (int start = 0; start < unread; start += 100) {
        const int end = std::min(start + 100, unread);
        for (int n = start; n < end; ++n) {
            if (shape == Shape::Instant) add(n);
            if (listed(n)) continue;
            const ReportRow row(static_cast<std::size_t>(n));
            if (start >= lost / 100 * 100 + 100) continue;  // never sent: "nao enviado"
            if (start == lost / 100 * 100) report.mark(row, Situacao::Incerto, "A conexao com o banco caiu (x)");
            else if (n % 50 == 11) report.mark(row, Situacao::NaoGravado, "erro 50000: Telefone recusado");
            else if (n % 50 == 12)
                report.mark(row, Situacao::NaoGravado, "erro 2628: Truncated value: '" + phoneAt(n) + "'");
            else report.mark(row, Situacao::Gravado);
        }
        // The kept refusal of the last submission gets its outcome with this one.
        if (kept >= 0) report.mark(ReportRow(static_cast<std::size_t>(kept)), Situacao::Gravado);
        kept = start + 50 < end && !listed(start + 50) && start < lost / 100 * 100 ? start + 50 : -1;
        if (kept >= 0) report.mark(ReportRow(static_cast<std::size_t>(kept)), Situacao::NaoGravado, "erro 1222: Lock");
        report.settleBefore(ReportRow(kept >= 0 ? static_cast<std::size_t>(kept) : static_cast<std::size_t>(end)));
    }
    for (int n = unread; n < rows; ++n) {
        const ReportRow row = shape == Shape::Instant ? add(n) : ReportRow(static_cast<std::size_t>(n));
        report.mark(row, Situacao::NaoGravado, "nao lido: Invalid or incomplete multibyte");
    }
    report.settleBefore(report.end());
}

TEST(DeliveryReport, EverySituationReadsTheSameWhateverStaysInMemory) {
    constexpr int kRows = 1500;
    const struct {
        const char* name;
        std::size_t settledRows, sharedPairs, textBytes;
    } bounds[] = {
        {"every row settled at once, one pair shared, no text in memory", 1, 1, 0},
        {"a few rows, pairs and texts", 7, 3, 5000},
        {"the bounds of a real send", DeliveryReport::kSettledRowsInMemory, DeliveryReport::kSharedDetailTexts,
         DeliveryReport::kTextBytesInMemory},
    };
    for (const Shape shape : {Shape::Instant, Shape::Scheduled}) {
        SCOPED_TRACE(shape == Shape::Instant ? "instant" : "scheduled");
        DeliveryReport kept(std::size_t{1} << 40, {}, DeliveryReport::kSharedDetailTexts, std::size_t{1} << 40);
        fillAsASendDoes(kept, shape, kRows);
        const std::string csv = kept.csvText();
        // What each situation reads as, row by row: n + 3 is the line of recipient n.
        const std::string envio = shape == Shape::Instant ? "0" : "2010/12/25 08:00";
        for (const std::string& expected :
             {"\r\n6;" + phoneAt(3) + ";" + envio + ";bloqueado;lista de bloqueio\r\n",
              "\r\n14;" + phoneAt(11) + ";" + envio + ";nao_gravado;erro 50000: Telefone recusado\r\n",
              "\r\n15;" + phoneAt(12) + ";" + envio + ";nao_gravado;erro 2628: Truncated value: '" + phoneAt(12) +
                  "'\r\n",
              "\r\n53;" + phoneAt(50) + ";" + envio + ";gravado;\r\n",
              "\r\n603;" + phoneAt(600) + ";" + (shape == Shape::Instant ? "0" : "2010/12/26 09:30") + ";gravado;\r\n",
              "\r\n1105;" + phoneAt(1102) + ";" + (shape == Shape::Instant ? "0" : "// 14:30") +
                  ";incerto;A conexao com o banco caiu (x)\r\n",
              "\r\n1253;" + phoneAt(1250) + ";" + (shape == Shape::Instant ? "0" : "// 14:30") +
                  ";nao_gravado;nao enviado\r\n",
              "\r\n1502;" + phoneAt(1499) + ";" + (shape == Shape::Instant ? "0" : "// 14:30") +
                  ";nao_gravado;nao lido: Invalid or incomplete multibyte\r\n",
              "\r\n10;'=557;" + envio + ";gravado;\r\n", "\r\n12;\"55;9\";" + envio + ";gravado;\r\n"})
            EXPECT_NE(csv.find(expected), std::string::npos) << expected;
        const std::string pendentes = kept.pendentesText();
        EXPECT_TRUE(pendentes.starts_with("Layout entrega\r\nOl\xE1 $par1$\r\n" + lineAt(11) + "\r\n")) << pendentes;
        EXPECT_NE(pendentes.find("\r\n" + lineAt(1250) + "\r\n"), std::string::npos);
        EXPECT_EQ(pendentes.find(lineAt(1102)), std::string::npos) << "an uncertain row is never pending";

        for (const auto& b : bounds) {
            SCOPED_TRACE(b.name);
            DeliveryReport report(b.settledRows, {}, b.sharedPairs, b.textBytes);
            fillAsASendDoes(report, shape, kRows);
            EXPECT_LE(report.sharedDetailCount(), b.sharedPairs);
            EXPECT_EQ(report.csvText(), csv);
            EXPECT_EQ(report.pendentesText(), pendentes);
            EXPECT_EQ(report.csvText(), csv) << "a second read of the spill files differs";
            const DeliveryCounts a = report.counts(), e = kept.counts();
            EXPECT_EQ(a.gravado, e.gravado);
            EXPECT_EQ(a.naoGravado, e.naoGravado);
            EXPECT_EQ(a.incerto, e.incerto);
            EXPECT_EQ(a.bloqueado, e.bloqueado);
            EXPECT_EQ(report.hasPendentes(), kept.hasPendentes());
        }
    }
}

// The scheduled send reads every row before the first goes out, and the journal asks for a
// row's texts as it goes: from memory or from the spill, they are the row's own.
TEST(DeliveryReport, ARowsTextsComeBackWhereverTheyWait) {
    for (const std::size_t textBytes : {std::size_t{0}, std::size_t{3000}, std::size_t{1} << 30}) {
        SCOPED_TRACE(textBytes);
        DeliveryReport report(5, {}, DeliveryReport::kSharedDetailTexts, textBytes);
        constexpr int kRows = 900;
        for (int n = 0; n < kRows; ++n) report.add(batch::LineNumber(n + 3), phoneAt(n), "", lineAt(n));
        for (int n = 0; n < kRows; ++n) report.setEnvio(ReportRow(static_cast<std::size_t>(n)), n < 450 ? "A" : "B");
        // The listed ones first, all through the file, then submissions of 100 with the
        // report settling behind the journal.
        std::vector<std::size_t> order;
        for (std::size_t n = 3; n < kRows; n += 37) order.push_back(n);
        for (std::size_t n = 0; n < kRows; ++n) order.push_back(n);
        const std::size_t listedOnes = order.size() - kRows;
        std::size_t settled = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const std::size_t n = order[i];
            const DeliveryRow row = report.row(ReportRow(n));
            ASSERT_EQ(row.linha, batch::LineNumber(static_cast<int>(n) + 3));
            ASSERT_EQ(row.telefone, phoneAt(static_cast<int>(n)));
            ASSERT_EQ(row.line, lineAt(static_cast<int>(n)));
            ASSERT_EQ(row.envio, n < 450 ? "A" : "B");
            if (i >= listedOnes && n >= settled + 100) report.settleBefore(ReportRow(settled = n - 50));
        }
        EXPECT_THROW(report.row(ReportRow(0)), std::out_of_range);
        EXPECT_THROW(report.row(ReportRow(kRows)), std::out_of_range);
    }
}

}  // namespace
}  // namespace dispatch
