#include "state/ScreenFit.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// One axis: the extent shrinks to what is free, then the start moves inside.
void fitAxis(int& start, int& extent, int freeStart, int freeExtent, int minimum) {
    extent = std::max(minimum, std::min(extent, freeExtent));
    start = std::min(start, freeStart + freeExtent - extent);
    start = std::max(start, freeStart);
}

int scaled(int value, qreal scale) {
    return static_cast<int>(std::lround(value * scale));
}

}  // namespace

QRect fitFrame(const QRect& frame, const QRect& available, const QSize& minimum) {
    if (!available.isValid()) return frame;
    int left = frame.left(), top = frame.top(), width = frame.width(), height = frame.height();
    fitAxis(left, width, available.left(), available.width(), minimum.width());
    fitAxis(top, height, available.top(), available.height(), minimum.height());
    return {left, top, width, height};
}

QRect toDevicePixels(const QRect& logical, qreal scale) {
    const int left = scaled(logical.left(), scale), top = scaled(logical.top(), scale);
    // Edges, not sizes, are scaled, so a rectangle that tiles the screen still does.
    return QRect(QPoint(left, top), QPoint(scaled(logical.left() + logical.width(), scale) - 1,
                                           scaled(logical.top() + logical.height(), scale) - 1));
}

QRect toLogicalPixels(const QRect& device, qreal scale) {
    return toDevicePixels(device, 1.0 / scale);
}

}  // namespace app
