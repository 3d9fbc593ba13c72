/*
 * Grows one text by concatenation and counts the appends beside it; the count is of calls, not of
 * statements found in the text.
 */
#include "gateway/StatementBatch.h"

#include "common/Trim.h"

namespace gateway {

void StatementBatch::append(std::string_view statement) {
    text_.append(statement);
    ++count_;
}

void StatementBatch::clear() {
    text_.clear();
    count_ = 0;
}

bool StatementBatch::isBlank() const { return common::isBlank(text_); }

}  // namespace gateway
