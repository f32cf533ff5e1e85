// The import commands: the scan a settings page asks for, and what it may then import.

#include <utility>

#include "core/importer/scan.h"
#include "win/app/chrome/messages.h"
#include "win/state/state.h"
#include "win/app/workers/workers.h"
#include "win/commands/settings_commands.h"

namespace talvo_browser::win::commands {

// The scan fills the offers filed under the asking view's id, import_offered looks a request up
// there, and forget_import_offers erases the entry. Only a page has a view id to file them under.
void import_scan(app::AppState& app, CmdSource source) {
  if (source.kind != CmdSource::Page) return;
  std::vector<core::importer::ImportBrowser> found = core::importer::scan(app::import_roots(app), core::importer::linux_table());
  auto& offers = app.import_offers[source.view];
  // A repeated scan replaces the earlier offers; without the clear, a profile that has since
  // disappeared would still count as offered. A scan that finds nothing leaves an empty list.
  offers.clear();
  for (const auto& browser : found) {
    for (const auto& profile : browser.profiles) offers.emplace_back(browser.id, profile.path);
  }
  app::send_to_view(app, source.view, core::importer::sources_message(found));
}

void import_run(app::AppState& app, const core::ipc::SettingsCmdTypes::ImportRun& c, CmdSource source) {
  const bool from_page = source.kind == CmdSource::Page;
  // First choice is the named profile if it exists, then that of the sending page's tab, then the
  // default.
  std::string target = page_tab_profile(existing_profile(c.profile, app.profiles), from_page, source.view, app.window.tabs)
                           .value_or(core::profiles::default_profile_id(app.profiles));
  // An unset flag counts as false. The source keeps the resolved target, copied here because the
  // call below moves it away.
  if (c.remember.value_or(false)) {
    app.settings.sync_source = core::settings::SyncSource{c.browser, c.path, target, c.bookmarks, c.history};
    app.settings.auto_sync = true;
    app.settings_dirty = true;
  }
  app::start_import(app, c.browser, c.path, c.bookmarks, c.history, std::move(target),
                    from_page ? std::optional<std::uint64_t>(source.view) : std::nullopt);
}

bool import_offered(const app::AppState& app, std::uint64_t view, std::string_view browser, std::string_view path) {
  auto it = app.import_offers.find(view);
  if (it == app.import_offers.end()) return false;
  for (const auto& [id, offered] : it->second) {
    // Both texts must match exactly: a path differing in letter case or a trailing separator is
    // refused.
    if (id == browser && offered == path) return true;
  }
  return false;
}

void forget_import_offers(app::AppState& app, std::uint64_t view) { app.import_offers.erase(view); }

}  // namespace talvo_browser::win::commands
