/*
 * Keeps a closed tab's web view alive in app.parked_download_views, keyed by tab id, while the
 * download list still has an active record for that tab. Parking moves the view into the map, and
 * erasing an entry destroys the view with it. Each entry also remembers a window id, which decides
 * which views move when a window closes. A closing window's own pages are parked first and then
 * moved with those parked earlier, in one pass.
 */
#include "win/downloads/parking.h"

#include <algorithm>

#include "core/log/log.h"
#include "win/state/state.h"
#include "win/downloads/lifecycle.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::downloads {
namespace {

bool has_running_download(const app::AppState& app, std::uint64_t tab) {
  return std::ranges::any_of(app.downloads.records(),
                             [&](const core::downloads::Download& d) { return d.tab_id == tab && d.active(); });
}

// The current window is held in app.window and the others in app.windows, so both are looked
// through; null when neither has the id.
platform::Window* native_window_of(app::AppState& app, app::WindowId id) {
  if (app.window.window_id == id) return app.window.main_window.get();
  for (app::BrowserWindow& w : app.windows) {
    if (w.window_id == id) return w.main_window.get();
  }
  return nullptr;
}

}  // namespace

void park_view_with_downloads(app::AppState& app, content::ContentView view) {
  // Read before the view is moved into the map, since the id is still needed as the key.
  const std::uint64_t tab = view.id;
  if (!has_running_download(app, tab)) return;  // the view closes as it goes out of scope
  content::hide_view(view);
  content::set_muted(view, true);
  if (view.web) {
    // A view that has no address yet or is already blank is not navigated again.
    const std::string address = view.web->url();
    if (!address.empty() && address != "about:blank") content::navigate(view, "about:blank");
  }
  core::log::info(kLogTarget, "tab {} đã đóng nhưng còn đang tải tệp: giữ trang ở nền tới khi tải xong", tab);
  app.parked_download_views.insert_or_assign(tab, ParkedView{std::move(view), app.window.window_id});
}

void release_parked_views(app::AppState& app) {
  std::erase_if(app.parked_download_views, [&](const auto& entry) { return !has_running_download(app, entry.first); });
}

void keep_downloading_pages(app::AppState& app, app::BrowserWindow& record) {
  const app::WindowId closing = record.window_id;
  // Pages still downloading stay alive: the engine ties a download to its page.
  for (const core::tabs::Tab& tab : record.tabs.tabs()) {
    auto view = record.views.find(tab.id);
    if (view == record.views.end()) continue;
    const bool downloading = std::ranges::any_of(
        app.downloads.records(), [&](const core::downloads::Download& d) { return d.tab_id == tab.id && d.active(); });
    if (!downloading) continue;
    content::ContentView kept = std::move(view->second);
    record.views.erase(view);
    park_view_with_downloads(app, std::move(kept));
    // Parking files the view under the current window. It is refiled under the closing one here,
    // because the move below passes over entries with any other window id. The lookup can come up
    // empty, as parking keeps nothing without an active download.
    if (auto parked = app.parked_download_views.find(tab.id); parked != app.parked_download_views.end()) {
      parked->second.window = closing;
    }
  }
  move_parked_views(app, closing, app.window.window_id);
}

void move_parked_views(app::AppState& app, app::WindowId closing, app::WindowId remaining) {
  platform::Window* target = native_window_of(app, remaining);
  for (auto it = app.parked_download_views.begin(); it != app.parked_download_views.end();) {
    ParkedView& parked = it->second;
    if (parked.window != closing) {
      ++it;
      continue;
    }
    // Starts as success, so an entry without a web view only changes its window id.
    Result<void> moved;
    if (target == nullptr) {
      moved = fail("không còn cửa sổ nào để giữ trang");
    } else if (parked.view.web) {
      moved = parked.view.web->reparent(*target);
    }
    if (!moved) {
      core::log::warn(kLogTarget, "không giữ được trang đang tải tệp của tab {}: {}", it->first,
                      moved.error().chain_form());
      // Erasing closes the view, and the returned iterator carries the loop on without touching
      // the erased entry.
      it = app.parked_download_views.erase(it);
      continue;
    }
    parked.window = remaining;
    ++it;
  }
}

}  // namespace talvo_browser::win::downloads
