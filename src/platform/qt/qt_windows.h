#pragma once
// Top-level windows on Qt widgets.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "platform/qt/qt_event_loop.h"
#include "platform/window.h"

namespace talvo_browser::platform::qt {

// The native window. Reports go to the loop's queue; a close request is only reported (the
// core decides whether the window goes).
class WindowWidget final : public QWidget {
 public:
  WindowWidget(QtEventLoop& loop, WindowId id, QWidget* owner, Qt::WindowFlags flags);
  ~WindowWidget() override;
  WindowId id() const { return id_; }

  // Puts the shown windows it owns back above it, in the order they were made.
  void raise_owned();

 protected:
  bool event(QEvent* event) override;
  bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override;

 private:
  void report(WindowEventKind kind);
  void restack_soon();
  void restack_if_buried();

  QtEventLoop& loop_;
  WindowId id_;
  double last_ratio_ = 0;
  std::optional<bool> last_dark_;
  bool restack_pending_ = false;
};

// The window a widget lives in (the widget's own top-level WindowWidget), or nullptr.
WindowWidget* window_widget_of(QWidget* widget);

bool palette_is_dark(const QWidget* widget);

class QtWindow final : public Window {
 public:
  QtWindow(QtEventLoop& loop, WindowId id, const WindowOptions& options);
  ~QtWindow() override;

  WindowId id() const override { return id_; }
  void show() override;
  void show_without_focus() override;
  void hide() override;
  bool visible() const override;
  void set_title(std::string_view title) override;
  PhysicalPoint outer_position() const override;
  void set_outer_position(PhysicalPoint position) override;
  PhysicalSize client_size() const override;
  PhysicalSize outer_size() const override;
  PhysicalPoint client_origin() const override;
  void set_client_rect(PhysicalRect rect) override;
  void set_min_inner_size(LogicalSize size) override;
  double scale_factor() const override;
  void set_maximized(bool maximized) override;
  bool maximized() const override;
  void set_minimized(bool minimized) override;
  bool minimized() const override;
  void set_fullscreen(bool fullscreen) override;
  bool fullscreen() const override;
  bool focus() override;
  void raise() override;
  Result<void> start_drag_move() override;
  Result<void> start_drag_resize(ResizeEdge edge) override;
  void set_cursor(Cursor cursor) override;
  bool dark_theme() const override;
  std::optional<ScreenInfo> screen() const override;

  // Null once the native window is gone (its owner took it along).
  WindowWidget* widget() const { return widget_.data(); }

 private:
  WindowId id_;
  QPointer<WindowWidget> widget_;
  bool resizable_;
  bool maximized_before_fullscreen_ = false;
};

class QtWindowSystem final : public WindowSystem {
 public:
  explicit QtWindowSystem(QtEventLoop& loop) : loop_(loop) {}
  Result<std::unique_ptr<Window>> create_window(const WindowOptions& options) override;
  std::vector<ScreenInfo> screens() const override;

 private:
  QtEventLoop& loop_;
  WindowId next_id_ = 1;
};

}  // namespace talvo_browser::platform::qt
