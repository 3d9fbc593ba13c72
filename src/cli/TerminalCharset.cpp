/*
 * Converts UTF-8 output to the character set of the terminal's locale. TerminalOutput puts a
 * Converter in front of the buffers of std::cout and std::cerr, each only if it is a terminal and
 * the locale is not UTF-8. The Converter gathers bytes, cuts them at a character boundary and
 * sends them through TerminalCharset::convert. Destroying it gives the stream its own buffer back,
 * so the TerminalOutput must live as long as converted output is wanted.
 */
#include "cli/TerminalCharset.h"

#include <cctype>
#include <iostream>

#include "common/Charset.h"
#include "common/Terminal.h"

namespace cli {

namespace {

// Case, hyphens and underscores are ignored, so "UTF-8" and "utf8" both match.
bool namesUtf8(std::string codeset) {
    std::string plain;
    for (char c : codeset)
        if (c != '-' && c != '_') plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return plain == "utf8";
}

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is malformed.
std::size_t sequenceLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upwards would pass U+10FFFF, so none
    // of them may lead.
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    if (length == 0 || text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
    return length;
}

// The bytes of `text` that end with a whole UTF-8 sequence: the rest may still be on its way.
std::size_t wholePrefix(std::string_view text) {
    std::size_t start = text.size();
    // A sequence is at most 4 bytes: look back for the last lead byte.
    for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
        const auto b = static_cast<unsigned char>(text[text.size() - back]);
        if ((b & 0xC0) == 0x80) continue;
        const std::size_t need = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        // For text ending in 0xE2 0x82, the lead is found at back = 2 but needs 3 bytes, so the
        // cut falls before 0xE2. Once the third byte is there, the whole text passes.
        start = need > back ? text.size() - back : text.size();
        break;
    }
    return start;
}

}  // namespace

// codeset_ must be declared before utf8_ in the class: members are initialized in that order, and
// namesUtf8 reads the one already filled.
TerminalCharset::TerminalCharset(std::string codeset) : codeset_(std::move(codeset)), utf8_(namesUtf8(codeset_)) {}

TerminalCharset TerminalCharset::fromEnvironment() {
    return TerminalCharset(common::localeCodeset());
}

std::string TerminalCharset::convert(std::string_view utf8) const {
    if (utf8_) return std::string(utf8);
    common::CharsetConverter iconv(codeset_);
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const std::size_t length = sequenceLength(utf8);
        if (length == 1) {
            out += utf8[0];  // ASCII is the same in every terminal's set
        } else if (length == 0 || !iconv.ok() || !iconv.convert(utf8.substr(0, length), out)) {
            out += '?';
        }
        // A malformed byte is skipped alone, so the next good character is still found. A whole
        // character the set lacks costs one '?', however many bytes it has.
        utf8.remove_prefix(length == 0 ? 1 : length);
    }
    return out;
}

// A stream buffer in front of the real one that converts whole characters as they pass.
class TerminalOutput::Converter : public std::streambuf {
public:
    Converter(std::ostream& stream, TerminalCharset charset)
        : stream_(stream), target_(stream.rdbuf()), charset_(std::move(charset)) {
        stream_.rdbuf(this);
    }
    // Passes on everything held, even a character cut short, which comes out as question marks,
    // before the stream gets its own buffer back.
    ~Converter() override {
        pass(pending_.size());
        target_->pubsync();
        stream_.rdbuf(target_);
    }

protected:
    // No put area is set, so single characters arrive here one at a time.
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            pending_ += traits_type::to_char_type(c);
            if (pending_.size() >= kHold) pass(wholePrefix(pending_));
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        pending_.append(s, static_cast<std::size_t>(n));
        if (pending_.size() >= kHold) pass(wholePrefix(pending_));
        return n;
    }
    int sync() override {
        pass(wholePrefix(pending_));
        return target_->pubsync();
    }

private:
    static constexpr std::size_t kHold = 4096;

    // Bytes beyond the given count stay in pending_ until the rest of their character arrives.
    void pass(std::size_t bytes) {
        const std::string text = charset_.convert(std::string_view(pending_).substr(0, bytes));
        target_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
        pending_.erase(0, bytes);
    }

    std::ostream& stream_;
    std::streambuf* target_;
    TerminalCharset charset_;
    std::string pending_;
};

TerminalOutput::TerminalOutput() {
    const TerminalCharset charset = TerminalCharset::fromEnvironment();
    if (charset.isUtf8()) return;
    if (common::standardOutputIsTerminal()) out_ = std::make_unique<Converter>(std::cout, charset);
    if (common::standardErrorIsTerminal()) err_ = std::make_unique<Converter>(std::cerr, charset);
}

TerminalOutput::~TerminalOutput() = default;

std::string forTerminal(std::string_view utf8) {
    return TerminalCharset::fromEnvironment().convert(utf8);
}

}  // namespace cli
