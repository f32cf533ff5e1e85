/*
 * Puts the program's top-level windows on Qt widgets and keeps owned windows stacked above their
 * owner on X11. A QtWindow holds a WindowWidget and converts between the physical pixels of its
 * callers and Qt's logical ones. In the other direction the widget turns Qt events into
 * WindowEvents that carry the window's id, and hands them to the event loop. An owned window's
 * widget is a Qt child of its owner's widget and is deleted with it, so a QtWindow can outlast its
 * widget and its methods allow for a null one.
 */
#include "platform/qt/qt_windows.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <vector>

#include "platform/qt/qt_geometry.h"
#include "platform/qt/qt_web_view.h"
#include "platform/qt/x11_session.h"

namespace talvo_browser::platform::qt {

namespace {

window_event::MouseButton button_of(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return window_event::MouseButton::Left;
    case Qt::RightButton: return window_event::MouseButton::Right;
    case Qt::MiddleButton: return window_event::MouseButton::Middle;
    default: return window_event::MouseButton::Other;
  }
}

// Negative sizes become 0 and halves round away from zero: -3 gives 0, 799.5 gives 800.
int logical_px(double v) { return static_cast<int>(std::lround(std::max(v, 0.0))); }

// Only direct children that are windows themselves count, which leaves out the web views, as those
// are plain child widgets. Hidden owned windows are left out too: they have no place in the stack
// to correct.
std::vector<QWidget*> shown_owned(const QWidget& owner) {
  std::vector<QWidget*> out;
  for (QObject* child : owner.children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w != nullptr && w->isWindow() && w->isVisible()) out.push_back(w);
  }
  return out;
}

QIcon icon_of(const std::vector<RgbaImage>& images) {
  QIcon icon;
  for (const RgbaImage& image : images) {
    // The product is taken in size_t so that large dimensions cannot wrap before the comparison. A
    // 32 by 32 image must bring exactly 4096 bytes; an entry that doesn't match, or is empty, is
    // skipped and the others still make up the icon.
    if (image.width == 0 || image.height == 0 || image.rgba.size() != std::size_t{image.width} * image.height * 4) continue;
    QImage picture(image.rgba.data(), static_cast<int>(image.width), static_cast<int>(image.height),
                   static_cast<qsizetype>(image.width) * 4, QImage::Format_RGBA8888);
    // The QImage above only borrows the caller's bytes, so the copy gives the pixmap pixels that
    // don't depend on them.
    icon.addPixmap(QPixmap::fromImage(picture.copy()));
  }
  return icon;
}

}  // namespace

// Lightness runs from 0 to 255, so a window colour of 127 counts as dark and 128 as light. With no
// widget the application's palette decides, which is what QtWindow::dark_theme falls back on once
// its widget is gone.
bool palette_is_dark(const QWidget* widget) {
  const QPalette& p = widget != nullptr ? widget->palette() : QGuiApplication::palette();
  return p.color(QPalette::Window).lightness() < 128;
}

// Null both for a null widget and for one whose top-level window is some other kind of widget.
WindowWidget* window_widget_of(QWidget* widget) {
  return widget != nullptr ? dynamic_cast<WindowWidget*>(widget->window()) : nullptr;
}

WindowWidget::WindowWidget(QtEventLoop& loop, WindowId id, QWidget* owner, Qt::WindowFlags flags)
    : QWidget(owner, flags), loop_(loop), id_(id) {
  // Without tracking, Qt sends mouse moves only while a button is held, and PointerMoved would be
  // missing for plain hovering.
  setMouseTracking(true);
}

WindowWidget::~WindowWidget() {
  // Views outlive their window: take them out before QWidget deletes its children.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (auto* view = dynamic_cast<ViewWidget*>(child)) view->detach_from_window();
  }
  report(window_event::Destroyed{});
}

// The event names the window by id and holds no pointer to the widget, so the destructor can
// report Destroyed as well.
void WindowWidget::report(WindowEventKind kind) { loop_.queue_window_event(WindowEvent{id_, std::move(kind)}); }

// The window manager keeps owned windows above their owner through the transient-for hint;
// without one nothing does, and whatever raises the owner buries the floating chrome and the
// popups under it for good.
void WindowWidget::raise_owned() {
  for (QWidget* owned : shown_owned(*this)) owned->raise();
}

// Only watches: every message still goes on to QWidget, whose result is returned.
bool WindowWidget::nativeEvent(const QByteArray& type, void* message, qintptr* result) {
  if (type == "xcb_generic_event_t" && message != nullptr) {
    // The top bit marks an event another client sent, as window managers do with ConfigureNotify.
    // It arrives as 150 (22 + 128), and the mask brings it back to 22 so that the case below
    // matches.
    switch (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) {
      case XCB_EXPOSE:            // uncovered: something above it went away or it came up
      case XCB_CONFIGURE_NOTIFY:  // restacked without a window manager
      case XCB_MAP_NOTIFY:        // shown again, after a minimise among others
      case XCB_REPARENT_NOTIFY:   // a window manager started and framed it
        restack_soon();
        break;
      default: break;
    }
  }
  return QWidget::nativeEvent(type, message, result);
}

// Once per turn of the loop, however many events asked: a burst of exposures costs one look.
void WindowWidget::restack_soon() {
  if (restack_pending_ || shown_owned(*this).empty()) return;
  restack_pending_ = true;
  // The widget is the timer's context, so a widget deleted before the next turn takes the pending
  // call with it. The flag is cleared before the check, so events that follow from a raise can ask
  // for another look; that look finds nothing buried and the cycle ends.
  QTimer::singleShot(0, this, [this] {
    restack_pending_ = false;
    restack_if_buried();
  });
}

// Raises the owned windows only when one of them really lies below: under a window manager a
// raise of a transient window brings its owner along, and an exposure must not pull the
// browser over the window the user is working in.
void WindowWidget::restack_if_buried() {
  _XDisplay* display = x11::display();
  if (display == nullptr || !isVisible() || isMinimized()) return;
  for (QWidget* owned : shown_owned(*this)) {
    // An order that can't be told counts as not buried. One buried window is enough to raise all
    // the shown owned ones, after which there is nothing left to look for.
    if (x11::stacked_below(display, owned->winId(), winId()).value_or(false)) {
      raise_owned();
      return;
    }
  }
}

bool WindowWidget::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::Close:
      // Ignoring the event and returning before QWidget sees it keeps the window open. Closing is
      // only a request here: the window goes when its QtWindow is destroyed or its owner's widget
      // is.
      e->ignore();
      report(window_event::CloseRequested{});
      return true;
    case QEvent::Move:
      report(window_event::Moved{to_physical(frameGeometry().topLeft(), screen())});
      break;
    case QEvent::Resize: {
      double ratio = devicePixelRatioF();
      report(window_event::Resized{to_physical(size(), ratio)});
      // A last ratio of 0 means none has been recorded, so the first resize only stores it. Going
      // from 1 to 1.25 reports the new size first and the new scale after it.
      if (last_ratio_ != 0 && ratio != last_ratio_) report(window_event::ScaleFactorChanged{ratio});
      last_ratio_ = ratio;
      break;
    }
    // Catches a move to a screen of another scale even when no resize comes with it. Both cases
    // share last_ratio_, so whichever runs first reports the change and the other stays quiet.
    case QEvent::ScreenChangeInternal: {
      double ratio = devicePixelRatioF();
      if (last_ratio_ != 0 && ratio != last_ratio_) report(window_event::ScaleFactorChanged{ratio});
      last_ratio_ = ratio;
      break;
    }
    case QEvent::ActivationChange:
      report(window_event::FocusChanged{isActiveWindow()});
      break;
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      double ratio = devicePixelRatioF();
      // Qt gives the position in logical pixels relative to the widget: x = 100.5 at ratio 2 is
      // reported as 201.
      report(window_event::PointerMoved{m->position().x() * ratio, m->position().y() * ratio});
      break;
    }
    case QEvent::Leave:
      report(window_event::PointerLeft{});
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(e);
      report(window_event::MouseInput{button_of(m->button()), e->type() == QEvent::MouseButtonPress});
      break;
    }
    case QEvent::ThemeChange:
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange: {
      bool dark = palette_is_dark(this);
      // A palette can change without crossing between light and dark, so palette events are
      // reported only when the answer differs from the last one. A ThemeChange is reported
      // regardless.
      if (e->type() == QEvent::ThemeChange || last_dark_ != dark) report(window_event::ThemeChanged{dark});
      last_dark_ = dark;
      break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      report(window_event::KeyboardInput{});
      break;
    default:
      break;
  }
  return QWidget::event(e);
}

// ---- QtWindow

QtWindow::QtWindow(QtEventLoop& loop, WindowId id, const WindowOptions& o) : id_(id), resizable_(o.resizable) {
  QWidget* owner = nullptr;
  // An owner of another Window type leaves this window without one; create_window turns such an
  // owner down before it gets here.
  if (auto* qt_owner = dynamic_cast<const QtWindow*>(o.owner)) owner = qt_owner->widget();
  Qt::WindowFlags flags = o.skip_taskbar ? Qt::Tool : Qt::Window;
  if (!o.decorations) flags |= Qt::FramelessWindowHint;
  if (o.always_on_top) flags |= Qt::WindowStaysOnTopHint;
  if (!o.shadow) flags |= Qt::NoDropShadowWindowHint;
  widget_ = new WindowWidget(loop, id, owner, flags);
  WindowWidget* w = widget_.data();
  w->setWindowTitle(QString::fromStdString(o.title));
  if (o.transparent) {
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setAutoFillBackground(false);
  }
  if (!o.focus_on_show) w->setAttribute(Qt::WA_ShowWithoutActivating);
  w->setAcceptDrops(o.accept_file_drops);
  if (!o.icons.empty()) w->setWindowIcon(icon_of(o.icons));
  // The minimum comes before the resize, which is held to it: with a minimum width of 400, an
  // inner width of 300 gives 400. The fixed size further down is then taken from that result.
  w->setMinimumSize(logical_px(o.min_inner_size.width), logical_px(o.min_inner_size.height));
  w->resize(logical_px(o.inner_size.width), logical_px(o.inner_size.height));
  // The conversion uses the screen that the requested point lies on, since the new widget may
  // still belong to a different one.
  if (o.position) w->move(to_qt(*o.position, screen_at_physical(*o.position)));
  if (!resizable_) w->setFixedSize(w->size());
}

QtWindow::~QtWindow() { delete widget_.data(); }

void QtWindow::show() {
  if (auto* w = widget()) w->show();
}

void QtWindow::show_without_focus() {
  auto* w = widget();
  if (w == nullptr) return;
  // On X11 the attribute marks the mapping as not asked for by the user, which the window
  // manager takes as "do not focus it"; the window's own setting comes back for later shows.
  // Showing hands the attribute to the native window as a property that clearing the
  // attribute leaves behind, so that goes back too.
  const bool before = w->testAttribute(Qt::WA_ShowWithoutActivating);
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  w->show();
  w->setAttribute(Qt::WA_ShowWithoutActivating, before);
  if (QWindow* native = w->windowHandle(); native != nullptr && !before) {
    native->setProperty("_q_showWithoutActivating", false);
  }
}

void QtWindow::hide() {
  if (auto* w = widget()) w->hide();
}

bool QtWindow::visible() const { return widget() != nullptr && widget()->isVisible(); }

void QtWindow::set_title(std::string_view title) {
  if (auto* w = widget()) w->setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}

PhysicalPoint QtWindow::outer_position() const {
  auto* w = widget();
  return w != nullptr ? to_physical(w->frameGeometry().topLeft(), w->screen()) : PhysicalPoint{};
}

void QtWindow::set_outer_position(PhysicalPoint position) {
  if (auto* w = widget()) w->move(to_qt(position, screen_at_physical(position)));
}

PhysicalSize QtWindow::client_size() const {
  auto* w = widget();
  return w != nullptr ? to_physical(w->size(), w->devicePixelRatioF()) : PhysicalSize{};
}

PhysicalSize QtWindow::outer_size() const {
  auto* w = widget();
  return w != nullptr ? to_physical(w->frameGeometry().size(), w->devicePixelRatioF()) : PhysicalSize{};
}

// The corner of the content area, without the frame; outer_position gives the corner of the frame.
PhysicalPoint QtWindow::client_origin() const {
  auto* w = widget();
  return w != nullptr ? to_physical(w->mapToGlobal(QPoint(0, 0)), w->screen()) : PhysicalPoint{};
}

// The rectangle excludes the frame, as setGeometry expects, whereas set_outer_position places the
// frame. Position and size are both converted for the target's screen, not the one the window is
// on now.
void QtWindow::set_client_rect(PhysicalRect rect) {
  auto* w = widget();
  if (w == nullptr) return;
  QScreen* s = screen_at_physical({rect.x, rect.y});
  QRect r(to_qt(PhysicalPoint{rect.x, rect.y}, s), to_qt(PhysicalSize{rect.width, rect.height}, s->devicePixelRatio()));
  // A fixed size is a minimum and maximum that are equal, and setGeometry would be held to the old
  // one, so the new limit has to be set first.
  if (!resizable_) w->setFixedSize(r.size());
  w->setGeometry(r);
}

void QtWindow::set_min_inner_size(LogicalSize size) {
  if (auto* w = widget()) w->setMinimumSize(logical_px(size.width), logical_px(size.height));
}

double QtWindow::scale_factor() const {
  auto* w = widget();
  return w != nullptr ? w->devicePixelRatioF() : 1.0;
}

void QtWindow::set_maximized(bool maximized) {
  auto* w = widget();
  if (w == nullptr) return;
  // Changes the one flag and keeps the rest, so a minimised or fullscreen window stays so.
  w->setWindowState(maximized ? (w->windowState() | Qt::WindowMaximized) : (w->windowState() & ~Qt::WindowMaximized));
}

bool QtWindow::maximized() const { return widget() != nullptr && widget()->isMaximized(); }

void QtWindow::set_minimized(bool minimized) {
  auto* w = widget();
  if (w == nullptr) return;
  w->setWindowState(minimized ? (w->windowState() | Qt::WindowMinimized) : (w->windowState() & ~Qt::WindowMinimized));
}

bool QtWindow::minimized() const { return widget() != nullptr && widget()->isMinimized(); }

void QtWindow::set_fullscreen(bool fullscreen) {
  auto* w = widget();
  // Leaving early when nothing changes also protects maximized_before_fullscreen_: a second call
  // with true would otherwise record the state again while already in fullscreen.
  if (w == nullptr || fullscreen == w->isFullScreen()) return;
  if (fullscreen) {
    maximized_before_fullscreen_ = w->isMaximized();
    w->setWindowState(w->windowState() | Qt::WindowFullScreen);
  } else {
    Qt::WindowStates s = w->windowState() & ~Qt::WindowFullScreen;
    // A window that was maximised on entry is maximised again on leaving, even if the flag was
    // lost in between.
    if (maximized_before_fullscreen_) s |= Qt::WindowMaximized;
    w->setWindowState(s);
  }
}

bool QtWindow::fullscreen() const { return widget() != nullptr && widget()->isFullScreen(); }

// True means the request was made, not that the focus arrived: the window manager may refuse
// activation, and FocusChanged tells the actual outcome. The owned windows are raised after their
// owner, which would otherwise cover them.
bool QtWindow::focus() {
  auto* w = widget();
  if (w == nullptr || !w->isVisible() || w->isMinimized()) return false;
  w->raise();
  w->raise_owned();
  w->activateWindow();
  return true;
}

void QtWindow::raise() {
  if (auto* w = widget()) {
    w->raise();
    w->raise_owned();
  }
}

Result<void> QtWindow::start_drag_move() {
  auto* w = widget();
  // The native handle exists only once the window has been created on the platform, so a window
  // never shown can fail here too.
  if (w == nullptr || w->windowHandle() == nullptr) return fail("cửa sổ không còn");
  if (!w->windowHandle()->startSystemMove()) return fail("hệ thống không cho kéo cửa sổ lúc này");
  return {};
}

void QtWindow::set_cursor(Cursor cursor) {
  auto* w = widget();
  if (w == nullptr) return;
  if (cursor == Cursor::ResizeEastWest) {
    w->setCursor(Qt::SizeHorCursor);
  } else {
    // Any cursor other than the east-west one drops the widget's own setting and goes back to the
    // default.
    w->unsetCursor();
  }
}

Result<void> QtWindow::start_drag_resize(ResizeEdge edge) {
  auto* w = widget();
  if (w == nullptr || w->windowHandle() == nullptr) return fail("cửa sổ không còn");
  Qt::Edges edges;
  switch (edge) {
    case ResizeEdge::North: edges = Qt::TopEdge; break;
    case ResizeEdge::South: edges = Qt::BottomEdge; break;
    case ResizeEdge::East: edges = Qt::RightEdge; break;
    case ResizeEdge::West: edges = Qt::LeftEdge; break;
    case ResizeEdge::NorthEast: edges = Qt::TopEdge | Qt::RightEdge; break;
    case ResizeEdge::NorthWest: edges = Qt::TopEdge | Qt::LeftEdge; break;
    case ResizeEdge::SouthEast: edges = Qt::BottomEdge | Qt::RightEdge; break;
    case ResizeEdge::SouthWest: edges = Qt::BottomEdge | Qt::LeftEdge; break;
  }
  if (!w->windowHandle()->startSystemResize(edges)) return fail("hệ thống không cho đổi cỡ cửa sổ lúc này");
  return {};
}

bool QtWindow::dark_theme() const { return palette_is_dark(widget()); }

std::optional<ScreenInfo> QtWindow::screen() const {
  auto* w = widget();
  if (w == nullptr || w->screen() == nullptr) return std::nullopt;
  return screen_info(w->screen());
}

// ---- QtWindowSystem

Result<std::unique_ptr<Window>> QtWindowSystem::create_window(const WindowOptions& options) {
  if (options.owner != nullptr) {
    auto* owner = dynamic_cast<const QtWindow*>(options.owner);
    if (owner == nullptr || owner->widget() == nullptr) return fail("cửa sổ chủ không còn");
  }
  // The id is taken only after the owner has been accepted, so a refused call uses none up. The
  // window comes back hidden, for the caller to show.
  return std::make_unique<QtWindow>(loop_, next_id_++, options);
}

std::vector<ScreenInfo> QtWindowSystem::screens() const {
  std::vector<ScreenInfo> out;
  for (QScreen* s : QGuiApplication::screens()) out.push_back(screen_info(s));
  return out;
}

}  // namespace talvo_browser::platform::qt
