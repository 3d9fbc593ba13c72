#include "batch/ComposeMessage.h"

#include <array>

namespace batch {

namespace {

// One pass into `out`: the text put in is not searched again by this pass.
void replaceAll(std::string& out, std::string_view text, std::string_view placeholder, std::string_view value) {
    out.clear();
    std::size_t from = 0;
    for (std::size_t at = text.find(placeholder); at != std::string_view::npos; at = text.find(placeholder, from)) {
        out.append(text, from, at - from);
        out.append(value);
        from = at + placeholder.size();
    }
    out.append(text, from, std::string_view::npos);
}

}  // namespace

void composeMessageInto(std::string& text, std::string& scratch, std::string_view templ, const Record& record) {
    const std::array<std::pair<std::string_view, const std::string*>, 5> steps{{
        {"$par1$", &record.par1},
        {"$par2$", &record.par2},
        {"$par3$", &record.par3},
        {"$par4$", &record.par4},
        {"$par5$", &record.par5},
    }};
    text.assign(templ);
    // A placeholder the text does not hold leaves it as it is: no copy for it. Two
    // buffers take turns, so a caller that keeps them allocates nothing per message.
    for (const auto& [placeholder, value] : steps)
        if (text.find(placeholder) != std::string::npos) {
            replaceAll(scratch, text, placeholder, *value);
            text.swap(scratch);
        }
}

std::string ComposeMessage(std::string_view templ, const Record& record) {
    std::string text;
    std::string scratch;
    composeMessageInto(text, scratch, templ, record);
    return text;
}

}  // namespace batch
