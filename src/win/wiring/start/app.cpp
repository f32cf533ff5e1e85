/*
 * Builds the application state and brings up the first window. start works in a fixed order:
 * settings and recovery first, then windows, the web environment with the shell and popup views,
 * the content filter, the saved session, the watchdog and finally the first pages. Later steps
 * rely on what earlier ones stored, and a window or view that cannot be made ends the start with
 * an error. Two parts are put off: finish_start releases the page views held during the start, and
 * run_late_start, called from the tick, loads the popup pages and starts the first workers.
 */
#include "win/wiring/start/app.h"

#include <algorithm>

#include "core/downloads/list.h"
#include "core/files.h"
#include "core/log/log.h"
#include "core/filters/filters.h"
#include "core/paths/paths.h"
#include "core/paths/store.h"
#include "core/settings/store.h"
#include "core/tabs/session.h"
#include "core/update/manifest.h"
#include "core/vault/vault.h"
#include "core/version.h"
#include "win/app/chrome/chrome_windows.h"
#include "win/app/chrome/layout.h"
#include "win/app/popups/popup.h"
#include "win/app/tabs/recovery.h"
#include "win/app/workers/workers.h"
#include "win/app/chrome/window_start.h"
#include "win/app/tabs/tabs.h"
#include "win/app/chrome/theme.h"
#include "win/app/chrome/ui_pages.h"
#include "win/app/chrome/window_requests.h"
#include "win/commands/operations.h"
#include "win/content/content_view.h"
#include "win/content/request_filter.h"
#include "win/limits/limits.h"
#include "win/sys/scheme_server.h"
#include "win/tasks/sampling.h"
#include "win/multiwin/multiwin.h"
#include "win/watchdog.h"
#include "win/limits/usage.h"

namespace talvo_browser::win::app {

namespace {

using namespace std::chrono_literals;
using core::settings::TabLayout;

// The latest the late start-up work waits for the first page and the shell.
constexpr auto kLateStartLimit = 3s;


std::optional<platform::PhysicalPoint> stored_position(const platform::WindowSystem& windows,
                                                       const core::settings::WindowState& placement) {
  // Both coordinates must be -1 to mean that no position is stored; -1 with 200 is a real position
  // and goes on to the monitor check. No result leaves the placing to the window builder.
  if (placement.x == -1 && placement.y == -1) return std::nullopt;
  std::vector<platform::ScreenInfo> screens = windows.screens();
  if (!position_fits_monitor(screens, placement.x, placement.y)) return std::nullopt;
  return platform::PhysicalPoint{placement.x, placement.y};
}

// Step 12: the first shell view, tried up to 15 times with 500 ms between two tries.
Result<std::unique_ptr<platform::WebView>> first_shell_view(AppState& app, platform::Platform& platform,
                                                            const Services& services) {
  // With 15 attempts the last failure has failures at 14 and returns its error without waiting.
  // That makes 14 waits of 500 ms, so up to 7 s of sleep on the calling thread.
  for (int failures = 0;; ++failures) {
    // The lambda confines TRY: a failed environment ends this attempt, not the whole function, and
    // so gets its retry.
    Result<std::unique_ptr<platform::WebView>> made = [&]() -> Result<std::unique_ptr<platform::WebView>> {
      // An environment that was made is kept, so later attempts repeat only the view.
      if (!app.environment) app.environment = TRY(platform.web().environment(app.web_context));
      return create_shell_view(*app.window.main_window, *app.environment, app.proxy, 0, app.windows11);
    }();
    if (made) return made;
    if (failures + 1 >= kShellAttempts) return made;
    core::log::warn(kLogTarget, "chưa tạo được khung trang (lần {}): {}; thử lại", failures + 1,
                    made.error().chain_form());
    // A failed try leaves no child window behind here, so there is nothing to destroy.
    services.sleeper.sleep_ms(kShellRetryWaitMs);
  }
}

// Step 15: the saved session, or its pinned tabs after a crash that left web tabs.
void restore_session(AppState& app, const RecoveryStart& recovery, bool restore_flag) {
  // Safe mode starts from an empty session once the old one has been put aside. A crash outside
  // safe mode keeps the pinned tabs, and an ordinary start follows the startup setting.
  core::tabs::SavedSession saved;
  if (app.safe_mode) {
    saved = core::tabs::load_session(core::tabs::session_file(app.data_dir));
    // When the copy cannot be kept the tabs are restored instead, so they are not lost.
    if (set_crashed_session_aside(saved, core::tabs::crashed_session_file(app.data_dir))) saved = {};
  } else {
    saved = core::tabs::load_session(core::tabs::session_file(app.data_dir));
  }

  bool pinned_only = false;
  // Counted only after a crash, outside safe mode and without the restore option; in other cases
  // it stays 0 and the startup setting decides.
  const std::uint64_t restorable = recovery.crashed && !app.safe_mode && !restore_flag ? count_restorable_tabs(saved) : 0;
  // The copy is part of the condition: the web tabs are dropped only when it was written. With 4
  // restorable tabs, crash_restore then becomes 4.
  if (restorable > 0 && set_crashed_session_aside(saved, core::tabs::crashed_session_file(app.data_dir))) {
    pinned_only = true;
    app.crash_restore = restorable;
  } else {
    // The restore option overrides a startup setting of Newtab, so the full session comes back.
    pinned_only = app.settings.startup == core::settings::Startup::Newtab && !restore_flag;
  }

  std::vector<std::string> known;
  for (const core::profiles::Profile& p : app.profiles.profiles) known.push_back(p.id);
  app.window.tabs = core::tabs::TabList::restore(saved, known, pinned_only, 0, app.clock);

  reset_unknown_spaces(app);
  if (!pinned_only) {
    // Moves the saved windows out of saved, so it has to follow the restore above, which still
    // reads it. A start with pinned tabs only leaves the further windows out.
    for (core::tabs::SavedWindow& w : saved.windows) {
      WindowRequest r;
      r.kind = WindowRequest::Kind::Restore;
      r.saved = std::move(w);
      multiwin::new_window(app, std::move(r));
    }
  }
  // open_first_pages reads this to open a tab even though a pinned tab may be active.
  app.pinned_only_start = pinned_only;
}

void open_first_pages(AppState& app) {
  if (!app.window.tabs.active() || app.pinned_only_start) {
    open_tab(app, std::nullopt, std::nullopt, false, std::nullopt, true);
  } else {
    activate_tab(app, *app.window.tabs.active());
  }
  if (app.recovery) open_address(app, "recovery");

  const std::string previous = app.settings.last_run_version;
  if (previous == core::kVersion) return;
  // Recorded before the comparison, so an older program started after a newer one is noted too,
  // but opens no page. With no previous version on record, the page does open.
  app.settings.last_run_version = std::string(core::kVersion);
  app.settings_dirty = true;
  if (!previous.empty() && !core::update::version_is_newer(core::kVersion, previous)) return;
  core::log::info(kLogTarget, "đã cập nhật từ {} lên {}: mở trang Có gì mới", previous.empty() ? "bản cũ" : previous,
                  core::kVersion);
  // Set before the page is opened, so the version is there when the page asks for it.
  app.updated_from = previous;
  open_address(app, "whatsnew");
}

}  // namespace

// The three marks share one instant, so time before this start is not counted as use.
UsageTracker load_usage(const std::filesystem::path& data_dir, Instant now) {
  UsageTracker tracker;
  tracker.started_at = now;
  tracker.accounted_at = now;
  tracker.saved_at = now;
  tracker.usage = limits::load_usage_file(data_dir);
  return tracker;
}

Result<std::unique_ptr<AppState>> start(platform::Platform& platform, AppProxy proxy, const Services& services,
                                        StartOptions options) {
  auto app = std::make_unique<AppState>(services.clock, proxy);
  // Only the address is kept, so the services must outlive the state.
  app->services = &services;
  app->data_dir = services.data_dir;
  app->effects = &platform.effects();
  // The deadlines below count from this one instant, not from the end of the start. If the shell
  // needed 2 s of retries, the late start has 1 s of its 3 s left.
  const Instant now = services.clock.monotonic();
  app->started_at = now;

  app->settings = core::settings::load(app->data_dir);
  core::log::info(kLogTarget, "khởi động: đã đọc cài đặt");
  app->dev_tools = app->settings.dev_tools;

  // Comes before any window is built, because safe mode rules out the floating chrome and decides
  // what becomes of the session.
  RecoveryStart recovery = begin_recovery(app->data_dir, app->settings, platform.web(), services.clock);
  app->safe_mode = recovery.safe_mode;
  app->recovery = recovery.notice;
  app->page_frames = page_frames_switch(app->settings, platform.web());

  app->profiles = core::profiles::load(app->data_dir);
  core::log::info(kLogTarget, "khởi động: đã đọc hồ sơ");
  app->stats = core::paths::load_stats<PrivacyStats>(app->data_dir, services.clock);
  app->windows11 = false;

  const core::settings::WindowState& placement = app->settings.window;
  Result<std::unique_ptr<platform::Window>> main = build_browser_window(
      platform, placement.width, placement.height, stored_position(platform.windows(), placement), WindowKind::Normal,
      nullptr);
  if (!main) return std::unexpected(std::move(main.error()).context("không tạo được cửa sổ chính"));
  app->window.main_window = std::move(*main);
  if (placement.maximized) app->window.main_window->set_maximized(true);

  // Without this window float_window stays empty, and the code that follows tests it before use.
  if (app->settings.float_chrome && !app->safe_mode) {
    app->window.float_window = TRY(build_overlay_window(platform, *app->window.main_window));
    (void)platform.effects().set_corner_preference(*app->window.float_window, platform::CornerPreference::Square);
  }

  const std::filesystem::path webview = core::paths::webview_dir(app->data_dir);
  (void)core::files::create_dirs(webview);
  // Must be filled before first_shell_view, which creates the environment from it. The browser
  // arguments and the scheme handler are likewise set ahead of that call.
  app->web_context = {std::string(kUiProfile), webview, false};
  app->web_engine = &platform.web();
  (void)platform.web().set_browser_arguments(split_arguments(browser_arguments(app->settings)));
  platform.web().set_scheme_handler(sys::serve_internal_scheme(
      app->images, app->data_dir,
      [state = std::weak_ptr<AppState*>(app->self)](std::string_view page, std::string_view environment) {
        // The handler may be called after the state has gone, so it holds a weak reference; a
        // failed lock gives no first state. The double dereference goes from the shared pointer to
        // the stored AppState pointer and then to the state.
        auto held = state.lock();
        return held ? commands::page_first_state(**held, page, environment) : std::nullopt;
      }));
  app->newtab_state = commands::newtab_first_state;
  app->window.shell_view = TRY(first_shell_view(*app, platform, services));
  // The view moves into the floating window once the main window shows. Made as tall as it will
  // be there, it is spared a resize while its page loads, which held up the first tab's page.
  if (app->window.float_window && app->settings.tab_layout == TabLayout::Horizontal) {
    app->window.shell_view->set_bounds(float_shell_bounds(*app, start_insets(app->settings).top));
  }

  app->window.popup_window = TRY(build_popup_window(platform, *app->window.main_window));
  (void)platform.effects().set_corner_preference(
      *app->window.popup_window, app->windows11 ? platform::CornerPreference::Round : platform::CornerPreference::Square);
  // Its page waits: nobody sees it in the first second, and it would load beside the shell's.
  app->window.popup_view = TRY(create_popup_view(*app->window.popup_window, *app->environment, app->images, proxy, 0,
                                                 app->windows11, false, app->window.shell_view.get()));
  // load_popup_page, called from run_late_start, makes up for the page left out here.
  app->window.popup_page_waiting = true;

  app->filter_lists = app->settings.filter_lists;
  // Sorting is what lets unique work, since it drops neighbouring duplicates only: b, a, b becomes
  // a, b, b and then a, b.
  std::ranges::sort(app->filter_lists);
  app->filter_lists.erase(std::ranges::unique(app->filter_lists).begin(), app->filter_lists.end());
  // The built-in lists block from the first page on; the downloaded ones replace them when the
  // list update has built their engine.
  std::string brand_version;
  if (Result<platform::RuntimeInfo> runtime = platform.web().runtime()) {
    // Keeps the part before the first dot. Without a dot, find returns npos and the whole text is
    // taken; if the runtime cannot be read, the text stays empty.
    brand_version = runtime->chromium_version.substr(0, runtime->chromium_version.find('.'));
  }
  auto shared = content::make_content_shared(
      app->settings, app->images,
      core::filters::builtin_engine(app->filter_lists, app->settings.adblock, app->settings.block_cookie_banners),
      std::move(brand_version));
  // Reads shared, so it must run before the pointer is moved into app->content.
  app->environment->set_cookie_rule(content::cookie_rule(shared->shield, shared->cookies));
  app->content = std::move(shared);
  core::log::info(kLogTarget, "khởi động: cửa sổ và WebView2 đã sẵn sàng");

  restore_session(*app, recovery, options.restore_session);
  app->window.insets = start_insets(app->settings);

  // The window and the pause are stored before watchdog::start, so they are in place when the
  // watching begins.
  app->watchdog->window.store(app->window.main_window->id(), std::memory_order_relaxed);
  app->watchdog->paused_until.store(
      static_cast<std::uint64_t>(std::max<std::int64_t>(services.clock.now_ms(), 0)) + watchdog::kStartPauseMs,
      std::memory_order_relaxed);
  watchdog::start(app->watchdog, proxy, services.processes, services.sleeper, services.clock);
  // The task manager's measurements read /proc on a thread of their own.
  app->tasks.start_worker = tasks::start_worker_thread;

  app->downloads = core::downloads::load_download_list(app->data_dir);
  app->usage = load_usage(app->data_dir, now);
  // The tick's update check holds off until this instant, 10 s after the start began.
  app->update_not_before = now + 10s;
  // The first window has id 0, so the counter for further windows begins at 1.
  app->window.window_id = 0;
  app->next_window_id = 1;
  app->focus_order = {0};
  app->window.wake_at = now + 1s;
  app->window.ui_dirty = true;

  // Theme and glass are applied before the window is shown, so it does not first appear without
  // them.
  apply_theme(*app);
  apply_glass(*app);
  content::set_profile_prefs(*app->window.shell_view, app->settings.theme, app->settings.tracking_prevention);
  content::set_profile_prefs(*app->window.popup_view, app->settings.theme, app->settings.tracking_prevention);
  app->window.main_window->show();
  sync_float_chrome(*app);

  // Set before the first pages open, so that the activation in there already finds the hold in
  // force.
  app->start_views_held = true;
  open_first_pages(*app);
  app->late_start = {true, false, false, now + kLateStartLimit};
  return app;
}

void finish_start(AppState& app) {
  // The exchange makes a second call do nothing. The active tab is activated once more because its
  // first activation came while views were held.
  if (!std::exchange(app.start_views_held, false)) return;
  if (std::optional<std::uint64_t> active = app.window.tabs.active()) activate_tab(app, *active);
}

void run_late_start(AppState& app, Instant now) {
  LateStart& late = app.late_start;
  // Goes ahead when both the page and the shell are ready, or at the deadline: with only the page
  // loaded it still waits at 2 s and runs at 3 s.
  if (!late.pending || (!(late.page_loaded && late.shell_ready) && now < late.by)) return;
  // Cleared first, so the work happens once and the tick stops shortening its waits for this
  // deadline.
  late.pending = false;
  load_popup_page(app.window);
  for (BrowserWindow& w : app.windows) load_popup_page(w);
  start_first_workers(app);
}

}  // namespace talvo_browser::win::app
