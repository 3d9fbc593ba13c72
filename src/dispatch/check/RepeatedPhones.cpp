#include "dispatch/RepeatedPhones.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace dispatch {

namespace {

// Up to 18 digits: 10^length + value, a different number for every digit string,
// leading zeros included, below 2^63.
constexpr std::size_t kMostDigits = 18;

std::optional<std::uint64_t> keyOf(std::string_view telefone) {
    if (telefone.empty() || telefone.size() > kMostDigits) return std::nullopt;
    std::uint64_t value = 1;
    for (const char c : telefone) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

std::string telefoneOf(std::uint64_t key) {
    std::string digits;
    for (; key >= 10; key /= 10) digits += static_cast<char>('0' + key % 10);
    return {digits.rbegin(), digits.rend()};
}

}  // namespace

void RepeatedPhones::add(std::string_view telefone, batch::LineNumber line) {
    if (telefone.empty()) return;
    if (const auto key = keyOf(telefone)) {
        digits_.push_back(
            Entry{static_cast<std::uint32_t>(*key >> 32), static_cast<std::uint32_t>(*key), line.value()});
        return;
    }
    const auto [seen, isNew] = others_.try_emplace(std::string(telefone), line);
    if (!isNew) otherRepeats_.push_back(Repeat{line, seen->second, std::string(telefone)});
}

std::vector<RepeatedPhones::Repeat> RepeatedPhones::takeRepeats() {
    auto byPhoneThenLine = [](const Entry& a, const Entry& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        return a.line < b.line;
    };
    std::sort(digits_.begin(), digits_.end(), byPhoneThenLine);
    std::vector<Repeat> repeats;
    for (std::size_t first = 0, i = 1; i < digits_.size(); ++i) {
        if (digits_[i].high != digits_[first].high || digits_[i].low != digits_[first].low) {
            first = i;
            continue;
        }
        const std::uint64_t key = (std::uint64_t{digits_[i].high} << 32) | digits_[i].low;
        repeats.push_back(
            Repeat{batch::LineNumber(digits_[i].line), batch::LineNumber(digits_[first].line), telefoneOf(key)});
    }
    std::vector<Entry>().swap(digits_);
    others_.clear();
    std::sort(repeats.begin(), repeats.end(), [](const Repeat& a, const Repeat& b) { return a.line < b.line; });
    std::vector<Repeat> all;
    all.reserve(repeats.size() + otherRepeats_.size());
    std::merge(std::make_move_iterator(repeats.begin()), std::make_move_iterator(repeats.end()),
               std::make_move_iterator(otherRepeats_.begin()), std::make_move_iterator(otherRepeats_.end()),
               std::back_inserter(all), [](const Repeat& a, const Repeat& b) { return a.line < b.line; });
    otherRepeats_.clear();
    return all;
}

}  // namespace dispatch
