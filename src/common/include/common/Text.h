#pragma once
// Texts whose type says which encoding their bytes are in, so a Windows-1252 text and a
// UTF-8 text only meet through a conversion (codepage::fromUtf8, codepage::toUtf8). Used
// where both kinds meet; batch and gateway, which hold Windows-1252 alone, keep plain strings.
#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace common {

enum class Encoding { Windows1252, Utf8 };

// A view of bytes in one encoding; keep what it views alive while it is used.
template <Encoding E>
class TextView {
public:
    constexpr TextView() noexcept = default;
    // The caller vouches for the encoding.
    constexpr explicit TextView(std::string_view bytes) noexcept : bytes_(bytes) {}
    // A literal of the source: ASCII, or escapes written for this encoding.
    template <std::size_t N>
    constexpr TextView(const char (&literal)[N]) noexcept : bytes_(literal) {}

    constexpr std::string_view bytes() const noexcept { return bytes_; }
    constexpr bool empty() const noexcept { return bytes_.empty(); }
    constexpr std::size_t size() const noexcept { return bytes_.size(); }

    friend constexpr bool operator==(TextView a, TextView b) noexcept { return a.bytes_ == b.bytes_; }

private:
    std::string_view bytes_;
};

// An owned text in one encoding: the bytes move in and out without a copy.
template <Encoding E>
class Text {
public:
    using View = TextView<E>;

    Text() = default;
    // The caller vouches for the encoding.
    explicit Text(std::string bytes) noexcept : bytes_(std::move(bytes)) {}
    explicit Text(View view) : bytes_(view.bytes()) {}
    template <std::size_t N>
    Text(const char (&literal)[N]) : bytes_(literal) {}
    // Decimal digits are the same bytes in either encoding.
    static Text number(long long value) { return Text(std::to_string(value)); }

    const std::string& bytes() const& noexcept { return bytes_; }
    std::string bytes() && noexcept { return std::move(bytes_); }
    const char* c_str() const noexcept { return bytes_.c_str(); }
    bool empty() const noexcept { return bytes_.empty(); }
    std::size_t size() const noexcept { return bytes_.size(); }
    operator View() const noexcept { return View(bytes_); }

    Text& operator+=(View more) {
        bytes_ += more.bytes();
        return *this;
    }
    Text& operator+=(char c) {
        bytes_ += c;
        return *this;
    }

    friend Text operator+(Text a, const Text& b) {
        a += b;
        return a;
    }
    friend Text operator+(Text a, View b) {
        a += b;
        return a;
    }
    friend Text operator+(View a, const Text& b) {
        Text joined(a);
        joined += b;
        return joined;
    }
    template <std::size_t N>
    friend Text operator+(Text a, const char (&b)[N]) {
        a += View(b);
        return a;
    }
    template <std::size_t N>
    friend Text operator+(const char (&a)[N], const Text& b) {
        Text joined(a);
        joined += b;
        return joined;
    }

    // Only UTF-8 goes to a stream as it is: the terminal and JSON speak it.
    template <typename Stream>
    friend Stream& operator<<(Stream& out, const Text& text) requires(E == Encoding::Utf8) {
        out << text.bytes_;
        return out;
    }

    friend bool operator==(const Text&, const Text&) = default;
    friend std::strong_ordering operator<=>(const Text&, const Text&) = default;

private:
    std::string bytes_;
};

// The tool's own texts, the batch file's, the log's and the boxes'.
using Cp1252Text = Text<Encoding::Windows1252>;
using Cp1252View = TextView<Encoding::Windows1252>;
// The platform's texts: paths, the terminal, JSON, the settings file, system error reasons.
using Utf8Text = Text<Encoding::Utf8>;
using Utf8View = TextView<Encoding::Utf8>;

}  // namespace common
