#pragma once
// Windows and screens that live in memory. A fake window reports moves and resizes the way a
// toolkit does (queued to the loop) when its geometry changes; every other event is fired by
// the test.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_event_loop.h"
#include "platform/fake/fake_recorder.h"
#include "platform/window.h"

namespace talvo_browser::platform::fake {

class FakeWindowSystem;

class FakeWindow final : public Window {
 public:
  FakeWindow(FakeWindowSystem& system, WindowId id, const WindowOptions& options);
  ~FakeWindow() override;

  WindowId id() const override { return id_; }
  void show() override;
  // Recorded as "show without focus".
  void show_without_focus() override;
  void hide() override;
  bool visible() const override { return visible_; }
  void set_title(std::string_view title) override;
  PhysicalPoint outer_position() const override { return position_; }
  void set_outer_position(PhysicalPoint position) override;
  PhysicalSize client_size() const override { return client_size_; }
  // The fake's windows have no frame unless a test gives them one.
  PhysicalSize outer_size() const override {
    return {client_size_.width + frame_.width, client_size_.height + frame_.height};
  }
  PhysicalPoint client_origin() const override { return position_; }
  void set_client_rect(PhysicalRect rect) override;
  void set_min_inner_size(LogicalSize size) override;
  double scale_factor() const override { return scale_; }
  void set_maximized(bool maximized) override;
  bool maximized() const override { return maximized_; }
  void set_minimized(bool minimized) override;
  bool minimized() const override { return minimized_; }
  void set_fullscreen(bool fullscreen) override;
  bool fullscreen() const override { return fullscreen_; }
  bool focus() override;
  void raise() override;
  Result<void> start_drag_move() override;
  Result<void> start_drag_resize(ResizeEdge edge) override;
  // Recorded as "cursor default" or "cursor ew-resize".
  void set_cursor(Cursor cursor) override;
  bool dark_theme() const override { return dark_; }
  std::optional<ScreenInfo> screen() const override;

  // ---- For tests.
  // The options it was made with (`owner` cleared: see owner_id).
  const WindowOptions& options() const { return options_; }
  std::optional<WindowId> owner_id() const { return owner_id_; }
  const std::string& title() const { return title_; }
  Cursor cursor() const { return cursor_; }
  LogicalSize min_inner_size() const { return min_size_; }
  // Queues a window event of this window, as the toolkit would.
  void fire(WindowEventKind kind);
  void set_scale_factor(double scale) { scale_ = scale; }
  void set_dark_theme(bool dark) { dark_ = dark; }
  int focus_count() const { return focus_count_; }
  void set_frame(PhysicalSize extra) { frame_ = extra; }

 private:
  void record(const std::string& what);
  void move_to(PhysicalPoint position);
  void resize_to(PhysicalSize size);

  FakeWindowSystem& system_;
  WindowId id_;
  WindowOptions options_;
  std::optional<WindowId> owner_id_;
  std::string title_;
  PhysicalPoint position_;
  PhysicalSize client_size_;
  LogicalSize min_size_;
  double scale_ = 1.0;
  bool visible_ = false;
  bool maximized_ = false;
  bool minimized_ = false;
  bool fullscreen_ = false;
  bool dark_ = false;
  Cursor cursor_ = Cursor::Default;
  int focus_count_ = 0;
  PhysicalSize frame_;
};

class FakeWindowSystem final : public WindowSystem {
 public:
  FakeWindowSystem(FakeRecorder& recorder, FakeEventLoop& loop);

  Result<std::unique_ptr<Window>> create_window(const WindowOptions& options) override;
  std::vector<ScreenInfo> screens() const override { return screens_; }

  // ---- For tests. One 1920 x 1080 screen at scale 1 until set otherwise.
  void set_screens(std::vector<ScreenInfo> screens) { screens_ = std::move(screens); }
  // The live window of that id, or nullptr.
  FakeWindow* window(WindowId id) const;
  std::vector<FakeWindow*> windows() const;
  // Called when a window goes (the fake web engine detaches the views it held).
  std::function<void(WindowId)> on_destroyed;

 private:
  friend class FakeWindow;
  FakeRecorder& recorder_;
  FakeEventLoop& loop_;
  std::vector<ScreenInfo> screens_;
  std::map<WindowId, FakeWindow*> live_;
  WindowId next_id_ = 1;
};

}  // namespace talvo_browser::platform::fake
