#pragma once
// Text from clients made safe for a terminal and for line-oriented readers.
#include <string>
#include <string_view>

namespace sim::tds {

// Backslash doubled; the C0 controls and DEL as \xNN (tab, CR and LF as \t, \r and \n when
// shortForms); the C1 controls (U+0080 to U+009F, CSI among them) and the Unicode line and
// paragraph separators (U+2028, U+2029) as \uNNNN. Other bytes, malformed UTF-8 included,
// pass as they are.
std::string escapeControls(std::string_view utf8, bool shortForms);

}  // namespace sim::tds
