// One LogLine call with an empty log and with 40, 200 and 999 lines in it, against
// a bare append to the same view. Once the view is full (about 25 lines) the
// figures should not depend on the log's size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include "app/ScriptedDialogs.h"
#include "app/TForm1.h"

namespace {

const QString message = QStringLiteral("Analisando linha : (123) 5511999990000;Maria;Centro;;;");

// Takes the log back to `lines` short lines, outside the timed part.
void refill(app::TForm1& form, QPlainTextEdit& memo, int lines)
{
    QTextDocument& document = *memo.document();
    if (lines == 0) {
        memo.clear();
    } else {
        QTextCursor cursor(&document);
        while (document.blockCount() > lines) {
            cursor.movePosition(QTextCursor::End);
            cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            cursor.deletePreviousChar();
        }
        while (document.isEmpty() || document.blockCount() < lines)
            memo.appendPlainText(QStringLiteral("05/03/2024 14:07:09> linha"));
    }
    form.logLineCount();  // counts the refilled lines now, not in the timed call
    QCoreApplication::processEvents();
}

void logLine(benchmark::State& state, app::TForm1& form, QPlainTextEdit& memo)
{
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        refill(form, memo, lines);
        state.ResumeTiming();
        form.LogLine(message);
    }
    state.counters["lines_after"] = form.logLineCount();
}

void bareAppend(benchmark::State& state, app::TForm1& form, QPlainTextEdit& memo)
{
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        refill(form, memo, lines);
        state.ResumeTiming();
        memo.appendPlainText(message);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QApplication application(argc, argv);
    app::ScriptedDialogs dialogs;
    app::TForm1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    auto& memo = *form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));

    benchmark::RegisterBenchmark("LogLine", [&](benchmark::State& s) { logLine(s, form, memo); })
        ->Arg(0)
        ->Arg(40)
        ->Arg(200)
        ->Arg(999)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BareAppend", [&](benchmark::State& s) { bareAppend(s, form, memo); })
        ->Arg(0)
        ->Arg(40)
        ->Arg(200)
        ->Arg(999)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
