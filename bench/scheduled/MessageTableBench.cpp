// What `dados` takes: every composed message of a generated file loaded into it,
// the bytes its rows hold and the time of the load.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "dispatch/MessageTable.h"
#include "dispatch/RecipientFile.h"

namespace {

// A batch file like the benchmark's: label, template, one recipient per line.
std::filesystem::path writeBatch(int recipients) {
    const auto path =
        std::filesystem::temp_directory_path() / ("remessa-dados-bench-" + std::to_string(recipients) + ".txt");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "BENCH LAYOUT\r\nOla $par1$, seu pedido $par2$ foi enviado.\r\n";
    for (int n = 1; n <= recipients; ++n) out << "55119" << (10000000 + n) << ";Cliente " << n << ";" << n << "\r\n";
    return path;
}

void loadIntoDados(benchmark::State& state) {
    const auto path = writeBatch(static_cast<int>(state.range(0)));
    dispatch::MessageTable dados;
    for (auto _ : state) {
        dados.close();
        dados.open();
        dispatch::RecipientFile file(path);
        while (auto line = file.next()) {
            if (!line->isRecipient()) continue;
            const auto message = file.compose(*line);
            dados.append(message.telefone, message.mensagem);
        }
        benchmark::DoNotOptimize(dados.rowCount());
    }
    state.counters["rows"] = static_cast<double>(dados.rowCount());
    state.counters["dados_MB"] = static_cast<double>(dados.bytesHeld()) / (1024.0 * 1024.0);
    state.counters["bytes_per_row"] = static_cast<double>(dados.bytesHeld()) / static_cast<double>(dados.rowCount());
    std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(loadIntoDados)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
