// One LogLine call through the window port (the way a send logs) with 0, 500 and
// 999 lines in the log, against the floor of any log: the same line built and
// appended to a std::vector<std::string>. The log is refilled outside the timed
// part; each figure is the call alone (manual time), its event dispatching included.
// The paced paint is timed on its own: a send pays it once per 16 ms, not per line.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <string>
#include <vector>

#include "app/FormPort.h"
#include "app/ScriptedDialogs.h"
#include "app/TForm1.h"
#include "dispatch/SendPort.h"
#include "log/LogView.h"

namespace {

const std::string message = "Analisando linha : (123) 5511999990000;Maria;Centro;;;";

// Takes the log back to `lines` short lines and paints them, so that the timed
// call finds the view as a send does between two paced paints.
void refill(app::LogView& memo, int lines) {
    if (memo.displayLineCount() > lines) memo.clear();
    while (memo.displayLineCount() < lines) memo.appendLine(QStringLiteral("05/03/2024 14:07:09> linha"));
    memo.repaintSoon();
    QCoreApplication::processEvents();
}

// What every log line must do whatever the view: serve the pending events.
void processEvents(benchmark::State& state) {
    for (auto _ : state) QCoreApplication::processEvents();
}

// One paced paint of the whole view, which a send pays once per interval.
void paint(benchmark::State& state, app::LogView& memo) {
    refill(memo, static_cast<int>(state.range(0)));
    for (auto _ : state) memo.viewport()->repaint();
}

void logLine(benchmark::State& state, app::TForm1& form, app::LogView& memo) {
    const int lines = static_cast<int>(state.range(0));
    app::FormPort formPort(form);
    dispatch::SendPort& port = formPort;
    for (auto _ : state) {
        refill(memo, lines);
        const auto start = std::chrono::steady_clock::now();
        port.logLine(common::Cp1252View(message));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["lines_after"] = form.logLineCount();
}

// The floor: a timestamp of the same length, the message, one string per line.
void vectorAppend(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    std::vector<std::string> log;
    log.reserve(1001);
    for (auto _ : state) {
        if (static_cast<int>(log.size()) > lines) log.resize(static_cast<std::size_t>(lines));
        while (static_cast<int>(log.size()) < lines) log.emplace_back("05/03/2024 14:07:09> linha");
        const auto start = std::chrono::steady_clock::now();
        std::string line;
        line.reserve(21 + message.size());
        line += "05/03/2024 14:07:09";
        line += "> ";
        line += message;
        log.push_back(std::move(line));
        benchmark::DoNotOptimize(log.back().data());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QApplication application(argc, argv);
    app::ScriptedDialogs dialogs;
    app::TForm1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    auto& memo = *form.findChild<app::LogView*>(QStringLiteral("Memo1"));

    for (const int lines : {0, 500, 999}) {
        benchmark::RegisterBenchmark("LogLine", [&](benchmark::State& s) { logLine(s, form, memo); })
            ->Arg(lines)
            ->UseManualTime()
            ->Iterations(20000)  // each refill outside the timed part costs far more than the call
            ->Unit(benchmark::kMicrosecond);
    }
    for (const int lines : {0, 500, 999})
        benchmark::RegisterBenchmark("VectorAppend", vectorAppend)
            ->Arg(lines)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ProcessEvents", processEvents)->Unit(benchmark::kMicrosecond);
    for (const int lines : {0, 500, 999})
        benchmark::RegisterBenchmark("Paint", [&](benchmark::State& s) { paint(s, memo); })
            ->Arg(lines)
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
