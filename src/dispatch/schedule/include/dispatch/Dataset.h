#pragma once
// What the in-memory tables share: a name, open or closed, and the errors of a
// closed table and of a missing record, named after the table.
#include <cstddef>
#include <string>
#include <utility>

#include "dispatch/TableError.h"

namespace dispatch {

class Dataset {
public:
    const std::string& name() const { return name_; }
    bool isOpen() const { return open_; }

protected:
    explicit Dataset(std::string name) : name_(std::move(name)) {}

    void setOpen(bool open) { open_ = open; }
    void requireOpen() const {
        if (!open_) throw TableError(name_ + ": Cannot perform this operation on a closed dataset");
    }
    // rows[index] of an open table.
    template <typename Rows>
    decltype(auto) rowAt(Rows& rows, std::size_t index) const {
        requireOpen();
        if (index >= rows.size()) throw TableError(name_ + ": Record not found");
        return rows[index];
    }

private:
    std::string name_;
    bool open_ = false;
};

}  // namespace dispatch
