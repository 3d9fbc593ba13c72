#pragma once
// Keeps a window's frame inside the part of the screen that panels leave free.
#include <QMargins>
#include <QRect>
#include <QSize>

namespace app {

// The frame moved, then shrunk, so that it lies inside `available`; never smaller than
// `minimum`. A frame larger than the screen keeps its top-left corner on the screen.
QRect fitFrame(const QRect& frame, const QRect& available, const QSize& minimum);

// A rectangle in device pixels from one in Qt's logical pixels, and back.
QRect toDevicePixels(const QRect& logical, qreal scale);
QRect toLogicalPixels(const QRect& device, qreal scale);

}  // namespace app
