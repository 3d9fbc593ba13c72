// The send's private copy of its batch file: made, filled (a reflink or a copy, hashed and
// synced) and removed again, for files of 100,000 and 1,000,000 recipients, in the folder
// BENCH_FOLDER names (a delivery folder's disk), else the temporary folder.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dispatch/BatchCopy.h"

namespace {

std::filesystem::path benchFolder() {
    const char* given = std::getenv("BENCH_FOLDER");
    return given && *given ? std::filesystem::path(given) : std::filesystem::temp_directory_path();
}

// A batch file of `recipients` lines of the shape make_batch.py writes.
class SampleBatch {
public:
    explicit SampleBatch(long recipients) {
        folder_ = benchFolder() / ("remessa-copy-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        path_ = folder_ / "lote.txt";
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << "Campanha\r\nOla $par1$, seu codigo e $par2$\r\n";
        for (long n = 0; n < recipients; ++n) out << "5511" << 900000000 + n << ";Cliente " << n << ";" << n << "\r\n";
    }
    ~SampleBatch() { std::filesystem::remove_all(folder_); }
    SampleBatch(const SampleBatch&) = delete;
    SampleBatch& operator=(const SampleBatch&) = delete;
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

void takeCopy(benchmark::State& state) {
    const SampleBatch batch(state.range(0));
    int n = 0;
    for (auto _ : state) {
        auto copy = dispatch::BatchCopy::reserve(batch.folder(), "copia-" + std::to_string(++n));
        if (!copy.fill(batch.path())) state.SkipWithError("the batch file did not open");
        benchmark::DoNotOptimize(copy.hash());
        copy.remove();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(batch.path())));
}
BENCHMARK(takeCopy)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
