/*
 * Records what becomes of each download in app.downloads, then raises marks that tell the rest of
 * the program what to do about it. The handlers change the record first; refresh_pages and
 * save_list look at the marks later and clear them, so many quick changes become few sends and
 * writes. State changes after the start go through notify, which reads the new state from the
 * record and so must run after the list is updated. Byte counts raise only the display marks,
 * never the one that leads to a write.
 */
#include "win/downloads/lifecycle.h"

#include <algorithm>
#include <chrono>

#include "core/log/log.h"
#include "core/omnibox.h"
#include "core/paths/paths.h"
#include "core/unicode.h"
#include "core/vault/vault.h"
#include "win/app/chrome/messages.h"
#include "win/state/state.h"
#include "win/app/tabs/tabs.h"
#include "win/content/downloads.h"
#include "win/downloads/parking.h"
#include "win/multiwin/multiwin.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::downloads {
namespace {

using namespace std::chrono_literals;
using app::AppState;
using core::json::Value;

// Measured from app.progress_pushed_at, which the poll stamps too, so events and polling share one
// spacing.
constexpr auto kProgressPushSpacing = 300ms;
constexpr auto kPageRefreshSpacing = 500ms;
constexpr auto kSaveSpacing = 3s;

// A clock set before 1970 gives a negative time; it becomes 0 here, as the cast would otherwise
// turn it into a huge number.
std::uint64_t unix_now(const AppState& app) { return static_cast<std::uint64_t>(std::max<std::int64_t>(app.clock.now_ms(), 0)); }

// An empty address counts as blank because a tab without a web view yields one in
// settle_starting_tab.
bool is_blank(std::string_view address) { return address.empty() || address == "about:blank"; }

// The tab's private flag, looked for in the current window first; false when no window has it.
bool tab_is_private(const AppState& app, std::uint64_t tab) {
  if (const core::tabs::Tab* t = app.window.tabs.find(tab)) return t->incognito;
  for (const app::BrowserWindow& w : app.windows) {
    if (const core::tabs::Tab* t = w.tabs.find(tab)) return t->incognito;
  }
  return false;
}

// The list changed in a way worth saving and showing.
void mark_changed(AppState& app) {
  // Each mark has its own reader: downloads_dirty is for save_list, downloads_changed for
  // refresh_pages, and ui_dirty for the current window.
  app.downloads_dirty = true;
  app.downloads_changed = true;
  app.window.ui_dirty = true;
}

void tell_shell(AppState& app, std::string_view type, std::uint64_t id) {
  app::send_to_shell(app, Value{{"id", id}, {"type", type}});
}

// A tab opened only to start the download goes; a page that started one stays where it was.
void settle_starting_tab(AppState& app, std::uint64_t tab_id, std::string_view url) {
  // Only the current window is searched; a tab of another window is left as it is.
  app::BrowserWindow& w = app.window;
  const core::tabs::Tab* tab = w.tabs.find(tab_id);
  if (tab == nullptr) return;
  auto view = w.views.find(tab_id);
  const platform::WebView* web = view != w.views.end() ? view->second.web.get() : nullptr;
  const std::string address = web != nullptr ? web->url() : std::string();
  const bool can_go_back = web != nullptr && web->can_go_back();
  // The tab goes only if it shows nothing, has nothing to go back to and is not the window's last
  // one. With two tabs, one of them on about:blank without history, that one closes; if it were
  // alone it would stay and merely stop loading.
  if (is_blank(address) && !can_go_back && w.tabs.tabs().size() > 1) {
    app::close_tab(app, tab_id);
    return;
  }
  // The tab's record may already carry the file's address although the view never left its page.
  // Then the page's own address is put back: a page P whose record says F, with F the download's
  // address, returns to P. A record with another address only loses its loading flag.
  const bool keeps_page = !is_blank(address) && tab->url == url;
  w.tabs.update_tab(tab_id, [&](core::tabs::Tab& t) {
    t.loading = false;
    if (!keeps_page) return;
    t.url = address;
    // The level is worked out again along with the address, so the one recorded for the file's
    // address does not stay on the page.
    t.security = content::is_internal_origin(address) ? core::tabs::SecurityLevel::Internal
                                                      : core::tabs::SecurityLevel::Unknown;
  });
}

}  // namespace

void on_download_started(AppState& app, std::uint64_t view, std::uint64_t download, const std::string& url,
                         const std::string& path, std::int64_t total) {
  core::log::info(kLogTarget, "bắt đầu tải một tệp");
  // This must come before settle_starting_tab: that call may close the tab, and the private flag
  // of a tab that is gone reads as false.
  app.downloads.add(download, url, path, total, unix_now(app), view, tab_is_private(app, view));
  settle_starting_tab(app, view, url);
  tell_shell(app, "downloadStarted", download);
  mark_changed(app);
  // Makes the window due at once, whatever wake time was set before; from then on poll_downloads
  // keeps the ticks close together.
  app.window.wake_at = app.clock.monotonic();
}

void on_download_progress(AppState& app, std::uint64_t download, std::int64_t received, std::int64_t total) {
  // A report the list does not accept raises no mark at all.
  if (!app.downloads.set_progress(download, received, total, unix_now(app))) return;
  app.downloads_changed = true;
  const app::Instant now = app.clock.monotonic();
  // Reports at 0, 100, 250 and 320 ms give pushes at 0 and 320. Nothing is lost in between, as the
  // list already holds the newer counts when the next push comes.
  if (now - app.progress_pushed_at >= kProgressPushSpacing) {
    app.window.ui_dirty = true;
    app.progress_pushed_at = now;
  }
}

void on_download_state(AppState& app, std::uint64_t download, const std::string& state, std::uint32_t reason,
                       const std::string& path) {
  const core::downloads::Download* record = app.downloads.find(download);
  // The poll may have settled the same state earlier; without this test notify would run again and
  // the shell would hear "downloadDone" twice.
  if (record == nullptr || record->state == state) return;
  app.downloads.set_state(download, state, reason, path, unix_now(app));
  notify(app, download);
}

void on_image_saved(AppState& app, std::uint64_t view, const std::string& url, const std::string& path,
                    std::uint64_t size, bool ok) {
  const std::uint64_t id = content::next_download_id();
  const std::uint64_t now = unix_now(app);
  // Capped before the cast, so that a size beyond the signed range cannot turn negative.
  const auto bytes = static_cast<std::int64_t>(std::min<std::uint64_t>(size, INT64_MAX));
  app.downloads.add(id, url, path, bytes, now, view, tab_is_private(app, view));
  app.own_saves[id] = app::OwnSave::Picture;
  // Sent before notify, so the shell hears of the start before the end although both happen in
  // this call.
  tell_shell(app, "downloadStarted", id);
  if (ok) {
    // The received count is brought up to the total before the record is closed as done; a failed
    // save gets no such count.
    app.downloads.set_progress(id, bytes, bytes, now);
    app.downloads.set_state(id, core::downloads::kDone, 0, path, now);
  } else {
    app.downloads.set_state(id, core::downloads::kFailed, 12, path, now);
  }
  notify(app, id);
  mark_changed(app);
}

void notify(AppState& app, std::uint64_t id) {
  const core::downloads::Download* record = app.downloads.find(id);
  if (record == nullptr) return;
  const std::string state = record->state;
  // A failed download is left out on purpose, since a retry needs its operation.
  if (state == core::downloads::kDone || state == core::downloads::kCancelled) {
    // Let go here, on the UI thread, like every other use of the operation.
    (void)content::take_download_op(id);
  }
  if (state == core::downloads::kDone) {
    core::log::info(kLogTarget, "tải xong một tệp");
    tell_shell(app, "downloadDone", id);
  } else if (state == core::downloads::kFailed) {
    core::log::warn(kLogTarget, "tải không thành công: {}", record->error);
  }
  // Works only after the record has its new state: the parked views are judged by the list, and a
  // download still listed as active would keep its view.
  release_parked_views(app);
  mark_changed(app);
}

Value list_message(const AppState& app) {
  Value items = Value::array();
  for (const core::downloads::Download& d : app.downloads.records()) items.push_back(core::downloads::download_json(d));
  std::string dir;
  // Without services there is no desktop to ask, and the folder is sent as an empty string.
  if (app.services != nullptr) dir = default_folder(app.services->desktop, app.settings.download_dir);
  return Value{{"dir", std::move(dir)}, {"items", std::move(items)}, {"now", unix_now(app)}, {"type", "downloads"}};
}

void refresh_pages(AppState& app, bool force) {
  const app::Instant now = app.clock.monotonic();
  if (!force && (!app.downloads_changed || now - app.downloads_listed_at < kPageRefreshSpacing)) return;
  // Cleared even when no page is open. A page opened later therefore gets nothing from an unforced
  // call until the list changes again; a forced call fills it at once.
  app.downloads_changed = false;
  app.downloads_listed_at = now;
  const std::vector<std::uint64_t> pages = downloads_page(app);
  if (pages.empty()) return;
  // Built once and sent to every page, and not built at all when no page is there to read it.
  const Value message = list_message(app);
  for (std::uint64_t tab : pages) app::send_to_view(app, tab, message);
}

void save_list(AppState& app, bool force) {
  // Force waives the wait, not the need for a change. Unforced, a change made 1 s after the last
  // save is written once 3 s have passed since that save.
  if (!app.downloads_dirty) return;
  const app::Instant now = app.clock.monotonic();
  if (!force && now - app.downloads_saved_at < kSaveSpacing) return;
  app.downloads_dirty = false;
  app.downloads_saved_at = now;
  if (Result<void> saved = core::vault::write_file(core::paths::downloads_file(app.data_dir), app.downloads.saved_records());
      !saved) {
    core::log::warn(kLogTarget, "không lưu được danh sách tải xuống: {}", saved.error().chain_form());
  }
}

std::vector<std::uint64_t> downloads_page(AppState& app) {
  std::vector<std::uint64_t> tabs;
  const auto collect = [&](const app::BrowserWindow& w) {
    for (const core::tabs::Tab& t : w.tabs.tabs()) {
      if (core::omnibox::internal_page_name(t.url) == "downloads") tabs.push_back(t.id);
    }
  };
  // The current window is held apart from app.windows, so both have to be walked.
  collect(app.window);
  for (const app::BrowserWindow& w : app.windows) collect(w);
  // A tab can have the right address before its web view exists; such a tab could not receive the
  // message and is dropped.
  std::erase_if(tabs, [&](std::uint64_t t) {
    const content::ContentView* view = multiwin::webview_by_id(app, t);
    return view == nullptr || !view->web;
  });
  return tabs;
}

std::string default_folder(platform::Desktop& desktop, std::string_view setting) {
  if (!core::unicode::trim_white_space(setting).empty()) return std::string(setting);
  return desktop.downloads_folder().string();
}

}  // namespace talvo_browser::win::downloads
