#include "win/wiring/start/quit.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/bookmarks/bookmarks.h"
#include "core/history/database.h"
#include "core/log/log.h"
#include "core/paths/store.h"
#include "core/runstate.h"
#include "core/settings/store.h"
#include "win/app/popups/popup.h"
#include "win/app/tabs/session.h"
#include "win/state/state.h"
#include "win/downloads/lifecycle.h"
#include "win/limits/limits.h"
#include "win/multiwin/multiwin.h"
#include "win/sys/sys.h"
#include "win/limits/usage.h"

namespace talvo_browser::win::app {
namespace {

constexpr std::string_view kDownloadsTarget = "talvo_browser::win::downloads";
constexpr std::string_view kQuestionTitle = "Đang tải tệp — Talvo Browser";

std::size_t running_downloads(const AppState& app) {
  return static_cast<std::size_t>(
      std::ranges::count_if(app.downloads.records(), [](const core::downloads::Download& d) { return d.active(); }));
}

// True when the user lets the downloads stop.
bool ask_to_stop_downloads(AppState& app, std::size_t running) {
  hide_popup(app);
  const bool yes = sys::confirm(app.services->dialogs, app.window.main_window.get(), kQuestionTitle,
                                quit_question(running, app.restart));
  core::log::info(kDownloadsTarget, "thoát khi đang tải {} tệp: {}", running, yes ? "đồng ý" : "ở lại");
  return yes;
}

// The small window the quit may start from is not the one whose place is remembered.
void make_normal_window_current(AppState& app) {
  // The main window is the most recently focused normal one, else the first normal parked one.
  if (app.window.window_kind != WindowKind::Normal) (void)multiwin::activate_window(app, multiwin::main_window(app));
}

void remember_placement(AppState& app) {
  const platform::Window* w = app.window.main_window.get();
  if (w == nullptr) return;
  core::settings::WindowState& place = app.settings.window;
  place.maximized = w->maximized();
  if (place.maximized || w->minimized() || w->fullscreen() || app.window.window_fullscreen) return;
  const platform::PhysicalSize client = w->client_size();
  const double scale = w->scale_factor();
  if (!(scale > 0) || !std::isfinite(scale)) return;
  place.width = logical_length(client.width, scale);
  place.height = logical_length(client.height, scale);
  const platform::PhysicalPoint at = w->outer_position();
  place.x = at.x;
  place.y = at.y;
}

void save_everything(AppState& app) {
  core::runstate::mark_clean_exit(core::runstate::path(app.data_dir));
  save_session(app);
  for (auto& [profile, db] : app.history) (void)core::history::flush(db);
  make_normal_window_current(app);
  remember_placement(app);
  (void)core::settings::save(app.data_dir, app.settings);
  if (auto saved = core::paths::save_stats(app.data_dir, app.stats); !saved) {
    core::log::error(kLogTarget, "không lưu được thống kê chặn: {}", saved.error().chain_form());
  }
  for (auto& [profile, tree] : app.bookmarks) core::bookmarks::save(tree);
  app.downloads_dirty = true;
  app.downloads_changed = true;
  app.window.ui_dirty = true;
  downloads::save_list(app, true);
  limits::save_usage(app, true);
}

void close_window_views(BrowserWindow& w) {
  if (w.main_window) w.main_window->hide();
  w.views.clear();
  w.spare.spare.reset();
}

// The engine must see every page closed before its profiles and the application object go.
void close_views(AppState& app) {
  if (app.window.main_window) app.window.main_window->hide();
  app.parked_download_views.clear();
  app.mini_player.view.reset();
  app.mini_player.window.reset();
  for (SignInWindowRecord& s : app.sign_in_windows) {
    s.view.reset();
    s.window.reset();
  }
  app.sign_in_windows.clear();
  app.side.apps.clear();
  app.window.views.clear();
  app.window.spare.spare.reset();
  for (BrowserWindow& w : app.windows) close_window_views(w);
}

void start_again(AppState& app) {
  platform::Processes& processes = app.services->processes;
  std::optional<std::filesystem::path> program = app.restart_program;
  if (!program) program = processes.own_program();
  if (!program || !program->is_absolute()) return;
  (void)processes.spawn_detached(
      {program->string(), fmt::format("--restarted={}", processes.self_pid()), "--restore-session"});
}

}  // namespace

std::string quit_question(std::size_t running, bool restart) {
  const std::string_view word = restart ? "Khởi động lại" : "Thoát";
  const std::string_view small = restart ? "khởi động lại" : "thoát";
  return fmt::format(
      "Talvo đang tải {} tệp.\n\n{} bây giờ thì việc tải sẽ dừng lại. Lần mở sau, các tệp dở dang nằm trong trang "
      "Tải xuống (Ctrl+J) với nút “Tải lại”.\n\nVẫn {} Talvo?",
      running, word, small);
}

void quit(AppState& app, platform::LoopControl& control) {
  if (app.quitting) {
    control.exit(0);
    return;
  }
  // A session manager that asks the program to end would not wait for an answer: the
  // downloads stay resumable from the downloads page.
  if (const std::size_t running = running_downloads(app); running > 0 && !app.system_quit) {
    if (!ask_to_stop_downloads(app, running)) {
      app.quit = false;
      app.restart = false;
      return;
    }
  }
  app.quitting = true;
  // A page context menu still held must not outlive its page's engine.
  drop_context_menu(app);
  save_everything(app);
  // The watchdog must not count the end of the loop as a hang.
  app.watchdog->window.store(0, std::memory_order_relaxed);
  close_views(app);
  if (app.restart) start_again(app);
  core::log::info(kLogTarget, "Talvo thoát");
  control.exit(0);
}

}  // namespace talvo_browser::win::app
