#pragma once
// A fresh folder under the system's temporary directory, removed with everything in it.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace testing_support {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "remessa-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes the bytes exactly as given: no line-end translation, no encoding.
    // An earlier file of that name is replaced, even one its mode makes read-only.
    std::filesystem::path write(const std::string& name, std::string_view bytes) const {
        const auto file = path_ / name;
        std::filesystem::remove(file);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + file.string());
        return file;
    }

    // The same, then gives the file these permission bits.
    std::filesystem::path write(const std::string& name, std::string_view bytes, mode_t mode) const {
        const auto file = write(name, bytes);
        if (::chmod(file.c_str(), mode) != 0) throw std::runtime_error("cannot chmod " + file.string());
        return file;
    }

private:
    std::filesystem::path path_;
};

}  // namespace testing_support
