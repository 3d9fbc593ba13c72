// The instant send with its next submission read while one is on the wire, against the
// same send waiting for every round trip: the same log line for line, the same store
// and the same report, with and without the store's faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "ReportFiles.h"
#include "ScopedEnvironment.h"
#include "ScriptedWindow.h"
#include "SimulatedStore.h"
#include "TempFolder.h"
#include "dispatch/InstantSend.h"
#include "dispatch/RoundTripRunner.h"
#include "gateway/MessageStore.h"

namespace dispatch::test {
namespace {

using testing_support::ScopedEnvironment;
using testing_support::SimulatedStore;
using testing_support::TempFolder;

// Each round trip on a thread of its own, as the window's store thread runs it.
class ThreadRunner : public RoundTripRunner {
public:
    explicit ThreadRunner(gateway::StorePort& store) : store_(store) {}
    void start(std::string statements) override {
        statements_ = std::move(statements);
        trip_ = std::async(std::launch::async, [this] { return gateway::submitInOneTransaction(store_, statements_); });
    }
    bool ready() override {
        const bool done = trip_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        if (!done) ++stillOnTheWire;
        return done;
    }
    gateway::RoundTrip finish() override { return trip_.get(); }

    int stillOnTheWire = 0;  // polls that found the trip out: lines read meanwhile

private:
    gateway::StorePort& store_;
    std::string statements_;
    std::future<gateway::RoundTrip> trip_;
};

// What one send left: its log and boxes, the store's calls and the report's rows.
struct SendResult {
    std::vector<std::string> trace;
    std::string escaped;
    std::vector<std::string> stored;
    std::vector<std::vector<std::string>> report;
    int overlapped = 0;
};

constexpr int kLines = 452;  // label, template, 450 recipients: four submissions and a final one

std::string batchFile() {
    std::string bytes = "Layout Sobreposto\r\nOla $par1$, pedido $par2$\r\n";
    for (int n = 3; n <= kLines; ++n) {
        bytes += "55119" + std::to_string(10000000 + n) + ";Nome " + std::to_string(n) + ";P" + std::to_string(n);
        bytes += n % 9 == 0 ? "\r\n\r\n" : "\r\n";
    }
    return bytes;
}

// Each send has a folder of its own, and its report files are named after the second.
std::string withoutNames(std::string text, const std::string& folder) {
    for (auto at = text.find(folder); at != std::string::npos; at = text.find(folder))
        text.replace(at, folder.size(), "{folder}");
    const std::string entregas = "/entregas/";
    for (auto at = text.find(entregas); at != std::string::npos; at = text.find(entregas, at + 1)) {
        const auto end = text.find("\r\n", at);
        text.replace(at, end == std::string::npos ? std::string::npos : end - at, "/{file}");
    }
    return text;
}

SendResult send(const std::function<void(sim::Faults&)>& fault, bool overlap) {
    SimulatedStore sim;
    TempFolder folder;
    const ScopedEnvironment dataHome{"XDG_DATA_HOME", (folder.path() / "data").string()};
    const auto settings = folder.path() / "remessa.conf";
    sim.writeSettings(settings);
    gateway::MessageStore store(settings);
    ThreadRunner runner(store);
    ScriptedWindow window;
    window.fileAnswer = folder.write("remessa.txt", batchFile());
    fault(sim.server.faults());

    SendResult result;
    InstantSend instant(store, window, [] {
        return ApiCredentials{SimulatedStore::kCelular, SimulatedStore::kSenhaApi};
    });
    if (overlap) instant.overlapWith(&runner);
    try {
        instant.run();
    } catch (const std::exception& error) {
        result.escaped = error.what();
    }
    const std::string reportLine = "Relatorio de entrega : ";
    const std::string folderText = folder.path().string();
    for (std::string step : window.trace) {
        if (step.starts_with(reportLine)) {
            result.report = testing_support::reportRows(step.substr(reportLine.size()));
            step = reportLine + "{report}";
        }
        result.trace.push_back(withoutNames(step, folderText));
    }
    result.escaped = withoutNames(result.escaped, folderText);
    for (const auto& call : sim.server.store().calls()) result.stored.push_back(call.phone + " " + call.message);
    result.overlapped = runner.stillOnTheWire;
    return result;
}

std::string phoneOfLine(int n) {
    return "55119" + std::to_string(10000000 + n);
}

TEST(Overlap, TheLogTheStoreAndTheReportAreThoseOfASendThatWaits) {
    using std::chrono::milliseconds;
    const struct {
        const char* name;
        std::function<void(sim::Faults&)> fault;
        bool slowLink;  // replies slow enough that lines are read while one is out
        std::size_t stored;
    } cases[] = {
        {"quick link", [](sim::Faults&) {}, false, 450},
        {"slow link", [](sim::Faults& f) { f.delayReplies(milliseconds(30)); }, true, 450},
        {"a phone refused in the first submission",
         [](sim::Faults& f) {
             f.delayReplies(milliseconds(20));
             f.failPhone(phoneOfLine(50));
         },
         true, 449},
        {"a run-time error in the second submission",
         [](sim::Faults& f) {
             f.delayReplies(milliseconds(20));
             f.failCall(150, sim::ServerMessage{245, 1, 16, "Conversion failed", "", 1});
         },
         true, 450},
        // Requests: the session's SET, the API user, then the submissions.
        {"the link lost at the third submission",
         [](sim::Faults& f) {
             f.delayReplies(milliseconds(20));
             f.dropBeforeReply(5);
         },
         true, 198},
        {"the second submission's acknowledgement lost",
         [](sim::Faults& f) {
             f.delayReplies(milliseconds(20));
             f.dropAfterBatch(4);
         },
         true, 198},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SendResult waited = send(c.fault, false);
        const SendResult overlapped = send(c.fault, true);
        EXPECT_EQ(overlapped.trace.size(), waited.trace.size());
        for (std::size_t i = 0; i < std::min(overlapped.trace.size(), waited.trace.size()); ++i)
            ASSERT_EQ(overlapped.trace[i], waited.trace[i]) << "log line " << i;
        EXPECT_EQ(overlapped.escaped, waited.escaped);
        EXPECT_EQ(overlapped.stored, waited.stored);
        EXPECT_EQ(overlapped.report, waited.report);
        EXPECT_FALSE(waited.report.empty());
        EXPECT_EQ(waited.stored.size(), c.stored);
        // Lines were in fact read while a submission was out.
        if (c.slowLink) {
            EXPECT_GT(overlapped.overlapped, 0);
        }
    }
}

}  // namespace
}  // namespace dispatch::test
