#include "win/app/standin.h"

#include "core/log/log.h"
#include "win/app/loop.h"
#include "win/app/tabs.h"
#include "win/app/tick.h"

namespace talvo_browser::win::app {
// The tick's steps of the parts not built yet.

// Nothing is watched yet: the deadline goes, else an idle window would wake every 120 ms.
void foreground_poll(AppState& app) { app.window.foreground_check_at.reset(); }
// No picture is taken and nothing fills the hides yet.
void run_due_captures(AppState&) {}
void run_due_hides(AppState&) {}
void sleep_idle_tabs(AppState&) {}
void watch_context_menu(AppState&) {}
void drop_torn_tab(AppState&) {}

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
