#include "batch/RecordCount.h"

#include "batch/BatchFileReader.h"

namespace batch {

int numberOfRecords(int nonBlankLines) {
    return nonBlankLines < 3 ? 0 : nonBlankLines - 2;
}

int numberOfRecords(LineNumber last) {
    // Numbered from 1 with none skipped: as many lines as lie from before the first to the last.
    return numberOfRecords(last - LineNumber());
}

int countNonBlankLines(const std::filesystem::path& path) {
    BatchFileReader reader(path);
    LineNumber last;
    while (auto line = reader.next()) last = line->number;
    return last - LineNumber();
}

int numberOfRecordsInFile(const std::filesystem::path& path) {
    return numberOfRecords(countNonBlankLines(path));
}

}  // namespace batch
