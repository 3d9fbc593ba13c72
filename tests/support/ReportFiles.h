#pragma once
// Reading back what a send wrote: whole files, and a delivery report's rows.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The report's rows after its header, each cut at ';' (no field of the tests' files needs quoting),
// CR LF taken off, padded to the five columns.
inline std::vector<std::vector<std::string>> reportRows(const std::filesystem::path& csv) {
    std::vector<std::vector<std::string>> rows;
    std::stringstream lines(readAll(csv));
    std::string line;
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::stringstream cut(line);
        std::string field;
        while (std::getline(cut, field, ';')) fields.push_back(field);
        fields.resize(5);
        rows.push_back(std::move(fields));
    }
    return rows;
}

}  // namespace testing_support
