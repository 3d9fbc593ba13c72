// Reading speed of the batch file and the cost of one composed message.
#include "batch/BatchFileReader.h"
#include "batch/ComposeMessage.h"
#include "batch/Record.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// A file of `lines` recipient lines, written once per benchmark run and removed after.
class SampleFile {
public:
    SampleFile(int lines, std::size_t lineLength) {
        // The process id keeps concurrent runs apart, and the line length keeps the two sizes
        // apart within one run.
        path_ = std::filesystem::temp_directory_path() /
                ("remessa-batch-bench-" + std::to_string(::getpid()) + "-" + std::to_string(lineLength) + ".txt");
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        // Label and template take the first two lines, so recipients start on the third.
        out << "Campanha\r\nOla $par1$, seu codigo e $par2$\r\n";
        const std::string padding(lineLength, 'x');
        // The length counts the padding alone: with 8, recipient 12 is written as
        // 551112;Ana;xxxxxxxx, and lines grow slightly as i gains digits.
        for (int i = 0; i < lines; ++i) out << "5511" << i << ";Ana;" << padding << "\r\n";
    }
    ~SampleFile() { std::filesystem::remove(path_); }
    // The destructor deletes the file, so a copy going away would take it from under the other.
    SampleFile(const SampleFile&) = delete;
    SampleFile& operator=(const SampleFile&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void readWholeFile(benchmark::State& state) {
    const SampleFile file(100000, static_cast<std::size_t>(state.range(0)));
    const auto bytes = std::filesystem::file_size(file.path());
    for (auto _ : state) {
        batch::BatchFileReader reader(file.path());
        batch::LineNumber count;
        while (auto line = reader.next()) count = line->number;
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(readWholeFile)->Arg(8)->Arg(150)->Unit(benchmark::kMillisecond);

void splitAndCompose(benchmark::State& state) {
    const std::string line = "  5511999990000;Ana Maria;12345;;x;y;z  ";
    const std::string templ = "Ola $par1$, seu codigo e $par2$. Responda $par4$ ou $par5$. $par1$!";
    for (auto _ : state) {
        // Splitting is timed together with composing, since both run once per recipient.
        const batch::Record record = batch::SplitRecipientLine(line);
        benchmark::DoNotOptimize(batch::ComposeMessage(templ, record));
    }
}
BENCHMARK(splitAndCompose);

}  // namespace

BENCHMARK_MAIN();
