#pragma once
// A file mapped read-only: read in place, so its size costs no heap.
#include <cstddef>
#include <string_view>

namespace common {

class MappedFile {
public:
    // Throws std::system_error when the file cannot be mapped; an empty file maps to no bytes.
    explicit MappedFile(int fd);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const { return data_ == nullptr ? std::string_view() : std::string_view(data_, size_); }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;  // the mapping object, where the system has one apart from the view
};

}  // namespace common
