#pragma once
// The one place where the core's physical pixels meet Qt's device-independent pixels.
//
// Qt keeps each screen's top-left corner where it is in device pixels and scales distances
// from that corner by the screen's device pixel ratio; points are converted with the screen
// they lie on.

#include <QPoint>
#include <QRect>
#include <QSize>

#include "platform/geometry.h"
#include "platform/window.h"

class QScreen;

namespace talvo_browser::platform::qt {

// The screen whose device-pixel rectangle holds the point (the primary screen otherwise).
QScreen* screen_at_physical(PhysicalPoint point);

QPoint to_qt(PhysicalPoint point, const QScreen* screen);
PhysicalPoint to_physical(QPoint point, const QScreen* screen);
QSize to_qt(PhysicalSize size, double ratio);
PhysicalSize to_physical(QSize size, double ratio);

// Web-view bounds are already logical; Qt's widget rectangles are whole pixels, so the edges
// are rounded (not the size), which keeps neighbouring views flush.
QRect to_qt(LogicalRect rect);
LogicalRect to_logical(QRect rect);

ScreenInfo screen_info(const QScreen* screen);

}  // namespace talvo_browser::platform::qt
