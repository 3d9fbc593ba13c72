#include "app/EtchedGroupBox.h"

#include <qdrawutil.h>
#include <QPainter>

namespace app {

namespace {
// The caption's distance from the left edge, as Windows draws it.
constexpr int kCaptionLeft = 8;
}  // namespace

QRect EtchedGroupBox::captionRect() const {
    const QFontMetrics metrics(font());
    return {kCaptionLeft, 0, metrics.horizontalAdvance(title()), metrics.height()};
}

void EtchedGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect caption = captionRect();
    const int lineTop = caption.height() / 2;
    // Sunken box of one line: a shadow line with a light one beside it, the etched look.
    painter.save();
    painter.setClipRegion(QRegion(rect()) - caption);
    qDrawShadeRect(&painter, QRect(0, lineTop, width(), height() - lineTop), palette(), true, 1, 0);
    painter.restore();
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title());
}

}  // namespace app
