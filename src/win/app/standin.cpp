#include "win/app/standin.h"

#include "core/log/log.h"
#include "core/omnibox.h"
#include "core/runstate.h"
#include "win/app/loop.h"
#include "win/app/popup.h"
#include "win/app/tabs.h"
#include "win/app/ui_state.h"
#include "win/tasks/actions.h"
#include "win/limits/limits.h"
#include "win/limits/tick.h"
#include "win/downloads/lifecycle.h"
#include "win/downloads/poll.h"
#include "win/side/panel.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;

constexpr auto kIdleWake = 500ms;

}  // namespace

void tick(AppState& app) {
  tasks::on_tick(app);
  push_ui_state_if_due(app);
  limits::tick(app);
  const Instant now = app.clock.monotonic();
  // The popup's fade-out ends here, in every window.
  popup_hide_due(app.window, now);
  for (BrowserWindow& w : app.windows) popup_hide_due(w, now);
  if (app.window.wake_at <= now) app.window.wake_at = now + kIdleWake;
  for (BrowserWindow& w : app.windows) {
    if (w.wake_at <= now) w.wake_at = now + kIdleWake;
  }
  downloads::poll_downloads(app);
  if (!app.side.autoloaded && now - app.started_at > 4s) side::autoload(app);
}

void quit(AppState& app, platform::LoopControl& control) {
  app.quitting = true;
  limits::save_usage(app, true);
  // A page context menu still held must not outlive its page's engine.
  drop_context_menu(app);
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


}  // namespace talvo_browser::win::app
