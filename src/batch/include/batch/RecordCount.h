#pragma once
#include <filesystem>

namespace batch {

// The first two non-blank lines are the layout label and the template.
int numberOfRecords(int nonBlankLines);

// Reads the whole file; throws FileError like BatchFileReader.
int countNonBlankLines(const std::filesystem::path& path);
int numberOfRecordsInFile(const std::filesystem::path& path);

}  // namespace batch
