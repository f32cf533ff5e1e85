/*
 * Opens the floating player window, loads kMiniUrl into it and hands both to app.mini_player. The
 * position function works only from its arguments, while the opening function gathers the screens
 * and the stored corner for it. Window and view stay in locals until both exist, so a failure on
 * the way is logged and leaves app.mini_player as it was.
 */
#include "win/app/chrome/mini_player.h"

#include <algorithm>

#include "core/log/log.h"
#include "win/app/chrome/chrome_windows.h"
#include "win/app/chrome/ui_pages.h"
#include "win/app/chrome/window_requests.h"

namespace talvo_browser::win::app {
namespace {

constexpr std::string_view kLog = "talvo_browser::win::media";
constexpr platform::LogicalSize kSize{384, 132};

}  // namespace

platform::PhysicalPoint mini_player_position(std::optional<core::settings::MiniPlayerPos> stored,
                                             platform::PhysicalSize outer,
                                             std::span<const platform::ScreenInfo> monitors,
                                             std::optional<platform::ScreenInfo> nearest) {
  // The stored corner is tested with the window's present size, on each monitor until one takes
  // it; no monitors means the default corner.
  if (stored && std::ranges::any_of(monitors, [&](const platform::ScreenInfo& m) {
        return mini_player_on_monitor(m, stored->x, stored->y, outer.width, outer.height);
      })) {
    return {stored->x, stored->y};
  }
  platform::ScreenInfo m;  // unreadable: the empty rectangle at (0, 0)
  m.scale = 1.0;
  if (nearest) m = *nearest;
  const double s = m.scale > 0 ? m.scale : 1.0;
  // Margins grow with the scale: a 576 x 198 window on a 1920 x 1080 monitor at (0, 0), scale 1.5,
  // lands at x = 1920 - 576 - 42 = 1302 and y = 1080 - 198 - 126 = 756. The sums are 64-bit so
  // that extreme bounds cannot overflow before the clamp.
  const std::int64_t x = std::int64_t{m.bounds.x} + m.bounds.width - outer.width - trunc_i32(28 * s);
  const std::int64_t y = std::int64_t{m.bounds.y} + m.bounds.height - outer.height - trunc_i32(84 * s);
  return {static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX)),
          static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX))};
}

void open_mini_player(AppState& app, platform::Platform& target) {
  if (app.mini_player.window) return;
  platform::WindowOptions o;
  o.title = "Talvo — Đang phát";
  o.inner_size = kSize;
  o.resizable = false;
  o.decorations = false;
  o.transparent = true;
  o.always_on_top = true;
  o.focus_on_show = false;
  Result<std::unique_ptr<platform::Window>> window = target.windows().create_window(o);
  if (!window) {
    core::log::error(kLog, "không mở được trình phát nổi: {}", window.error().chain_form());
    return;
  }
  // Refers to the window object itself, so it stays valid when the owning pointer is moved below.
  platform::Window& w = **window;
  std::optional<platform::ScreenInfo> nearest;
  if (app.window.main_window) nearest = app.window.main_window->screen();
  w.set_outer_position(mini_player_position(app.settings.mini_player_pos, w.outer_size(), target.windows().screens(),
                                            nearest));
  (void)target.effects().set_corner_preference(
      w, app.windows11 ? platform::CornerPreference::Round : platform::CornerPreference::Square);

  Result<std::unique_ptr<platform::WebView>> view = [&]() -> Result<std::unique_ptr<platform::WebView>> {
    if (!app.environment) return fail("không có môi trường giao diện");
    const platform::PhysicalSize client = w.client_size();
    const double scale = w.scale_factor() > 0 ? w.scale_factor() : 1.0;
    // The view takes logical units: a 576 x 198 client area at scale 1.5 gives 384 x 132.
    platform::WebViewOptions v = chrome_view_options(kMiniUrl, app.windows11, {0, 0, client.width / scale, client.height / scale});
    v.observer = chrome_observer(app.proxy, 0, ChromePage::Mini);
    v.renderer_of = app.window.shell_view.get();
    return app.environment->create_view(w, std::move(v));
  }();
  if (!view) {
    core::log::error(kLog, "không tạo được giao diện trình phát nổi: {}", view.error().chain_form());
    return;
  }
  // Shown only once the view exists, so a failed view never leaves an empty window on screen.
  w.show();
  app.mini_player.view.reset();
  app.mini_player.window.reset();
  app.mini_player.window = std::move(*window);
  app.mini_player.view = std::move(*view);
  app.mini_player.ready = false;
  app.mini_player.last_sent.clear();
  app.window.ui_dirty = true;
  core::log::info(kLog, "mở trình phát nổi");
}

}  // namespace talvo_browser::win::app
