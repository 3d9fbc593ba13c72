#include "app/ElidedButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace app {

QString ElidedButton::shownText() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    // The room the style leaves for the label inside the bevel.
    const QRect label = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int margin = 2 * style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this);
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, std::max(0, label.width() - margin));
}

void ElidedButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawControl(QStyle::CE_PushButton, option);
}

}  // namespace app
