/*
 * Gets a file's record count by reading it to the end and taking two from its non-blank lines.
 */
#include "batch/RecordCount.h"

#include "batch/BatchFileReader.h"

namespace batch {

int numberOfRecords(int nonBlankLines) {
    return nonBlankLines < 3 ? 0 : nonBlankLines - 2;
}

int countNonBlankLines(const std::filesystem::path& path) {
    BatchFileReader reader(path);
    // An empty file leaves this 0; otherwise the last line's number is the count.
    int count = 0;
    while (auto line = reader.next()) count = line->number;
    return count;
}

int numberOfRecordsInFile(const std::filesystem::path& path) {
    return numberOfRecords(countNonBlankLines(path));
}

}  // namespace batch
