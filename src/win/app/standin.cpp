#include "win/app/standin.h"

#include "core/log/log.h"
#include "core/omnibox.h"
#include "core/runstate.h"
#include "win/app/loop.h"
#include "win/app/popup.h"
#include "win/app/tabs.h"
#include "win/downloads/lifecycle.h"
#include "win/downloads/poll.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;

constexpr auto kIdleWake = 500ms;

}  // namespace

void tick(AppState& app) {
  const Instant now = app.clock.monotonic();
  if (app.window.wake_at <= now) app.window.wake_at = now + kIdleWake;
  for (BrowserWindow& w : app.windows) {
    if (w.wake_at <= now) w.wake_at = now + kIdleWake;
  }
  downloads::poll_downloads(app);
}

void quit(AppState& app, platform::LoopControl& control) {
  app.quitting = true;
  downloads::save_list(app, true);
  core::runstate::mark_clean_exit(core::runstate::path());
  // The watchdog must not count the end of the loop as a hang.
  app.watchdog->window.store(0, std::memory_order_relaxed);
  core::log::info(kLogTarget, "Talvo thoát");
  control.exit(0);
}

void open_window(AppState& app, platform::Platform&, WindowRequest request) {
  switch (request.kind) {
    case WindowRequest::Kind::NewWindow:
    case WindowRequest::Kind::OpenUrl:
    case WindowRequest::Kind::Small:
    case WindowRequest::Kind::Peek:
      open_tab(app, request.url.empty() ? std::nullopt : std::optional(request.url),
               request.profile.empty() ? std::nullopt : std::optional(request.profile), request.incognito,
               std::nullopt, true);
      break;
    case WindowRequest::Kind::DetachTab:
      if (request.tab) app.window.tabs.adopt(std::move(*request.tab), true);
      break;
    case WindowRequest::Kind::Restore:
      if (request.saved) app.kept_windows.push_back(std::move(*request.saved));
      break;
  }
}

void open_mini_player(AppState&, platform::Platform&) {}

void open_sign_in_window(AppState&, platform::Platform&, SignInRequest request) {
  core::log::info(kLogTarget, "chưa hỗ trợ cửa sổ đăng nhập: từ chối yêu cầu {} của tab {}", request.request,
                  request.tab);
}

void close_popup(AppState& app, std::string_view reason) {
  if (!app.window.popup.open) return;
  core::log::info(kLogTarget, "đóng popup: {}", reason);
  hide_popup(app);
}

void start_first_workers(AppState&) {}

limits::Usage usage_from_text(std::string_view) { return {}; }

}  // namespace talvo_browser::win::app
