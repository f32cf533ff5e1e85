// The dispatcher of what a window's own chrome sends (core/ipc/cmd_chrome.h).

#include "win/commands/run.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/ipc/cmd_chrome.h"
#include "core/log/log.h"
#include "core/omnibox.h"
#include "core/text.h"
#include "win/app/chrome/layout.h"
#include "win/app/chrome/overview.h"
#include "win/app/chrome/messages.h"
#include "win/state/shortcut.h"
#include "win/commands/shortcut_actions.h"
#include "win/app/tabs/spare_view.h"
#include "win/app/tabs/tabs.h"
#include "win/commands/browsing_data.h"
#include "win/commands/chrome_commands.h"
#include "win/page_reports/reading.h"
#include "win/commands/shield.h"
#include "win/media/media.h"
#include "win/app/windows/moves.h"
#include "win/multiwin/multiwin.h"
#include "win/side/panel.h"
#include "win/split/command.h"
#include "win/split/split.h"
#include "win/state/events.h"
#include "win/state/state.h"

namespace talvo_browser::win::commands {
namespace {

using C = core::ipc::ChromeCmdTypes;

constexpr std::size_t kUiErrorChars = 600;

// The shortcut actions that the shell's buttons share with their keys.
constexpr std::uint8_t kReload = 10;
// These numbers go straight to run_shortcut_action, so each must equal the code its key produces;
// a button and its key then take the same path.
constexpr std::uint8_t kBack = 12;
constexpr std::uint8_t kForward = 13;
constexpr std::uint8_t kDevTools = 18;
constexpr std::uint8_t kPrint = 21;

std::string cut_chars(std::string_view text, std::size_t chars) {
  std::size_t at = 0;
  for (std::size_t n = 0; at < text.size() && n < chars; ++n) {
    at = core::text::floor_char_boundary(text, at + 1);
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(text.substr(0, at));
}

// The order of the tests matters: quit comes before the null check because it needs no native
// window, while the actions after it use main or concern that window. An unknown action matches no
// branch and does nothing.
void window_action(app::AppState& app, const C::Window& w) {
  platform::Window* main = app.window.main_window.get();
  if (w.action == "quit") {
    // Quit and close only set flags, so nothing is torn down while this command is still running.
    app.quit = true;
  } else if (main == nullptr) {
    return;
  } else if (w.action == "minimize") {
    main->set_minimized(true);
  } else if (w.action == "maximize") {
    // Works as a toggle: a maximized window is restored, another one is maximized.
    main->set_maximized(!main->maximized());
  } else if (w.action == "close") {
    app.close_requested = true;
  } else if (w.action == "drag") {
    // A drag the platform refuses leaves the window where it is; it is logged at debug level and
    // not reported to the page.
    if (auto done = main->start_drag_move(); !done) {
      core::log::debug(kLogTarget, "kéo cửa sổ không được: {}", done.error().message());
    }
  } else if (w.action == "resize") {
    auto edge = platform::resize_edge_from_name(w.dir.value_or(""));
    // A direction that names no edge ends the command before any drag begins.
    if (!edge) return;
    if (auto done = main->start_drag_resize(*edge); !done) {
      core::log::debug(kLogTarget, "đổi cỡ cửa sổ không được: {}", done.error().message());
    }
  } else if (w.action == "fullscreen") {
    app::toggle_fullscreen(app);
  }
}

// The factor comes from the window's client width and the width the page reports, and each of the
// four insets is scaled by it. The factor is also kept in shell_zoom. The relayout must come last,
// after both are stored, or it would place the content by the previous values.
void content_insets(app::AppState& app, const C::ContentInsets& c) {
  const double scale = shell_scale(app::client_size(app).width, c.vw);
  app.window.shell_zoom = scale;
  app.window.insets = {scaled_inset(c.left, scale), scaled_inset(c.top, scale), scaled_inset(c.right, scale),
                       scaled_inset(c.bottom, scale)};
  app::relayout(app);
}

// Input that resolves to no address is dropped, and the active tab stays on its page.
void navigate(app::AppState& app, std::string_view input) {
  if (auto address = core::omnibox::resolve_input(input, app.settings.search_engine)) {
    app::navigate_active_tab(app, *address);
  }
}

void new_window(app::AppState& app, const C::NewWindow& c) {
  app::WindowRequest request;
  request.kind = app::WindowRequest::Kind::NewWindow;
  request.incognito = c.incognito.value_or(false);
  multiwin::new_window(app, std::move(request));
}

// Every command of the group, one case each; the compiler refuses a command without one.
struct Run {
  // Being a reference, it lets the const call operators below still change the program's state.
  app::AppState& app;
  CmdSource source;

  // After this the window counts as ready to receive messages. Forgetting what was sent makes the
  // next update a full state instead of a difference, and the dirty mark asks for that update.
  void operator()(C::Ready&) const {
    core::log::debug(kLogTarget, "giao diện cửa sổ {} đã sẵn sàng", app.window.window_id);
    app.window.shell_ready = true;
    app.window.ui_dirty = true;
    // A page just loaded, or one that lost track of the deltas, holds no state.
    app.window.shell_sent.forget();
    app.late_start.shell_ready = true;  // the wiring runs the late start once this returns
  }
  void operator()(C::ContentInsets& c) const { content_insets(app, c); }
  void operator()(C::Window& c) const { window_action(app, c); }
  void operator()(C::Shortcut& c) const {
    auto action = app::shortcut_action(c.name);
    // A name that maps to no action stops here, so no empty event is sent.
    if (action.code == app::kNoShortcutAction) return;
    // The action is sent as an event instead of being run in place. It carries the window's id
    // because another window may be the current one when the event is handled.
    app.proxy.send(
        app::AppEvent{app::AppEvent::Shortcut{std::nullopt, app.window.window_id, action.code, action.index}});
  }
  void operator()(C::Split& c) const { split::on_split_command(app, c); }
  void operator()(C::Overview& c) const {
    if (c.open) {
      app::enter_overview(app);
    } else {
      // The tab to activate matters only on leaving; on opening, c.activate is not read.
      app::leave_overview(app, c.activate);
    }
  }
  void operator()(C::FocusContent&) const { app::focus_active_tab(app); }
  void operator()(C::Navigate& c) const { navigate(app, c.input); }
  // Shell buttons that do what their keys do.
  void operator()(C::Back&) const { app::run_shortcut_action(app, kBack, 0); }
  void operator()(C::Forward&) const { app::run_shortcut_action(app, kForward, 0); }
  void operator()(C::Reload&) const { app::run_shortcut_action(app, kReload, 0); }
  void operator()(C::Stop&) const { stop_active_tab(app); }
  void operator()(C::Home&) const { go_home(app); }
  void operator()(C::NewWindow& c) const { new_window(app, c); }
  void operator()(C::OmniboxInput& c) const {
    app::hold_spare_view(app);
    app::send_to_shell(app, suggestions(app, c.text));
  }
  void operator()(C::ToggleBookmark&) const { toggle_bookmark(app); }
  void operator()(C::Media& c) const {
    // One id range serves two kinds of view: ids from kSideViewIdBase upward go to the side panel,
    // lower ones to the tabs. A tab id that reached the base would be sent to the wrong handler.
    if (c.id >= side::kSideViewIdBase) {
      side::media_command(app, c.action, c.id, c.value);
    } else {
      media::media_command(app, c.action, c.id, c.value);
    }
  }
  void operator()(C::MiniPlayer& c) const { media::mini_player_command(app, c.action); }
  void operator()(C::SidePanel& c) const { side_panel(app, c); }
  void operator()(C::Zoom& c) const { zoom_active_tab(app, c.delta); }
  void operator()(C::DevTools&) const { app::run_shortcut_action(app, kDevTools, 0); }
  void operator()(C::Print&) const { app::run_shortcut_action(app, kPrint, 0); }
  // Only asks the shell to open its find field; the search itself arrives as FindText, and its end
  // as FindClose.
  void operator()(C::Find&) const { app::send_to_shell(app, core::json::Value{{"type", "findOpen"}}); }
  void operator()(C::FindText& c) const { find_in_active_tab(app, c); }
  void operator()(C::FindClose&) const { close_find(app); }
  void operator()(C::ToggleReader&) const { content::toggle_reader(app); }
  void operator()(C::ToMainWindow&) const { multiwin::to_main_window(app); }
  void operator()(C::HttpFallback& c) const { http_fallback(app, c.tab); }
  void operator()(C::UiError& c) const {
    core::log::warn(kLogTarget, "lỗi giao diện ({}): {}", source.label(), cut_chars(c.message, kUiErrorChars));
  }
  void operator()(C::UiSlow& c) const {
    core::log::warn(kLogTarget, "giao diện chậm ({}): {} ms", source.label(), c.ms);
  }
};

}  // namespace

// The alternative held in cmd.value picks the matching call operator of Run. The handlers act on
// app.window, so the window meant must be the current one before this call.
void run_cmd(app::AppState& app, core::ipc::ChromeCmd& cmd, CmdSource source) {
  std::visit(Run{app, source}, cmd.value);
}

}  // namespace talvo_browser::win::commands
