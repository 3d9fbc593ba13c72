#pragma once
#include <stdexcept>
#include <string>

namespace dispatch {

// A refused operation on one of the in-memory tables; the message names the table.
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace dispatch
