// What the delivery report holds in memory through a send: every recipient added, marked
// and settled a submission at a time as the instant send does it (or, as the scheduled
// send does it, every recipient added first), each refused with a detail text of its own
// (a server that names the value it refused) or all with one.
// The heap in use is read from the C library before and after (glibc's mallinfo2).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "dispatch/DeliveryReport.h"

namespace {

constexpr std::int64_t kSubmission = 100;

double heapInUseMb() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

void sendRefusingEveryRow(benchmark::State& state) {
    const auto rows = state.range(0);
    const bool ownDetail = state.range(1) != 0;
    const bool allAddedFirst = state.range(2) != 0;
    double heldMb = 0;
    double peakMb = 0;
    double csvMb = 0;
    for (auto _ : state) {
        const double before = heapInUseMb();
        dispatch::DeliveryReport report;
        report.setHeader("BENCH LAYOUT", "Ola $par1$, seu pedido $par2$ foi enviado.");
        const auto phoneOf = [](std::int64_t n) { return "55119" + std::to_string(10000000 + n); };
        const auto add = [&](std::int64_t n) {
            return report.add(batch::LineNumber(n + 3), phoneOf(n), "0", phoneOf(n) + ";Cliente " + std::to_string(n));
        };
        if (allAddedFirst) {
            for (std::int64_t n = 0; n < rows; ++n) add(n);
            peakMb = heapInUseMb() - before;  // every row waiting, as in the scheduled send
        }
        for (std::int64_t n = 0; n < rows; ++n) {
            const dispatch::ReportRow row = allAddedFirst ? dispatch::ReportRow(static_cast<std::size_t>(n)) : add(n);
            report.mark(row, dispatch::Situacao::NaoGravado,
                        ownDetail ? "String or binary data would be truncated in table 'dbo.mensagem', column "
                                    "'telefone'. Truncated value: '" +
                                        phoneOf(n) + "'."
                                  : std::string("Recusado pelo servidor"));
            if ((n + 1) % kSubmission == 0) report.settleBefore(row + 1);
        }
        report.settleBefore(report.end());
        heldMb = heapInUseMb() - before;
        peakMb = std::max(peakMb, heldMb);
        std::uint64_t bytes = 0;
        report.writeCsv([&](std::string_view piece) { bytes += piece.size(); });
        csvMb = static_cast<double>(bytes) / (1024.0 * 1024.0);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["held_MB"] = heldMb;
    state.counters["waiting_MB"] = peakMb;
    state.counters["csv_MB"] = csvMb;
}

}  // namespace

BENCHMARK(sendRefusingEveryRow)
    ->ArgNames({"rows", "own_detail", "all_added_first"})
    ->Args({100000, 1, 0})
    ->Args({1000000, 1, 0})
    ->Args({1000000, 0, 0})
    ->Args({1000000, 1, 1})
    ->Args({1000000, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
