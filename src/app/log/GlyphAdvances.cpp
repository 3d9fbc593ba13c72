/*
 * Measures how far a character moves the pen in one font, so that wrapping, hit testing and
 * painting can work from the same numbers. The constructor fills the latin1_ table; other()
 * measures a character outside it on first use and keeps the result.
 */
#include "log/GlyphAdvances.h"

#include <QFontMetricsF>
#include <QString>

#include <cmath>

namespace app {

namespace {

// A plain-text view's tab stops are this far apart.
constexpr qreal kTabDistance = 80;

}  // namespace

GlyphAdvances::GlyphAdvances(const QFont& font) : font_(font), rawFont_(QRawFont::fromFont(font)) {
    const QFontMetricsF metrics(font_);
    ascent_ = metrics.ascent();
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    for (char32_t c = 0; c < latin1_.size(); ++c) latin1_[c] = measure(c);
}

// The next stop lies strictly after x: 79 gives 80, but 80 gives 160, so a tab has a width even on
// a stop.
qreal GlyphAdvances::tabStop(qreal x) const {
    return (std::floor(x / kTabDistance) + 1) * kTabDistance;
}

const GlyphAdvances::Glyph& GlyphAdvances::other(char32_t codePoint) const {
    auto found = other_.constFind(codePoint);
    if (found == other_.constEnd()) found = other_.insert(codePoint, measure(codePoint));
    return *found;
}

GlyphAdvances::Glyph GlyphAdvances::measure(char32_t codePoint) const {
    const QString text = QString::fromUcs4(&codePoint, 1);
    if (rawFont_.isValid()) {
        const QList<quint32> glyphs = rawFont_.glyphIndexesForString(text);
        // A character that yields several glyphs falls through to the text measurement, with glyph
        // index 0.
        if (glyphs.size() == 1) {
            const QList<QPointF> advances = rawFont_.advancesForGlyphIndexes(glyphs);
            if (advances.size() == 1) return {glyphs.front(), advances.front().x()};
        }
    }
    // No raw font on this platform: the advance alone, and text drawn as text.
    return {0, QFontMetricsF(font_).horizontalAdvance(text)};
}

}  // namespace app
