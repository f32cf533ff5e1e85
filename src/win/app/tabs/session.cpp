/*
 * Gathers a tab capture and a rectangle for each normal window, sorts them, folds the first into
 * the root of one saved session and appends the rest as its windows. Reading the toolkit and
 * judging the reads are kept apart: measure_window fills a WindowReads, and measure decides from
 * those plain values alone. The captures are moved along the way, so an entry is used up once it
 * has been placed in the session.
 */
#include "win/app/tabs/session.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/log/log.h"
#include "core/tabs/session.h"
#include "win/state/fwd.h"
#include "win/state/state.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::app {
namespace {

constexpr core::settings::WindowState kUnmeasured{-1, -1, 0, 0, false};

// The id serves the sort only and is not written.
struct Entry {
  core::tabs::SavedSession capture;
  WindowId id = 0;
  core::settings::WindowState rect;
};

void add_entry(std::vector<Entry>& entries, const BrowserWindow& w) {
  if (w.window_kind != WindowKind::Normal) return;
  core::settings::WindowState rect = kUnmeasured;
  if (w.main_window) rect = measure_window(*w.main_window, w.window_fullscreen);
  entries.push_back({w.tabs.capture(), w.window_id, rect});
}

// Values reach SavedWindow by position, so their order here must follow its fields.
core::tabs::SavedWindow saved_window(Entry&& e) {
  core::tabs::SavedSession& c = e.capture;
  return {std::move(c.tabs), std::move(c.groups), c.active,   std::move(c.collapsed_profiles),
          c.split,           e.rect.x,           e.rect.y,  e.rect.width,
          e.rect.height,     e.rect.maximized};
}

}  // namespace

// 1000 physical pixels at scale 1.5 give 666.
std::uint32_t logical_length(double physical, double scale) {
  const double v = std::trunc(physical / scale);
  // Written as a negated test so that NaN, which fails every comparison, also ends as 0 instead of
  // reaching the cast.
  if (!(v > 0)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(v);
}

core::settings::WindowState measure(const WindowReads& r) {
  // Tested first, so maximized wins when other flags are set too.
  if (r.maximized) return {-1, -1, 0, 0, true};
  if (r.fullscreen || r.minimized) return kUnmeasured;
  if (!std::isfinite(r.scale) || r.scale <= 0 || r.client.width < 0 || r.client.height < 0) return kUnmeasured;
  return {r.outer.x, r.outer.y, logical_length(r.client.width, r.scale), logical_length(r.client.height, r.scale),
          false};
}

core::settings::WindowState measure_window(const platform::Window& window, bool fullscreen) {
  WindowReads r{.maximized = window.maximized(), .fullscreen = fullscreen};
  if (r.maximized) return measure(r);
  r.minimized = window.minimized();
  // The geometry keeps its defaults otherwise, as measure returns before looking at it.
  if (!r.fullscreen && !r.minimized) {
    r.client = window.client_size();
    r.scale = window.scale_factor();
    r.outer = window.outer_position();
  }
  return measure(r);
}

void save_session(AppState& app) {
  const WindowId key = multiwin::main_window(app);
  std::vector<Entry> entries;
  add_entry(entries, app.window);
  for (const BrowserWindow& w : app.windows) add_entry(entries, w);
  // With main window 7, ids 3, 7, 5 sort as 7, 3, 5. If the main window is not a normal one, the
  // lowest id comes first and becomes the root.
  std::sort(entries.begin(), entries.end(), [key](const Entry& a, const Entry& b) {
    if ((a.id == key) != (b.id == key)) return a.id == key;
    return a.id < b.id;
  });

  core::tabs::SavedSession root;
  if (!entries.empty()) {
    root = std::move(entries.front().capture);
    root.windows.clear();
  }
  // Starts at 1 because the root has taken entry 0, which is kept even without tabs.
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].capture.tabs.empty()) continue;
    root.windows.push_back(saved_window(std::move(entries[i])));
  }
  // Windows of the saved session that this run has not opened again are not lost.
  root.windows.insert(root.windows.end(), app.kept_windows.begin(), app.kept_windows.end());

  if (auto saved = core::tabs::save_session(core::tabs::session_file(app.data_dir), root); !saved) {
    core::log::error(kLogTarget, "lưu phiên thất bại: {}", saved.error().chain_form());
    return;
  }
  app.session_dirty = false;
}

}  // namespace talvo_browser::win::app
