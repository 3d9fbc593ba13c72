#pragma once
// A place in one kind of sequence (a batch file's line, a report's row, a position in a
// schedule row), typed by its kind so that one never passes for another, nor for a count.
// It is the plain integer underneath; only what makes sense of a place is offered: stepping
// on, moving by a count, the distance between two places of the kind, and comparing them.
#include <compare>

namespace common {

template <typename Kind, typename Rep>
class Ordinal {
public:
    // Zero: before the first line of a count from 1, the first row of an index from 0.
    constexpr Ordinal() noexcept = default;
    constexpr explicit Ordinal(Rep value) noexcept : value_(value) {}

    // The number itself, for a text, a file format or arithmetic of its own.
    constexpr Rep value() const noexcept { return value_; }

    constexpr Ordinal& operator++() noexcept {
        ++value_;
        return *this;
    }
    constexpr Ordinal operator++(int) noexcept {
        Ordinal before = *this;
        ++value_;
        return before;
    }

    // Every `every`-th place, counting from the first as 1.
    constexpr bool isMultipleOf(Rep every) const noexcept { return value_ % every == 0; }

    friend constexpr Ordinal operator+(Ordinal at, Rep count) noexcept { return Ordinal(at.value_ + count); }
    friend constexpr Ordinal operator-(Ordinal at, Rep count) noexcept { return Ordinal(at.value_ - count); }
    // How many places lie from `from` to `to`: a count, no longer a place.
    friend constexpr Rep operator-(Ordinal to, Ordinal from) noexcept { return to.value_ - from.value_; }

    friend constexpr bool operator==(Ordinal, Ordinal) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(Ordinal, Ordinal) noexcept = default;

private:
    Rep value_{};
};

}  // namespace common
