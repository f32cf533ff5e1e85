// The dispatcher of what the popup layer sends (core/ipc/cmd_popup.h).

#include "win/app/chrome/settings.h"
#include "win/commands/run.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/boosts.h"
#include "core/ipc/cmd_popup.h"
#include "core/log/log.h"
#include "core/omnibox.h"
#include "win/app/chrome/messages.h"
#include "win/app/popups/popup.h"
#include "win/page_reports/reading.h"
#include "win/commands/popup_commands.h"
#include "win/commands/shield.h"
#include "win/limits/limits.h"
#include "win/mediasave/mediasave.h"
#include "win/menu/context_menu.h"
#include "win/state/events.h"
#include "win/state/state.h"

namespace talvo_browser::win::commands {
namespace {

using C = core::ipc::PopupCmdTypes;
using core::json::Value;

// The key's name is pasted into script text, so only the four listed names get through: "ArrowUp"
// becomes window.__popupKey("ArrowUp"), while "a" is dropped. The first half of the script keeps
// it from failing in a page that has not defined the function yet.
void popup_key(app::AppState& app, const C::PopupKey& c) {
  static constexpr std::array<std::string_view, 4> kKeys = {"Enter", "Escape", "ArrowUp", "ArrowDown"};
  if (std::ranges::find(kKeys, c.key) == kKeys.end() || !app.window.popup_view) return;
  app.window.popup_view->execute_script("window.__popupKey && window.__popupKey(\"" + c.key + "\");");
}

void popup_action(app::AppState& app, C::PopupAction& c) {
  // Hidden before the action runs, so that a popup opened by the action is not closed again by
  // this call. Without keep_open the popup is hidden.
  if (!c.keep_open.value_or(false)) app::hide_popup(app);
  run_popup_action(app, std::move(c.action));
}

// The data is moved out of the command and must not be read from it afterwards. Without a choice
// from the sender the popup takes no focus and is placed below its anchor.
void open_popup(app::AppState& app, C::Popup& c) {
  app::show_popup(app, c.kind, {c.anchor.x, c.anchor.y, c.anchor.width, c.anchor.height}, std::move(c.data),
                  c.focus.value_or(false), c.placement.value_or("below"));
}

// The popup page's size report: its device pixel ratio (the window's scale when it gives
// none) decides the page's zoom before the window is placed.
void popup_size(app::AppState& app, const C::PopupSize& c) {
  // A report belongs to one showing of the popup: with sequence 7 open, a late report for 6 is
  // dropped, or it would size the new popup by the old one's content.
  if (!app.window.popup.open || c.seq != app.window.popup.sequence) return;
  // Without a native window the fallback is 1.0.
  const double window_scale = app.window.main_window ? app.window.main_window->scale_factor() : 1.0;
  app.window.popup_scale = c.dpr.value_or(window_scale);
  app::place_popup(app, c.seq, c.width, c.height);
}

// Works on a copy and saves only a real change. Removing the site before adding it keeps one entry
// per site. With the list {a, b}, allowing b gives {a, b} again and nothing is saved; disallowing
// a gives {b}, which is. A host without a site key is ignored.
void allow_popups(app::AppState& app, const C::AllowPopups& c) {
  auto key = core::boosts::site_key(c.host);
  if (!key) return;
  std::vector<std::string> list = app.settings.popup_allow;
  std::erase(list, *key);
  if (c.allow) list.push_back(*key);
  if (list == app.settings.popup_allow) return;
  app::set_setting(app, "popupAllow", Value(list));
}

void open_blocked_popup(app::AppState& app, const C::OpenBlockedPopup& c) {
  const auto* tab = app.window.tabs.active() ? app.window.tabs.find(*app.window.tabs.active()) : nullptr;
  // Only an address recorded among the active tab's blocked pop-ups is accepted, so the popup
  // layer cannot have another one opened this way.
  if (tab == nullptr || std::ranges::find(tab->popups, c.url) == tab->popups.end()) return;
  // The entry is removed before the check for internal pages below, so a refused address leaves
  // the list too and cannot be chosen again.
  app.window.tabs.update_tab(tab->id, [&](core::tabs::Tab& t) { std::erase(t.popups, c.url); });
  app.window.ui_dirty = true;
  // A page's pop-up never opens the program's own pages.
  if (core::omnibox::leads_to_internal(c.url)) return;
  app::hide_popup(app);
  // Sent as an event with the id of the tab that wanted the pop-up, instead of opening the tab
  // inside this command.
  app.proxy.send(app::AppEvent{app::AppEvent::OpenInNewTab{c.url, tab->id}});
}

void update_snooze(app::AppState& app) {
  // Stores the version, not a yes or no, so a later update with another version does not match it.
  app.snoozed_update = app.update.version;
  app::hide_popup(app);
  app.window.ui_dirty = true;
}

// Every command of the group, one case each; the compiler refuses a command without one.
struct Run {
  app::AppState& app;
  CmdSource source;

  void operator()(C::Popup& c) const { open_popup(app, c); }
  void operator()(C::PopupUpdate& c) const { app::update_popup(app, std::move(c.data)); }
  void operator()(C::PopupClose&) const { app::hide_popup(app); }
  void operator()(C::PopupKey& c) const { popup_key(app, c); }
  void operator()(C::PopupReady&) const {
    // A popup may have been opened before its page finished loading; it is drawn now. With none
    // open there is nothing to draw.
    if (app.window.popup.open) app::render_popup(app);
  }
  void operator()(C::PopupSize& c) const { popup_size(app, c); }
  void operator()(C::PopupAction& c) const { popup_action(app, c); }
  void operator()(C::ToShell& c) const {
    // The payload is moved, not copied, and wrapped so that the shell sees it as a popupEvent
    // whatever it contains.
    app::send_to_shell(app, Value{{"payload", std::move(c.payload)}, {"type", "popupEvent"}});
  }
  void operator()(C::ClearSiteData& c) const { clear_site_data(app, c.id); }
  void operator()(C::ZapStart&) const { content::zap_start(app); }
  void operator()(C::SetBoost& c) const { set_boost(app, c); }
  // The shell opens the page-look panel for its active page.
  void operator()(C::OpenBoost&) const { app::send_to_shell(app, core::json::Value{{"type", "openBoost"}}); }
  void operator()(C::DownloadMedia& c) const { mediasave::start(app, c.tab, c.url); }
  void operator()(C::OpenBlockedPopup& c) const { open_blocked_popup(app, c); }
  void operator()(C::AllowPopups& c) const { allow_popups(app, c); }
  void operator()(C::LimitAction& c) const {
    // Hidden first, so that whatever the limit action shows is not closed by this call.
    app::hide_popup(app);
    limits::on_limit_action(app, c.action, c.host);
  }
  void operator()(C::ContextAction& c) const { menu::run_context_item(app, c.index); }
  void operator()(C::UpdateSnooze&) const { update_snooze(app); }
};

}  // namespace

// The command is taken by non-const reference because some handlers move its data out; the caller
// must not read it again afterwards.
void run_cmd(app::AppState& app, core::ipc::PopupCmd& cmd, CmdSource source) {
  std::visit(Run{app, source}, cmd.value);
}

}  // namespace talvo_browser::win::commands
