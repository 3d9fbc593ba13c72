#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace gateway {

// Statements gathered for one execution. Holds text only; submitting it is the
// connection's job, and a failed submission leaves the text for the next one.
class StatementBatch {
public:
    // Plain concatenation: each statement carries its own terminator.
    void append(std::string_view statement);
    const std::string& text() const { return text_; }
    void clear();
    // Empty after trimming bytes of value 32 or less: nothing worth sending.
    bool isBlank() const;
    // Statements appended since the last clear().
    std::size_t statementCount() const { return count_; }

private:
    std::string text_;
    std::size_t count_ = 0;
};

}  // namespace gateway
