// The dispatcher of what the tab strip sends (core/ipc/cmd_tabs.h).

#include "win/commands/run.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/ipc/cmd_tabs.h"
#include "core/omnibox.h"
#include "win/app/tabs/tab_timers.h"
#include "win/app/tabs/tabs.h"
#include "win/app/tabs/thumbnails.h"
#include "win/media/media.h"
#include "win/app/windows/moves.h"
#include "win/multiwin/multiwin.h"
#include "win/spaces/spaces.h"
#include "win/state/state.h"

namespace talvo_browser::win::commands {
namespace {

using C = core::ipc::TabCmdTypes;

void new_tab(app::AppState& app, const C::NewTab& c, CmdSource source) {
  std::optional<std::string> address;
  // An address that is missing or cannot be resolved stays empty, and a tab is opened all the
  // same, without one.
  if (c.url) address = core::omnibox::resolve_input(*c.url, app.settings.search_engine);
  bool incognito = c.incognito.value_or(false);
  std::optional<std::string> profile = existing_profile(c.profile, app.profiles);
  // The profile asked for comes first, if it exists. The sender's own is the fallback for a normal
  // tab only; a private tab goes on without one.
  if (!profile && !incognito) profile = command_profile(app, source);
  // The last argument means foreground, hence the negation: a command that says nothing about
  // background opens the tab in front.
  app::open_tab(app, address, profile, incognito, std::nullopt, !c.background.value_or(false));
}

// Pinned tabs and the kept one stay. With tabs 1 (pinned), 2, 3 and 4 and 3 kept, this closes 2
// and 4, or just 4 when only_right is set. An id that is not in the current window closes nothing.
void close_others(app::AppState& app, std::uint64_t keep, bool only_right) {
  auto& tabs = app.window.tabs;
  auto at = tabs.index_of(keep);
  if (!at) return;
  std::vector<std::uint64_t> closing;
  for (std::size_t i = 0; i < tabs.tabs().size(); ++i) {
    const auto& t = tabs.tabs()[i];
    if (t.id == keep || t.pinned || (only_right && i < *at)) continue;
    closing.push_back(t.id);
  }
  // Closing starts only after the walk, because it would shift the positions that i and at refer
  // to.
  for (std::uint64_t id : closing) app::close_tab(app, id);
}

// The common end of edits to the tab list: the strip is redrawn and the session saved again only
// if the edit reports a change.
void tabs_changed(app::AppState& app, bool changed) {
  if (!changed) return;
  app.window.ui_dirty = true;
  app.session_dirty = true;
}

// Every command of the group, one case each; the compiler refuses a command without one.
struct Run {
  app::AppState& app;
  CmdSource source;

  // A command that names a tab of any window runs in the window that holds it, made current
  // as an event's routing would make it: closing its last tab closes that window. Nothing
  // when no window holds the tab.
  template <typename F>
  void in_window_of(std::uint64_t tab, F&& f) const {
    // The id is looked up among all windows, and f runs only after the switch, so code inside it
    // may rely on app.window being the tab's own window.
    if (multiwin::activate_window_of_tab(app, tab)) f();
  }

  void operator()(C::NewTab& c) const { new_tab(app, c, source); }
  void operator()(C::CloseTab& c) const {
    in_window_of(c.id, [&] { app::close_tab(app, c.id); });
  }
  void operator()(C::CloseOtherTabs& c) const { close_others(app, c.id, false); }
  void operator()(C::CloseTabsToRight& c) const { close_others(app, c.id, true); }
  void operator()(C::ActivateTab& c) const {
    in_window_of(c.id, [&] { app::activate_tab(app, c.id); });
  }
  // Goes straight to the current window's list without switching windows, unlike the commands that
  // use in_window_of. Moving tabs and the group commands do the same.
  void operator()(C::PinTab& c) const { tabs_changed(app, app.window.tabs.set_pinned(c.id, c.pinned)); }
  void operator()(C::MuteTab& c) const {
    // app.window is read inside the lambda, after the switch, so it names the window that holds
    // the tab and not the one that was current before.
    in_window_of(c.id, [&] { media::mute_tab(app, app.window, c.id, c.muted); });
  }
  void operator()(C::DuplicateTab& c) const {
    in_window_of(c.id, [&] { duplicate_tab(app, c.id); });
  }
  void operator()(C::ReloadTab& c) const {
    in_window_of(c.id, [&] { reload_tab(app, c.id); });
  }
  void operator()(C::SleepTab& c) const {
    in_window_of(c.id, [&] { app::sleep_tab(app, c.id); });
  }
  void operator()(C::MoveTab& c) const { tabs_changed(app, app.window.tabs.move_tab(c.id, c.target, c.after)); }
  void operator()(C::MoveGroup& c) const { tabs_changed(app, app.window.tabs.move_group(c.id, c.target, c.after)); }
  void operator()(C::MoveTabToProfile& c) const {
    in_window_of(c.id, [&] { move_tab_to_profile(app, c.id, c.profile); });
  }
  // Both ways of taking a tab out of its window share detach_tab; the flag is what tells this one
  // from MoveTabToNewWindow.
  void operator()(C::DetachTab& c) const { multiwin::detach_tab(app, c.id, true); }
  void operator()(C::MoveTabToNewWindow& c) const { multiwin::detach_tab(app, c.id, false); }
  void operator()(C::CreateGroup& c) const {
    // An empty result means that no group was made, and then nothing is marked as changed.
    tabs_changed(app, app.window.tabs.create_group(c.tab_ids, c.name, c.color).has_value());
  }
  void operator()(C::UpdateGroup& c) const {
    tabs_changed(app, app.window.tabs.update_group(c.id, c.name, c.color, c.collapsed));
  }
  void operator()(C::SetTabGroup& c) const { tabs_changed(app, app.window.tabs.set_tab_group(c.id, c.group)); }
  void operator()(C::Ungroup& c) const {
    app.window.tabs.ungroup(c.id);
    // The list's answer is not consulted here, so the strip and the session are marked even if the
    // id matched no group. Folding a profile below does likewise.
    tabs_changed(app, true);
  }
  // Pinned tabs are not spared as they are in close_others: membership of the group alone decides.
  // The ids are again collected before the first close.
  void operator()(C::CloseGroup& c) const {
    std::vector<std::uint64_t> closing;
    for (const auto& t : app.window.tabs.tabs()) {
      if (t.group == c.id) closing.push_back(t.id);
    }
    for (std::uint64_t id : closing) app::close_tab(app, id);
  }
  void operator()(C::ToggleProfileCollapsed& c) const {
    app.window.tabs.toggle_profile_collapsed(c.profile);
    tabs_changed(app, true);
  }
  void operator()(C::HoverTab& c) const {
    // Hovering leaves the tab list unchanged, so neither the strip nor the session is marked; the
    // anchor is the tab's rectangle as the page gave it.
    app::hover_tab(app, c.id, {c.anchor.x, c.anchor.y, c.anchor.width, c.anchor.height});
  }
  void operator()(C::HoverEnd&) const { app::hover_end(app); }
  void operator()(C::SpaceGo& c) const { spaces::go_to_space(app, c.profile, c.id); }
  void operator()(C::SpaceNew& c) const { spaces::new_space(app, c.profile, c.tab); }
  void operator()(C::SpaceEdit& c) const { spaces::edit_space(app, c.profile, c.id); }
  void operator()(C::SpaceUpdate& c) const { spaces::update_space(app, c.profile, c.id, c.name, c.color); }
  void operator()(C::SpaceDelete& c) const { spaces::delete_space(app, c.profile, c.id); }
  void operator()(C::TabToSpace& c) const { spaces::move_tab_to_space(app, c.id, c.space); }
  void operator()(C::SwitchSpace& c) const {
    // The private tabs when asked for, else the profile's; nothing without one.
    if (c.incognito.value_or(false)) {
      // Here an empty profile stands for the private tabs, which is why a command with neither
      // choice must not reach this call.
      app::open_tab_in_profile(app, std::nullopt);
    } else if (c.profile) {
      app::open_tab_in_profile(app, *c.profile);
    }
  }
};

}  // namespace

// Handlers may switch the current window on the way, so after this returns app.window can be
// another window than before the call.
void run_cmd(app::AppState& app, core::ipc::TabCmd& cmd, CmdSource source) { std::visit(Run{app, source}, cmd.value); }

}  // namespace talvo_browser::win::commands
