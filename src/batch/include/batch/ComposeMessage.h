#pragma once
#include "batch/Record.h"

#include <string>
#include <string_view>

namespace batch {

// Replaces "$par1$" .. "$par5$" in this order by the record's parameters.
// Each step scans left to right without overlap and does not rescan what it
// put in; later steps do. Matching is exact and case-sensitive.
std::string ComposeMessage(std::string_view templ, const Record& record);
// The same into `text`, with `scratch` for the steps between: for a caller composing
// millions of messages, which keeps both buffers from one message to the next.
void composeMessageInto(std::string& text, std::string& scratch, std::string_view templ, const Record& record);

}  // namespace batch
