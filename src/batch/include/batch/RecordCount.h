#pragma once
#include <filesystem>

#include "batch/LineNumber.h"

namespace batch {

// The first two non-blank lines are the layout label and the template.
int numberOfRecords(int nonBlankLines);
// The same for a file whose last non-blank line is `last`.
int numberOfRecords(LineNumber last);

// Reads the whole file; throws FileError like BatchFileReader.
int countNonBlankLines(const std::filesystem::path& path);
int numberOfRecordsInFile(const std::filesystem::path& path);

}  // namespace batch
