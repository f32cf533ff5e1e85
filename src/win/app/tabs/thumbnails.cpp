/*
 * Moves tab pictures between the shown page, the in-memory image store and the disk, and feeds the
 * hover preview card. The store is shared and is touched only under its lock, while the tab's own
 * counters tell the shell which picture to fetch. hover_tab loads a stored picture before it
 * builds the card's record, and refresh_hover_preview sends that record again while the card is
 * open.
 */
#include "win/app/tabs/thumbnails.h"

#include <chrono>

#include "core/omnibox.h"
#include "core/privacy.h"
#include "core/runstate.h"
#include "core/thumbnails/thumbnails.h"
#include "win/app/popups/popup.h"
#include "win/state/risk.h"
#include "win/app/workers/workers.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;

constexpr auto kSaveEvery = 20s;
constexpr std::uint16_t kPreviewRiskMs = 3000;

bool pictures_allowed(const AppState& app) { return app.settings.thumbnails && !app.safe_mode; }

// Builds the path the shell fetches a picture from: id 7 with counter 3 gives "/thumb/7?v=3". A
// raised counter changes the address, so an older cached picture is not shown. Zero means no
// picture yet and gives null.
core::json::Value counter_path(std::string_view route, std::uint64_t id, std::uint32_t counter) {
  if (counter == 0) return nullptr;
  return "/" + std::string(route) + "/" + std::to_string(id) + "?v=" + std::to_string(counter);
}

}  // namespace

void capture_tab_thumbnail(AppState& app, std::uint64_t t) {
  if (!pictures_allowed(app)) return;
  BrowserWindow& w = app.window;
  const core::tabs::Tab* tab = w.tabs.find(t);
  if (tab == nullptr || tab->unresponsive || tab->crashed) return;
  auto view = w.views.find(t);
  if (view == w.views.end() || !view->second.web || !view->second.visible) return;
  // Marked before the capture is asked for, so the mark already stands while the capture runs.
  set_risk(app, core::runstate::kRiskCapture, kCaptureRiskMs);
  content::capture_preview(view->second, app.proxy);
  // This is the time of the request, not of the picture's arrival; the spacing between captures
  // counts from here.
  w.last_captures[t] = app.clock.monotonic();
}

void forget_tab_pictures(AppState& app, std::uint64_t t) {
  if (app.images) {
    std::lock_guard lock(app.images->lock);
    app.images->favicons.erase(t);
    app.images->thumbnails.erase(t);
  }
  app.thumbs_loaded.erase(t);
  app.thumbs_saved_at.erase(t);
}

void load_tab_thumbnail(AppState& app, std::uint64_t t) {
  // The insert both tests and sets the mark, so a failed read is not tried again until
  // forget_tab_pictures clears it. With pictures off the mark is not set.
  if (!pictures_allowed(app) || !app.thumbs_loaded.insert(t).second) return;
  const core::tabs::Tab* tab = app.window.tabs.find(t);
  if (tab == nullptr || tab->thumb != 0 || tab->incognito || tab->sleeping) return;
  std::optional<std::string> jpeg = core::thumbnails::read(core::thumbnails::dir(app.data_dir), tab->profile, tab->url);
  if (!jpeg) return;
  // Built before the lock is taken, so the store is held only for the pointer's move.
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(jpeg->begin(), jpeg->end());
  if (app.images) {
    std::lock_guard lock(app.images->lock);
    app.images->thumbnails[t] = std::move(bytes);
  }
  // Leaving zero is what makes counter_path hand out an address for the picture.
  app.window.tabs.update_tab(t, [](core::tabs::Tab& edit) { edit.thumb = 1; });
  app.window.ui_dirty = true;
}

void save_thumbnail(AppState& app, std::uint64_t t, ImageStore::Bytes bytes) {
  const core::tabs::Tab* tab = app.window.tabs.find(t);
  if (tab == nullptr || tab->incognito || !core::thumbnails::is_eligible(tab->url)) return;
  const Instant now = app.clock.monotonic();
  // After a save at 100 s, a picture at 119 s is dropped and one at 120 s is written.
  if (auto saved = app.thumbs_saved_at.find(t); saved != app.thumbs_saved_at.end()) {
    // A time ahead of now counts as recent too.
    if (saved->second > now || now - saved->second < kSaveEvery) return;
  }
  // Set before the writer starts, so a start that fails also waits out the interval.
  app.thumbs_saved_at[t] = now;
  // The job owns its strings and shares the bytes, so the writer thread needs nothing from the UI
  // thread's tab.
  core::thumbnails::WriteJob job{core::thumbnails::dir(app.data_dir), tab->profile, tab->url, std::move(bytes)};
  (void)failed_start(app, "thumbnail",
                     [job = std::move(job)]() mutable { core::thumbnails::writer_thread(std::move(job)); });
}

core::json::Value tab_preview_json(AppState& app, std::uint64_t t) {
  const core::tabs::Tab* tab = app.window.tabs.find(t);
  if (tab == nullptr) return nullptr;
  core::json::Value media = nullptr;
  // A tab that is silent but still has a media title keeps its media controls, shown as not
  // playing; a sleeping tab has none.
  if (!tab->sleeping && (tab->audible || !tab->media_title.empty())) {
    media = core::json::Value{{"muted", tab->muted}, {"playing", tab->audible}, {"title", tab->media_title}};
  }
  std::string host;
  if (core::omnibox::is_internal_url(tab->url)) {
    host = "Talvo";
  } else if (auto h = core::privacy::url_host(tab->url)) {
    host = std::move(*h);
  }
  return core::json::Value{
      {"audible", tab->audible},
      {"blocked", tab->blocked},
      {"favicon", counter_path("favicon", t, tab->favicon)},
      {"host", host},
      {"id", t},
      {"incognito", tab->incognito},
      {"media", std::move(media)},
      {"memoryMb", tab->memory_mb},
      {"security", core::tabs::as_str(tab->security)},
      {"sleeping", tab->sleeping},
      {"thumb", counter_path("thumb", t, tab->thumb)},
      {"thumbsOff", !pictures_allowed(app)},
      {"title", tab->title.empty() ? core::omnibox::display_url(tab->url) : tab->title},
  };
}

void hover_tab(AppState& app, std::uint64_t t, platform::LogicalRect anchor) {
  if (!app.settings.tab_previews || app.safe_mode || app.window.overview_open) return;
  if (app.window.tabs.find(t) == nullptr) return;
  set_risk(app, core::runstate::kRiskPreview, kPreviewRiskMs);
  // Must come before tab_preview_json, or the first card would lack the stored picture.
  load_tab_thumbnail(app, t);
  // Beside a tab of a vertical strip, under a tab of a horizontal one.
  const bool vertical = app.settings.tab_layout == core::settings::TabLayout::Vertical;
  show_popup(app, "preview", anchor, tab_preview_json(app, t), false, vertical ? "right" : "below");
  // refresh_hover_preview finds the hovered tab through this id.
  app.window.popup_for_tab = t;
}

void hover_end(AppState& app) {
  // Another kind of popup may have replaced the preview by now, and it must stay open.
  if (app.window.popup_kind == "preview") hide_popup(app);
}

void refresh_hover_preview(AppState& app) {
  const BrowserWindow& w = app.window;
  if (!w.popup.open || w.popup_kind != "preview" || !w.popup_for_tab) return;
  update_popup(app, tab_preview_json(app, *w.popup_for_tab));
}

}  // namespace talvo_browser::win::app
