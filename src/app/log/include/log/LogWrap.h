#pragma once
// Word wrap of one log line from cached glyph advances: one pass over the text,
// so a line of any length is wrapped in time linear in its length.
#include <QStringView>

#include <vector>

namespace app {

class GlyphAdvances;

// A display line never holds more characters than this, so that a line of
// characters without width (or a long run of blanks) still wraps and paints in pieces.
inline constexpr int kMaxDisplayLineChars = 4096;

// The next code point of `text` at `i`, which moves past it (a surrogate pair is one).
inline char32_t nextCodePoint(QStringView text, qsizetype& i) {
    const char16_t unit = text[i++].unicode();
    if (unit >= 0xD800 && unit <= 0xDBFF && i < text.size()) {
        const char16_t low = text[i].unicode();
        if (low >= 0xDC00 && low <= 0xDFFF) {
            ++i;
            return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return unit;
}

inline bool isBlank(char32_t c) {
    return c == u' ' || c == u'\t';
}

// Where the display lines after the first begin (offsets into `text`), wrapped at
// `width`: after a blank where a word would cross the edge (blanks themselves may
// hang past it), anywhere inside a word wider than the line.
std::vector<int> wrapPoints(QStringView text, qreal width, const GlyphAdvances& glyphs);

// The width of text[from, to) drawn from x (which tabs need), as the wrap counts it.
qreal advanceOf(QStringView text, qsizetype from, qsizetype to, qreal x, const GlyphAdvances& glyphs);

}  // namespace app
