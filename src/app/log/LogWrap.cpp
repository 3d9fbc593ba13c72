#include "log/LogWrap.h"

#include "log/GlyphAdvances.h"

namespace app {

namespace {

qreal advanceAt(char32_t c, qreal x, const GlyphAdvances& glyphs) {
    return c == u'\t' ? glyphs.tabStop(x) - x : glyphs.of(c).advance;
}

}  // namespace

std::vector<int> wrapPoints(QStringView text, qreal width, const GlyphAdvances& glyphs) {
    std::vector<int> breaks;
    // Most log lines fit: one sum over the Latin-1 table tells, without the breaking rules.
    if (text.size() <= kMaxDisplayLineChars) {
        qreal x = 0;
        qsizetype i = 0;
        for (; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c >= 256 || c == u'\t') break;
            x += glyphs.of(c).advance;
        }
        if (i == text.size() && x <= width) return breaks;
    }
    qsizetype lineStart = 0;
    qsizetype breakAt = -1;  // just after the last blank of this display line
    qreal x = 0;
    qreal xAtBreak = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype at = i;
        const char32_t c = nextCodePoint(text, i);
        const qreal advance = advanceAt(c, x, glyphs);
        if (isBlank(c) && at - lineStart < kMaxDisplayLineChars) {
            x += advance;
            breakAt = i;
            xAtBreak = x;
            continue;
        }
        if (at > lineStart && (x + advance > width || at - lineStart >= kMaxDisplayLineChars)) {
            if (breakAt > lineStart) {
                // The word moves down whole.
                lineStart = breakAt;
                x -= xAtBreak;
            } else {
                lineStart = at;
                x = 0;
            }
            breaks.push_back(static_cast<int>(lineStart));
            breakAt = -1;
            // Still too wide after moving down: the word breaks where it is.
            if (at > lineStart && x + advance > width) {
                lineStart = at;
                x = 0;
                breaks.push_back(static_cast<int>(lineStart));
            }
        }
        x += isBlank(c) ? advanceAt(c, x, glyphs) : advance;
        if (isBlank(c)) {
            breakAt = i;
            xAtBreak = x;
        }
    }
    return breaks;
}

qreal advanceOf(QStringView text, qsizetype from, qsizetype to, qreal x, const GlyphAdvances& glyphs) {
    const qreal start = x;
    for (qsizetype i = from; i < to;) x += advanceAt(nextCodePoint(text, i), x, glyphs);
    return x - start;
}

}  // namespace app
