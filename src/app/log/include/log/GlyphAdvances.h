#pragma once
// The glyph and advance of each character in one font, so that wrapping a line
// costs a table look-up per character instead of a text layout per line.
#include <QFont>
#include <QHash>
#include <QRawFont>

#include <array>

namespace app {

class GlyphAdvances {
public:
    struct Glyph {
        quint32 index = 0;
        qreal advance = 0;
    };

    explicit GlyphAdvances(const QFont& font);

    // Latin-1 (most of Windows-1252) from a table; every other character is
    // looked up once and kept.
    const Glyph& of(char32_t codePoint) const {
        if (codePoint < latin1_.size()) return latin1_[codePoint];
        return other(codePoint);
    }

    // Where a tab at x ends: the next multiple of the tab distance.
    qreal tabStop(qreal x) const;

    const QRawFont& rawFont() const { return rawFont_; }
    const QFont& font() const { return font_; }
    qreal ascent() const { return ascent_; }
    int lineHeight() const { return lineHeight_; }

private:
    const Glyph& other(char32_t codePoint) const;
    Glyph measure(char32_t codePoint) const;

    QFont font_;
    QRawFont rawFont_;
    std::array<Glyph, 256> latin1_{};
    mutable QHash<char32_t, Glyph> other_;
    qreal ascent_ = 0;
    int lineHeight_ = 1;
};

}  // namespace app
