// Feeds arbitrary bytes through the reader, the recipient split and the composition,
// and checks what must hold whatever the file holds.
#include "batch/BatchFileReader.h"
#include "batch/ComposeMessage.h"
#include "batch/Record.h"
#include "common/Trim.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

// Aborts instead of using assert, so the checks also hold in builds with NDEBUG, and the fuzzer
// records the input as a crash.
void require(bool condition) {
    if (!condition) std::abort();
}

std::vector<batch::NonBlankLine> readAll(const std::filesystem::path& file, std::size_t bufferSize) {
    std::vector<batch::NonBlankLine> lines;
    batch::BatchFileReader reader(file, bufferSize);
    while (auto line = reader.next()) lines.push_back(std::move(*line));
    return lines;
}

// One file per fuzzing process, removed when the process ends normally.
class ScratchFile {
public:
    // The process id in the name keeps fuzzers running side by side from overwriting each other's
    // input. Nothing is created on disk here.
    ScratchFile()
        : path_(std::filesystem::temp_directory_path() /
                ("remessa-batch-fuzz-" + std::to_string(::getpid()) + ".txt")) {}
    ~ScratchFile() {
        // The error_code overload does not throw, so a failed removal cannot end the process from
        // within the destructor.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& scratchFile() {
    // Built on the first call and destroyed at normal exit. An abort skips the destructor, so the
    // file then stays behind with the failing input.
    static const ScratchFile file;
    return file.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks a small buffer size, so boundaries fall everywhere.
    const std::size_t smallBuffer = 1 + data[0] % 7;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    {
        // The inner block closes the stream, so all bytes are flushed before the file is read
        // back.
        std::ofstream out(scratchFile(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const auto lines = readAll(scratchFile(), smallBuffer);
    const auto again = readAll(scratchFile(), batch::BatchFileReader::kDefaultBufferSize);
    // Checked before the loop, which indexes both lists with the same i. The buffer size must not
    // change what is read.
    require(lines.size() == again.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        require(line.text == again[i].text);
        // Numbers run from 1 without gaps, so blank lines take no number.
        require(line.number == static_cast<int>(i) + 1);
        require(!common::isBlank(line.text));
        require(line.text.find_first_of("\n\r\x1A") == std::string::npos);
        require(line.text.size() <= bytes.size());
    }
    // The second line is the template and recipients start at the third, so with fewer than two
    // lines there is nothing to compose.
    if (lines.size() < 2) return 0;

    const std::string& templ = lines[1].text;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const batch::Record record = batch::SplitRecipientLine(lines[i].text);
        std::size_t fieldBytes = 0;
        for (const std::string* field :
             {&record.telefone, &record.par1, &record.par2, &record.par3, &record.par4, &record.par5}) {
            require(field->find(';') == std::string::npos);
            fieldBytes += field->size();
        }
        // Separators, and anything else the split drops, may only make the fields shorter in total
        // than the trimmed line.
        require(fieldBytes <= common::trimmed(lines[i].text).size());
        const std::string message = batch::ComposeMessage(templ, record);
        if (templ.find('$') == std::string::npos) require(message == templ);
        // Each step can at most grow every placeholder into its value.
        std::size_t bound = templ.size();
        for (const std::string* par : {&record.par1, &record.par2, &record.par3, &record.par4, &record.par5}) {
            // A placeholder such as $par1$ takes 6 bytes, so a text of n bytes holds at most n / 6
            // of them. With 12 bytes and a 10-byte par1 the bound becomes 12 + 2 * 10 = 32. The
            // next value starts from that grown size, since an inserted value may itself contain
            // placeholders.
            bound += bound / 6 * par->size();
        }
        require(message.size() <= bound);
    }
    return 0;
}
