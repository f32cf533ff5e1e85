// Which profile a command concerns.

#include "core/tabs/tab_list.h"
#include "win/app/tabs/tabs.h"
#include "win/state/state.h"
#include "win/commands/operations.h"

namespace talvo_browser::win::commands {
namespace {

// The current window's tabs are in app.window and are tried first, then those in app.windows. The
// pointer leads into a tab list, so use it before that list changes.
const core::tabs::Tab* tab_in_any_window(const app::AppState& app, std::uint64_t id) {
  if (const auto* t = app.window.tabs.find(id)) return t;
  for (const auto& w : app.windows) {
    if (const auto* t = w.tabs.find(id)) return t;
  }
  return nullptr;
}

}  // namespace

// A sender that is not a page gets the active tab's profile. A page gets that of its own tab,
// whichever window holds it, and nothing when the tab is private or gone.
std::optional<std::string> command_profile(const app::AppState& app, CmdSource source) {
  if (source.kind != CmdSource::Page) return app::active_tab_profile(app);
  const core::tabs::Tab* tab = tab_in_any_window(app, source.view);
  if (tab == nullptr || tab->incognito) return std::nullopt;
  return tab->profile;
}

// Unlike command_profile, this does not turn private tabs away: their profile comes back paired
// with the view id.
std::optional<std::pair<std::uint64_t, std::string>> sender_profile(const app::AppState& app, CmdSource source) {
  if (source.kind != CmdSource::Page) return std::nullopt;
  const auto* tab = tab_in_any_window(app, source.view);
  if (tab == nullptr) return std::nullopt;
  return std::pair{source.view, tab->profile};
}

// Turns an id that no stored profile has into nothing, so callers can fall back to another choice.
std::optional<std::string> existing_profile(const std::optional<std::string>& id,
                                            const core::profiles::ProfileStore& store) {
  if (!id) return std::nullopt;
  for (const auto& p : store.profiles) {
    if (p.id == *id) return id;
  }
  return std::nullopt;
}

// A profile already known wins over the lookup, which covers only the given tab list.
std::optional<std::string> page_tab_profile(std::optional<std::string> previous, bool from_page,
                                            std::uint64_t view, const core::tabs::TabList& tabs) {
  if (previous) return previous;
  if (!from_page) return std::nullopt;
  const auto* tab = tabs.find(view);
  if (tab == nullptr) return std::nullopt;
  return tab->profile;
}

}  // namespace talvo_browser::win::commands
