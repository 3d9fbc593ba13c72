// The real remessa-cli, which reads and composes the next submission while one is on
// the wire, against the same send from the terminal waiting for every round trip:
// the same log line for line, the same messages, the same store submission for
// submission and the same report, with and without the store's faults.
#include <QTest>

#include <chrono>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "ReportFiles.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "cli/FailureText.h"
#include "cli/FlushingStore.h"
#include "cli/TerminalPort.h"
#include "dispatch/InstantSend.h"
#include "gateway/MessageStore.h"

namespace {

using cli_e2e::CliRun;
using testing_support::ScopedEnvironment;
using testing_support::SimulatedStore;
using testing_support::TempFolder;
using Fault = std::function<void(sim::Faults&)>;

// Sends one generated batch twice under each of six fault settings, once through the remessa-cli
// process and once in this process with port, stores and send wired together by hand, and compares
// what the two left behind. Each send has a simulated store and a folder of its own, so request
// counts and report files do not mix. resultOf reduces a send to a SendResult, without stamps and
// path names because the folders differ. It has to run while the folder still exists, since it
// opens the report that the log names.
constexpr int kLines = 452;  // label, template, 450 recipients: four submissions and a final one

std::string batchFile() {
    std::string bytes = "Layout Sobreposto\r\nOla $par1$, pedido $par2$\r\n";
    for (int n = 3; n <= kLines; ++n) {
        bytes += "55119" + std::to_string(10000000 + n) + ";Nome " + std::to_string(n) + ";P" + std::to_string(n);
        bytes += n % 9 == 0 ? "\r\n\r\n" : "\r\n";
    }
    return bytes;
}

std::string phoneOfLine(int n) {
    return "55119" + std::to_string(10000000 + n);
}

// What one send left, its folder's name and its report files' names taken out.
struct SendResult {
    std::vector<std::string> log;  // messages, stamps checked and taken off
    std::string messages;
    // One inner list per submission, so a different split between submissions counts as a
    // difference even when the calls are the same.
    std::vector<std::vector<cli_e2e::Call>> stored;
    std::vector<std::vector<std::string>> report;
};

SendResult resultOf(const std::string& log, const std::string& messages, const std::string& folder,
                    const std::vector<sim::NewDocCall>& calls) {
    static const std::regex stamp(R"(^\d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)?> )");
    static const std::regex names(R"(/entregas/[^\r\n]*)");
    const auto withoutNames = [&](std::string text) {
        // The search restarts from the beginning after each replacement; it ends because the
        // placeholder does not contain the folder's path.
        for (auto at = text.find(folder); at != std::string::npos; at = text.find(folder))
            text.replace(at, folder.size(), "{folder}");
        return std::regex_replace(text, names, "/entregas/{file}");
    };
    SendResult result;
    const std::string reportLine = "Relatorio de entrega : ";
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, stamp)) {
            // A line without a valid stamp is kept under a marker, so it shows in the comparison
            // instead of vanishing.
            result.log.push_back("no timestamp: " + line);
            continue;
        }
        std::string message = match.suffix();
        // The report is read here, from the real path, before withoutNames replaces that path with
        // a placeholder.
        if (message.starts_with(reportLine))
            result.report = testing_support::reportRows(message.substr(reportLine.size()));
        result.log.push_back(withoutNames(message));
    }
    result.messages = withoutNames(messages);
    result.stored = cli_e2e::batches(calls);
    return result;
}

// The real binary, as a script runs it.
SendResult sendWithTheBinary(const Fault& fault) {
    CliRun cli;
    const std::string folder = cli.config.path().toStdString();
    const std::string path = folder + "/remessa.txt";
    { std::ofstream(path, std::ios::binary) << batchFile(); }
    // Set before the process starts, so that the faults that count requests see the session's
    // first one.
    fault(cli.sim->server.faults());
    const auto run = cli.run({QStringLiteral("enviar"), QString::fromStdString(path), QStringLiteral("--login"),
                              QString::fromLatin1(SimulatedStore::kCelular)});
    return resultOf(run.out.toStdString(), run.err.toStdString(), folder, cli.calls());
}

// The same send in this process, each round trip waited for where it is made.
SendResult sendWaiting(const Fault& fault) {
    SimulatedStore sim;
    TempFolder folder;
    // The report is written under the data folder, so this points it into the temporary folder; it
    // has to stay set until the send is over.
    const ScopedEnvironment dataHome{"XDG_DATA_HOME", (folder.path() / "data").string()};
    const auto settings = folder.path() / "remessa.conf";
    sim.writeSettings(settings);
    const auto path = folder.write("remessa.txt", batchFile());
    fault(sim.server.faults());

    std::ostringstream log;
    std::ostringstream messages;
    {
        // The block ends before the streams are read at the bottom, so anything the port still
        // writes when destroyed is included.
        cli::TerminalPort window(path, log, messages, cli::Utf8Choice::Ask, false);
        gateway::MessageStore messageStore(settings);
        // The callback refers to window, which is declared first and therefore outlives this
        // store.
        cli::FlushingStore store(messageStore, [&] { window.flushLog(); });
        dispatch::InstantSend send(store, window, [] {
            return dispatch::ApiCredentials{SimulatedStore::kCelular, SimulatedStore::kSenhaApi};
        });
        dispatch::SendRules rules;
        rules.outsideHours = dispatch::OutsideHours::Refuse;
        send.setRules(rules);
        try {
            send.run();
        } catch (const std::exception& error) {
            // Same prefix and line end as the process prints on standard error, because the two
            // texts are compared whole.
            messages << "remessa-cli: " << cli::failureText(error) << "\n";
        }
    }
    return resultOf(log.str(), messages.str(), folder.path().string(), sim.server.store().calls());
}

}  // namespace

class CliOverlapE2eTest : public QObject {
    Q_OBJECT

private slots:
    void theLogTheStoreAndTheReportAreThoseOfASendThatWaits() {
        using std::chrono::milliseconds;
        const struct {
            const char* name;
            Fault fault;
            std::size_t stored;
        } cases[] = {
            {"quick link", [](sim::Faults&) {}, 450},
            {"slow link", [](sim::Faults& f) { f.delayReplies(milliseconds(30)); }, 450},
            {"a phone refused in the first submission",
             [](sim::Faults& f) {
                 f.delayReplies(milliseconds(20));
                 f.failPhone(phoneOfLine(50));
             },
             449},
            {"a run-time error in the second submission",
             [](sim::Faults& f) {
                 // Counting label and template, lines up to 100 hold 98 recipients and lines up to
                 // 200 hold 198, so call 150 is in the second submission. Unlike the refused
                 // phone, this fault leaves the total at 450.
                 f.delayReplies(milliseconds(20));
                 f.failCall(150, sim::ServerMessage{245, 1, 16, "Conversion failed", "", 1});
             },
             450},
            // Requests: the session's SET, the API user, then the submissions.
            {"the link lost at the third submission",
             [](sim::Faults& f) {
                 f.delayReplies(milliseconds(20));
                 // Request 5 is the third submission and leaves nothing in the store, so the total
                 // stays at the 98 + 100 of the first two.
                 f.dropBeforeReply(5);
             },
             198},
            {"the second submission's acknowledgement lost",
             [](sim::Faults& f) {
                 f.delayReplies(milliseconds(20));
                 // Request 4 is the second submission: it is stored and its answer is lost, so its
                 // 100 calls still count towards 198.
                 f.dropAfterBatch(4);
             },
             198},
        };
        for (const auto& c : cases) {
            const QByteArray name(c.name);
            const SendResult waited = sendWaiting(c.fault);
            const SendResult binary = sendWithTheBinary(c.fault);
            // The sizes must match before the loop below indexes both logs with the same i.
            QVERIFY2(binary.log.size() == waited.log.size(), name);
            for (std::size_t i = 0; i < waited.log.size(); ++i)
                QVERIFY2(binary.log[i] == waited.log[i], (name + " log line " + QByteArray::number(qulonglong(i)) +
                                                          ": " + binary.log[i].c_str() + " / " + waited.log[i].c_str())
                                                             .constData());
            QVERIFY2(binary.messages == waited.messages, (name + ": " + binary.messages.c_str()).constData());
            QVERIFY2(binary.stored == waited.stored, name);
            QVERIFY2(binary.report == waited.report, name);
            // Two missing reports would compare equal, so the check above needs this one.
            QVERIFY2(!waited.report.empty(), name);
            std::size_t stored = 0;
            for (const auto& submission : waited.stored) stored += submission.size();
            // Counting one side is enough, since both stores were just found equal.
            QVERIFY2(stored == c.stored, (name + " stored " + QByteArray::number(qulonglong(stored))).constData());
        }
    }
};

QTEST_MAIN(CliOverlapE2eTest)
#include "CliOverlapE2eTest.moc"
