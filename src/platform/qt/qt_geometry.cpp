/*
 * Converts points, sizes and rectangles between physical pixels and Qt's, and describes screens in
 * physical ones. Point conversions scale only the distance from the screen's corner, while sizes
 * need just a ratio; both round through round_px(). A null screen counts as origin 0,0 with ratio
 * 1 in the point conversions.
 */
#include "platform/qt/qt_geometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <limits>

namespace talvo_browser::platform::qt {

namespace {

// Casting a double outside int's range is undefined, so huge values stop at the limits; NaN and
// infinities become 0.
int round_px(double v) {
  if (!std::isfinite(v)) return 0;
  double r = std::round(v);
  if (r > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (r < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

double ratio_of(const QScreen* screen) { return screen != nullptr ? screen->devicePixelRatio() : 1.0; }

QPoint origin_of(const QScreen* screen) { return screen != nullptr ? screen->geometry().topLeft() : QPoint(); }

PhysicalRect physical_rect(QRect logical, const QScreen* screen) {
  PhysicalPoint tl = to_physical(logical.topLeft(), screen);
  PhysicalSize size = to_physical(logical.size(), ratio_of(screen));
  return {tl.x, tl.y, size.width, size.height};
}

}  // namespace

QScreen* screen_at_physical(PhysicalPoint point) {
  for (QScreen* s : QGuiApplication::screens()) {
    if (physical_rect(s->geometry(), s).contains(point)) return s;
  }
  return QGuiApplication::primaryScreen();
}

// On a screen at x 1920 with ratio 1.5, physical 2220 lies 300 from the corner and becomes 1920 +
// 200 = 2120.
QPoint to_qt(PhysicalPoint point, const QScreen* screen) {
  QPoint o = origin_of(screen);
  double r = ratio_of(screen);
  return {o.x() + round_px((point.x - o.x()) / r), o.y() + round_px((point.y - o.y()) / r)};
}

PhysicalPoint to_physical(QPoint point, const QScreen* screen) {
  QPoint o = origin_of(screen);
  double r = ratio_of(screen);
  return {o.x() + round_px((point.x() - o.x()) * r), o.y() + round_px((point.y() - o.y()) * r)};
}

QSize to_qt(PhysicalSize size, double ratio) {
  return {round_px(size.width / ratio), round_px(size.height / ratio)};
}

PhysicalSize to_physical(QSize size, double ratio) {
  return {round_px(size.width() * ratio), round_px(size.height() * ratio)};
}

QRect to_qt(LogicalRect rect) {
  // Views at x 0 and 10.5, each 10.5 wide, get edges 0, 11 and 21: widths 11 and 10, with no gap
  // or overlap.
  int left = round_px(rect.x);
  int top = round_px(rect.y);
  int right = round_px(rect.x + rect.width);
  int bottom = round_px(rect.y + rect.height);
  return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

LogicalRect to_logical(QRect rect) {
  return {double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
}

// The screen must not be null: its name and geometry are read directly.
ScreenInfo screen_info(const QScreen* screen) {
  ScreenInfo info;
  info.name = screen->name().toStdString();
  info.bounds = physical_rect(screen->geometry(), screen);
  info.work_area = physical_rect(screen->availableGeometry(), screen);
  info.scale = ratio_of(screen);
  info.primary = screen == QGuiApplication::primaryScreen();
  return info;
}

}  // namespace talvo_browser::platform::qt
