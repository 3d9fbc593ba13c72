#pragma once
// A fresh folder under the system's temporary directory, removed with everything in it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace testing_support {

class TempFolder {
public:
    // A name no one else has taken, made for its owner alone, as mkdtemp does (on every platform).
    TempFolder() {
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "remessa-test-%08x", static_cast<unsigned>(random()));
            if (std::filesystem::create_directory(base / name)) {
                path_ = base / name;
                std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::replace);
                return;
            }
        }
        throw std::runtime_error("no free name for a temporary folder");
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
    std::filesystem::path write(const std::string& name, std::string_view bytes, unsigned mode) const {
        const auto file = write(name, bytes);
        std::error_code error;
        std::filesystem::permissions(file, static_cast<std::filesystem::perms>(mode),
                                     std::filesystem::perm_options::replace, error);
        if (error) throw std::runtime_error("cannot chmod " + file.string());
        return file;
    }

private:
    std::filesystem::path path_;
};

}  // namespace testing_support
