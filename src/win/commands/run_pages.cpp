// The dispatcher of what the other internal pages send (core/ipc/cmd_pages.h).

#include "win/commands/run.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/ipc/cmd_pages.h"
#include "core/omnibox.h"
#include "core/paths/paths.h"
#include "win/app/chrome/messages.h"
#include "win/app/popups/popup.h"
#include "win/app/tabs/recovery.h"
#include "win/app/tabs/tabs.h"
#include "win/app/workers/update_status.h"
#include "win/app/workers/workers.h"
#include "win/commands/page_commands.h"
#include "win/downloads/commands.h"
#include "win/multiwin/multiwin.h"
#include "win/state/state.h"
#include "win/tasks/actions.h"
#include "win/tasks/report.h"

namespace talvo_browser::win::commands {
namespace {

using C = core::ipc::PageCmdTypes;
using core::json::Value;

// Where a copy that cannot update itself gets the installer.
constexpr std::string_view kUpdateDownloadPage = "https://talvo.vn/tai-ve#talvo-browser";

// openUrl: the text as the address bar reads it, in the current tab or a new one.
void open_url(app::AppState& app, const C::OpenUrl& c, CmdSource source) {
  auto address = core::omnibox::resolve_input(c.url, app.settings.search_engine);
  // Text that gives no address changes nothing, in either the current tab or a new one.
  if (!address) return;
  if (c.new_tab.value_or(false)) {
    // The profile asked for counts only while it is in the store; otherwise the sender's is used.
    // For a private page that is nothing, and open_tab then gets no profile.
    std::optional<std::string> profile = existing_profile(c.profile, app.profiles);
    if (!profile) profile = command_profile(app, source);
    // The last arguments ask for a tab that is not private, has no value for the optional one and
    // opens in the foreground.
    app::open_tab(app, *address, profile, false, std::nullopt, true);
  } else {
    // The target is the active tab of the current window, which need not be the tab that sent the
    // command; c.profile plays no part here.
    app::navigate_active_tab(app, *address);
  }
}

// The refresh runs for whoever asked, but only a page gets the items back. When refresh_news
// returns none, nothing is sent from here.
void news_request(app::AppState& app, const C::NewsRequest& c, CmdSource source) {
  auto items = app::refresh_news(app, c.force.value_or(false));
  if (!items || source.kind != CmdSource::Page) return;
  app::send_to_view(app, source.view, Value{{"type", "news"}, {"items", app::news_items_json(*items)}});
}

// The name picks the switch to turn on again. An unknown one returns before anything is marked or
// broadcast.
void reenable_feature(app::AppState& app, const C::ReenableFeature& c) {
  auto& s = app.settings;
  if (c.name == "tabPreviews") {
    s.tab_previews = true;
  } else if (c.name == "thumbnails") {
    s.thumbnails = true;
  } else if (c.name == "tabMemory") {
    s.tab_memory = true;
  } else if (c.name == "pageFrames") {
    // Page frames have no single on switch here: both the recorded setting and the state of this
    // run are reset, as clearing one would leave the other in force.
    s.frames_off_runtime.clear();
    app.page_frames = app::PageFrames::NotYet;
  } else {
    return;
  }
  // Taken off the disabled list before the broadcast below, so that the pages are told the new
  // list. Without recovery data there is no list to change.
  if (app.recovery) std::erase(app.recovery->disabled, c.name);
  app.settings_dirty = true;
  app.window.ui_dirty = true;
  app::broadcast_settings(app);
  app::broadcast_recovery(app);
  // The two other switches and the page frames also ask for a task report, with no single page as
  // its receiver; tab previews do not.
  if (c.name != "tabPreviews") tasks::request_tasks(app, std::nullopt);
}

// Every command of the group, one case each; the compiler refuses a command without one.
struct Run {
  app::AppState& app;
  CmdSource source;

  void operator()(C::OpenUrl& c) const { open_url(app, c, source); }
  void operator()(C::Downloads&) const { app::open_address(app, "downloads"); }
  void operator()(C::PageReady& c) const {
    // The view number is used only for a page, since the handler needs a view to answer; from
    // another sender the command does nothing.
    if (source.kind == CmdSource::Page) page_ready(app, c.page, source.view);
  }
  void operator()(C::HistoryQuery& c) const { history_query(app, c, source); }
  void operator()(C::HistoryDelete& c) const { history_delete(app, c, source); }
  void operator()(C::HistoryClear& c) const { history_clear(app, c, source); }
  void operator()(C::BookmarksQuery&) const { bookmarks_query(app, source); }
  void operator()(C::BookmarkAdd& c) const { bookmark_add(app, c, source); }
  void operator()(C::BookmarkRemove& c) const { bookmark_remove(app, c, source); }
  void operator()(C::BookmarkRename& c) const { bookmark_rename(app, c, source); }
  void operator()(C::DownloadAction& c) const { downloads::download_action(app, c.id, c.action); }
  void operator()(C::DownloadsRequest&) const {
    // A page is named as the receiver by its view; for another sender the request goes on without
    // one.
    downloads::on_downloads_request(app, source.kind == CmdSource::Page ? std::optional(source.view) : std::nullopt);
  }
  void operator()(C::DownloadsMenu& c) const { downloads::downloads_menu(app, c.action); }
  void operator()(C::NewsRequest& c) const { news_request(app, c, source); }
  void operator()(C::NewtabUpload& c) const { newtab_upload(app, c.data); }
  void operator()(C::SwitchProfile& c) const { switch_profile(app, c.profile, source); }
  void operator()(C::Restart&) const {
    // Both flags are needed: quit ends the program, and restart marks this end as one to be
    // followed by a new start.
    app.restart = true;
    app.quit = true;
  }
  void operator()(C::CheckUpdate&) const { app::start_update_check(app, true); }
  void operator()(C::UpdateDownloadPage&) const {
    // The popup goes first, then the page opens in a foreground tab with no profile named.
    app::hide_popup(app);
    app::open_tab(app, std::string(kUpdateDownloadPage), std::nullopt, false, std::nullopt, true);
  }
  void operator()(C::TasksRequest&) const {
    tasks::request_tasks(app, source.kind == CmdSource::Page ? std::optional(source.view) : std::nullopt);
  }
  void operator()(C::TaskEndProcess& c) const { tasks::end_process(app, c.pid); }
  void operator()(C::StopTab& c) const {
    // The window holding the tab is made current before the stop, because the tab may belong to
    // another window. When no window holds it, nothing is stopped.
    if (multiwin::activate_window_of_tab(app, c.id)) tasks::stop_tab(app, c.id, c.reload.value_or(false));
  }
  // The result is dropped on purpose: the sender gets no answer either way.
  void operator()(C::RestoreCrashedSession&) const { (void)app::restore_crashed_session(app); }
  void operator()(C::OpenLogs&) const {
    // Without the services object there is no desktop to ask, and the command does nothing.
    if (app.services != nullptr) app.services->desktop.open_with_default(core::paths::logs_dir(app.data_dir).string());
  }
  void operator()(C::ReenableFeature& c) const { reenable_feature(app, c); }
};

}  // namespace

// Run is built anew for each command and keeps only the reference and the sender, so no state
// passes from one command to the next.
void run_cmd(app::AppState& app, core::ipc::PageCmd& cmd, CmdSource source) { std::visit(Run{app, source}, cmd.value); }

}  // namespace talvo_browser::win::commands
