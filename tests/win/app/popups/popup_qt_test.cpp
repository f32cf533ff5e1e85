// The popup layer on the real engine, offscreen, in the shell's renderer: the popup page reports
// the size of a menu, the popup window goes to the rectangle the placement rules give, and a
// hide with motion on lets the window stay for the fade-out; the glass cannot be applied here.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "content/posted_events.h"
#include "core/clock.h"
#include "core/ipc/cmd.h"
#include "core/settings/settings.h"
#include "qt_test_support.h"
#include "test_support.h"
#include "win/app/chrome/chrome_windows.h"
#include "win/wiring/loop/dispatch.h"
#include "win/app/chrome/layout.h"
#include "win/wiring/loop/loop.h"
#include "win/app/popups/popup.h"
#include "win/app/chrome/theme.h"
#include "win/state/state.h"
#include "win/sys/scheme_server.h"

namespace talvo_browser::win::app {
namespace {

using talvo_browser::testing::qt::real_platform;
using talvo_browser::testing::qt::run_until;

struct PopupQt : ::testing::Test {
  platform::Platform& p = real_platform();
  testing::PostedEvents posted;
  std::shared_ptr<ImageStore> images = std::make_shared<ImageStore>();
  std::unique_ptr<AppState> app = std::make_unique<AppState>(core::system_clock(), posted.proxy());
  std::vector<std::string> seen;  // the popup page's messages, in order

  void SetUp() override {
    p.web().set_scheme_handler(sys::serve_internal_scheme(images, {}));
    app->effects = &p.effects();
    // The scheme serves the program's own pages only to the chrome's environment.
    static talvo_browser::testing::TempDir web_data;
    app->environment = p.web().environment({std::string(sys::kUiEnvironment), web_data.path() / "web", false}).value();
    BrowserWindow& w = app->window;
    w.main_window = talvo_browser::testing::qt::make_window(900, 640);
    // As in the program, the popup page runs in the shell's renderer.
    w.shell_view = create_shell_view(*w.main_window, *app->environment, posted.proxy(), 0, false).value();
    w.popup_window = build_popup_window(p, *w.main_window).value();
    w.popup_view = create_popup_view(*w.popup_window, *app->environment, images, posted.proxy(), 0, false, true,
                                     w.shell_view.get())
                       .value();
  }
  void TearDown() override { app.reset(); }

  // Hands the popup page's messages to the dispatcher until one holds `part`.
  bool wait_for_message(const std::string& part) {
    // Only popup messages go on to the dispatcher; other events taken in the same batch are
    // dropped.
    auto arrived = [&] {
      for (AppEvent& e : posted.take()) {
        if (auto* m = std::get_if<AppEvent::PopupIpc>(&e.kind)) {
          // The text is copied out first, because the next call moves the event away.
          seen.push_back(m->message);
          handle_app_event(*app, std::move(e));
        }
      }
      // `seen` keeps everything since SetUp, so a message that came in during an earlier wait also
      // counts.
      return std::ranges::any_of(seen, [&](const std::string& m) { return m.find(part) != std::string::npos; });
    };
    return run_until(arrived);
  }
};

TEST_F(PopupQt, AMenuIsPlacedAtItsRectangleAndHidesAfterTheFade) {
  ASSERT_TRUE(wait_for_message(R"("popupReady")")) << "the popup page did not load";
  BrowserWindow& w = app->window;
  // Its messages still come as the popup layer's, from its own view.
  EXPECT_EQ(w.popup_view->renderer_pid(), w.shell_view->renderer_pid());
  show_popup(*app, "menu", {120, 30, 32, 24}, core::json::Value::object(), false, "below");
  ASSERT_TRUE(wait_for_message(R"("popupSize")")) << "the popup page reported no size";
  ASSERT_TRUE(run_until([&] { return w.popup.shown; }));

  auto size = core::ipc::parse_cmd(seen.back()).value();
  ASSERT_TRUE(size.holds<core::ipc::Cmd::PopupSize>());
  const auto& report = *size.get_if<core::ipc::Cmd::PopupSize>();
  PopupGeometry g;
  g.client = client_size(*app);
  g.scale = w.main_window->scale_factor();
  g.popup_scale = report.dpr.value_or(g.scale);
  g.anchor = {120, 30, 32, 24};
  g.placement = "below";
  g.reported = {report.width, report.height};
  g.origin = w.main_window->client_origin();
  const platform::PhysicalRect want = place_popup_rect(g).screen;
  ASSERT_TRUE(run_until([&] {
    return w.popup_window->client_origin() == platform::PhysicalPoint{want.x, want.y} &&
           w.popup_window->client_size() == platform::PhysicalSize{want.width, want.height};
  })) << "popup at " << w.popup_window->client_origin().x << "," << w.popup_window->client_origin().y << " "
      << w.popup_window->client_size().width << "x" << w.popup_window->client_size().height << ", wanted " << want.x
      << "," << want.y << " " << want.width << "x" << want.height;
  EXPECT_TRUE(w.popup_window->visible());

  app->settings.motion = true;
  const Instant hidden_at = app->clock.monotonic();
  hide_popup(*app);
  ASSERT_TRUE(w.popup_hide_at);
  EXPECT_GE(*w.popup_hide_at - hidden_at, kPopupFadeOut);
  popup_hide_due(w, app->clock.monotonic());
  EXPECT_TRUE(w.popup_window->visible()) << "hidden before the fade-out ended";
  run_until([&] { return app->clock.monotonic() >= *w.popup_hide_at; });
  popup_hide_due(w, app->clock.monotonic());
  EXPECT_FALSE(w.popup_window->visible());
}

TEST_F(PopupQt, TheGlassCannotBeAppliedHere) {
  talvo_browser::testing::LogCapture log;
  app->settings.glass = core::settings::GlassEffect::Auto;
  apply_glass(*app);
  // Auto was asked for, but the state must record what really took effect, and the failed attempt
  // must leave a warning.
  EXPECT_EQ(app->window.glass_applied, static_cast<std::uint8_t>(core::settings::GlassEffect::None));
  EXPECT_TRUE(std::ranges::any_of(log.lines(), [](const auto& l) {
    return l.level == core::log::Level::Warn && l.message.starts_with("không áp dụng được hiệu ứng kính Blur: ");
  }));
}

}  // namespace
}  // namespace talvo_browser::win::app
