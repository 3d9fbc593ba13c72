/*
 * Expands a printf-style format in one pass from left to right. Plain characters are copied; each
 * '%' is read as flags, width, precision, size prefix and type, in that order, and then takes the
 * next argument. integerText or the argument's own text supplies the characters, and pad brings
 * them to the width. A bad conversion or argument ends the call with a SqlError, so the caller
 * gets either the whole text or none of it.
 */
#include "RaiserrorFormat.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "Conversions.h"
#include "ServerErrors.h"
#include "SqlError.h"

namespace sim {
namespace {

// A plain comparison also holds for the negative char values of UTF-8 bytes, which std::isdigit
// does not accept.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The argument number is counted from 1, as the message shows it. Since this never returns,
// callers may use the checked value right after the call.
[[noreturn]] void wrongType(std::size_t argument, int line) {
    throw SqlError(ErrorScope::Statement,
                   errors::make(2786, 16,
                                "The data type of substitution parameter " + std::to_string(argument) +
                                    " does not match the expected type of the format specification.",
                                line));
}

[[noreturn]] void badConversion(const std::string& conversion, int line) {
    throw SqlError(ErrorScope::Statement,
                   errors::make(2787, 16, "Invalid format specification: '" + conversion + "'.", line));
}

std::string pad(std::string text, std::size_t width, bool left, char fill) {
    // The width is a minimum: a longer text is returned whole.
    if (text.size() >= width) return text;
    const std::string padding(width - text.size(), fill);
    if (left) return text + std::string(width - text.size(), ' ');
    // Zeros go after a sign or a 0x prefix, spaces before everything.
    if (fill == '0' && !text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == ' '))
        return text.substr(0, 1) + padding + text.substr(1);
    // "0x1f" at width 8 becomes "0x00001f". A lone "0" has no prefix and is filled from the front
    // like other numbers.
    if (fill == '0' && text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return text.substr(0, 2) + padding + text.substr(2);
    return padding + text;
}

std::string integerText(std::int64_t value, char type, const std::string& flags) {
    char buffer[32];
    const bool alternate = flags.find('#') != std::string::npos;
    // The unsigned conversions show the low 32 bits, so -1 prints as 4294967295 with %u and
    // ffffffff with %x.
    const auto u = static_cast<std::uint32_t>(value);
    switch (type) {
        case 'u': std::snprintf(buffer, sizeof buffer, "%u", u); break;
        case 'o': std::snprintf(buffer, sizeof buffer, alternate ? "%#o" : "%o", u); break;
        case 'x': std::snprintf(buffer, sizeof buffer, alternate ? "%#x" : "%x", u); break;
        case 'X': std::snprintf(buffer, sizeof buffer, alternate ? "%#X" : "%X", u); break;
        default: {
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
            std::string text = buffer;
            // '+' is tested before ' ', so it wins when both flags are given.
            if (value >= 0 && flags.find('+') != std::string::npos) return "+" + text;
            if (value >= 0 && flags.find(' ') != std::string::npos) return " " + text;
            return text;
        }
    }
    return buffer;
}

}  // namespace

std::string formatRaiserror(const std::string& format, const std::vector<Literal>& arguments, int line) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        // Tested before anything is parsed, so "%%" uses up no argument.
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // start stays on the '%' so that an error can quote the conversion from its beginning.
        const std::size_t start = i++;
        std::string flags;
        // Leading zeros are taken here as flags, before the width is read: "%05d" has flag '0' and
        // width 5, and prints -42 as "-0042".
        while (i < format.size() && std::string_view("-+0 #").find(format[i]) != std::string_view::npos)
            flags += format[i++];
        std::size_t width = 0;
        // The bound stops the number from growing without limit. "%123456d" stops after 12345, and
        // the 6 left over is then refused as a type.
        while (i < format.size() && isDigit(format[i]) && width < 10000)
            width = width * 10 + static_cast<std::size_t>(format[i++] - '0');
        // Kept apart from zero: no precision leaves a text whole, while "%.s" has precision 0 and
        // prints nothing of it.
        std::optional<std::size_t> precision;
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = 0;
            while (i < format.size() && isDigit(format[i]) && *precision < 10000)
                *precision = *precision * 10 + static_cast<std::size_t>(format[i++] - '0');
        }
        // One prefix is skipped and changes nothing, so "%ld" equals "%d", but "%lld" fails on its
        // second 'l'.
        if (i < format.size() && (format[i] == 'h' || format[i] == 'l')) ++i;
        // When the format ends too early, substr clips the length, so a lone '%' at the end is
        // quoted as '%'.
        if (i >= format.size() || std::string_view("diouxXs").find(format[i]) == std::string_view::npos)
            badConversion(format.substr(start, i + 1 - start), line);
        const char type = format[i];
        const bool left = flags.find('-') != std::string::npos;
        // Counted up before the argument is looked at, so a NULL still takes its place and later
        // conversions stay lined up.
        const std::size_t argument = next++;
        std::string text;
        if (argument >= arguments.size() || arguments[argument].kind == Literal::Kind::Null) {
            text = "(null)";
        } else if (type == 's') {
            const Literal& v = arguments[argument];
            if (v.kind != Literal::Kind::String && v.kind != Literal::Kind::NString) wrongType(argument + 1, line);
            text = v.text;
            if (precision && text.size() > *precision) text.resize(*precision);
        } else {
            const Literal& v = arguments[argument];
            const std::optional<std::int32_t> n =
                v.kind == Literal::Kind::Integer ? literalToInt(v.text) : std::nullopt;
            // n is empty both for a literal that is no integer and for one that literalToInt
            // cannot turn into an int.
            if (!n) wrongType(argument + 1, line);
            text = integerText(*n, type, flags);
        }
        // '-' overrides '0', and %s is filled with spaces whatever its flags.
        const bool zeros = type != 's' && flags.find('0') != std::string::npos && !left;
        out += pad(std::move(text), width, left, zeros ? '0' : ' ');
    }
    return out;
}

}  // namespace sim
