/*
 * Starts the background jobs: news, import, filter lists, updates, site icons and name lookups.
 * Each start function builds a job from copies of the state on the calling thread, moves it into a
 * closure and passes that to failed_start, so the job does not read AppState from the other
 * thread. Jobs that must not overlap set a busy flag before the start and take it back if the
 * thread could not be started.
 */
#include "win/app/workers/workers.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/log/log.h"
#include "core/omnibox.h"
#include "core/siteicons/icons.h"
#include "core/text.h"
#include "core/unicode.h"
#include "win/state/fwd.h"
#include "win/app/chrome/messages.h"
#include "win/app/workers/site_icons.h"
#include "win/state/state.h"
#include "win/updater/updater.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;

// A clock before the epoch counts as 0; cast directly, a negative value would wrap to a huge time.
std::uint64_t unix_ms_now(const AppState& app) { return static_cast<std::uint64_t>(std::max<std::int64_t>(app.clock.now_ms(), 0)); }

// now - then, 0 when then is later.
std::uint64_t age_ms(std::uint64_t then, std::uint64_t now) { return now > then ? now - then : 0; }

}  // namespace

// The result reads the other way round from a success flag: none means the thread runs, and a text
// means it does not. The text is already logged, so callers only undo their own state.
std::optional<std::string> failed_start(AppState& app, std::string_view name, std::function<void()> body) {
  Result<void> started = app.services->threads.start(name, std::move(body));
  if (started) return std::nullopt;
  std::string text = fmt::format("không khởi động được luồng {}: {}", name, started.error().chain_form());
  core::log::warn(kLogTarget, "{}", text);
  return text;
}

void start_first_workers(AppState& app) {
  start_filter_update(app, true, false);
  start_icon_migration(app);
  start_update_cleanup(app);
  // Automatic import needs both the switch and a stored source. It passes no reply view, so a
  // refused start is only logged.
  if (app.settings.auto_sync && app.settings.sync_source) {
    const core::settings::SyncSource& source = *app.settings.sync_source;
    start_import(app, source.browser, source.profile_path, source.bookmarks, source.history,
                 source.target_profile, std::nullopt);
  }
}

// A fresh cache is returned without a fetch. Otherwise one fetch is started unless one is running,
// and the old items, if present, are still returned meanwhile. With force set, the age is not
// looked at, but a running fetch is still not doubled.
std::optional<std::vector<NewsItem>> refresh_news(AppState& app, bool force) {
  if (!force && app.news) {
    const Instant now = app.clock.monotonic();
    // A cache from a later instant than now has no age to judge by: it is served.
    if (now < app.news->at || now - app.news->at < std::chrono::seconds(kNewsFreshSeconds)) return app.news->items;
  }
  if (!app.news_loading) {
    // Set before the thread starts, so that the flag is already up when the job begins to run.
    app.news_loading = true;
    NewsJob job{app.settings.news_sources};
    // Proxy and job function are captured by value as well; the lambda is mutable because a const
    // closure could not move its captures into the call.
    auto body = [job = std::move(job), proxy = app.proxy, run = app.services->jobs.news]() mutable {
      run(std::move(job), std::move(proxy));
    };
    if (failed_start(app, "news", std::move(body))) app.news_loading = false;
  }
  if (app.news) return app.news->items;
  return std::nullopt;
}

// No services or no user folders gives none, which start_import passes on to make_job as it is.
std::optional<core::importer::ScanRoots> import_roots(const AppState& app) {
  if (app.services == nullptr) return std::nullopt;
  auto folders = app.services->desktop.user_folders();
  if (!folders) return std::nullopt;
  return core::importer::ScanRoots{std::move(folders->config_home), std::move(folders->home)};
}

void start_import(AppState& app, std::string_view browser, std::string path, bool bookmarks, bool history,
                  std::string target_profile, std::optional<std::uint64_t> reply) {
  ImportJob job = core::importer::make_job(std::string(browser), std::move(path), bookmarks, history,
                                           std::move(target_profile), reply, import_roots(app));
  auto body = [job = std::move(job), proxy = app.proxy, run = app.services->jobs.import]() mutable {
    run(std::move(job), std::move(proxy));
  };
  std::optional<std::string> refused = failed_start(app, "import", std::move(body));
  // A page that asked gets its importDone message even if no thread started, with the failure text
  // as the only error and both counts 0, so it is not left waiting.
  if (refused && reply) {
    send_to_view(app, *reply,
                 core::json::Value{{"type", "importDone"}, {"result", import_result_json({{*refused}, 0, 0})}});
  }
}

void start_filter_update(AppState& app, bool download, bool force) {
  if (app.filters_updating) return;
  app.filters_updating = true;
  app.window.ui_dirty = true;
  FilterJob job;
  job.lists = app.settings.filter_lists;
  // Sorting first matters, because unique only removes neighbours: {b, a, b} becomes {a, b, b} and
  // then {a, b}.
  std::ranges::sort(job.lists);
  job.lists.erase(std::unique(job.lists.begin(), job.lists.end()), job.lists.end());
  job.adblock = app.settings.adblock;
  job.cookie_banners = app.settings.block_cookie_banners;
  job.last_update = app.settings.last_filter_update;
  job.download = download;
  job.force = force;
  job.now_ms = app.clock.now_ms();
  job.data_dir = app.data_dir;
  auto body = [job = std::move(job), proxy = app.proxy, run = app.services->jobs.filters]() mutable {
    run(std::move(job), std::move(proxy));
  };
  if (failed_start(app, "filters", std::move(body))) app.filters_updating = false;
}

void start_update_check(AppState& app, bool manual) {
  if (app.update_running) return;
  app.update_running = true;
  // The next allowed time is set before the start is attempted, so a failed start also waits out
  // the spacing.
  app.update_not_before = app.clock.monotonic() + std::chrono::seconds(kUpdateCheckSpacingSeconds);
  UpdateJob job;
  job.manifest = app.settings.update_feed.empty() ? std::string(kUpdateManifestUrl) : app.settings.update_feed;
  // An update installed and waiting for the restart is what a newer one must beat.
  job.current = app.update.phase == UpdatePhase::Ready ? app.update.version : std::string(core::kVersion);
  // A check the user asked for installs even when automatic updates are off.
  job.install = manual || app.settings.auto_update;
  const auto& program_file = app.services->program_file;
  // Without a program path function an error is handed to install_dir in place of a path, and the
  // job is still started.
  job.install_dir = updater::install_dir(program_file ? program_file() : fail("không có đường dẫn chương trình"));
  job.pid = app.services->processes.self_pid();
  job.registry = app.services->registry;
  job.staging_root = updater::staging_dir(app.data_dir);
  auto body = [job = std::move(job), proxy = app.proxy, run = app.services->jobs.update]() mutable {
    run(std::move(job), std::move(proxy));
  };
  if (failed_start(app, "update", std::move(body))) app.update_running = false;
}

void start_update_cleanup(AppState& app) {
  const auto& program_file = app.services->program_file;
  // Cleanup has to know the program's own path, so without a source for it there is nothing to
  // start.
  if (!program_file) return;
  updater::CleanupJob job{app.services->sleeper, program_file, updater::staging_dir(app.data_dir), std::string(core::kVersion)};
  failed_start(app, "update-cleanup", [job = std::move(job)]() mutable { updater::cleanup_thread(std::move(job)); });
}

void start_site_icon_fetch(AppState& app, std::vector<std::string> hosts) {
  IconJob job;
  job.folder = core::siteicons::dir(app.data_dir);
  // Hosts are narrowed down first: one without an icon path is skipped, and one whose icon file
  // can already be queried without error needs no fetch.
  for (std::string& host : hosts) {
    std::optional<std::filesystem::path> file = core::siteicons::icon_path(job.folder, host);
    if (!file) continue;
    std::error_code ec;
    (void)std::filesystem::status(*file, ec);
    if (ec) job.hosts.push_back(std::move(host));
  }
  // While a fetch is running these hosts are dropped, not queued; a later call has to name them
  // again.
  if (job.hosts.empty() || app.icons_loading) return;
  app.icons_loading = true;
  auto body = [job = std::move(job), proxy = app.proxy, run = app.services->jobs.icons]() mutable {
    run(std::move(job), std::move(proxy));
  };
  if (failed_start(app, "site-icons", std::move(body))) app.icons_loading = false;
}

// One counter for the whole program, created on first use. It outlives each lookup thread, which
// is why the threads can hold a reference to it.
std::atomic<std::uint32_t>& resolutions_in_flight() {
  static std::atomic<std::uint32_t> count{0};
  return count;
}

// True means the lookup may go ahead, and its time is then recorded. A refusal leaves the old time
// in place, so the wait runs from the last allowed lookup. A stored time later than now has age 0
// and refuses too.
bool throttle(std::unordered_map<std::string, std::uint64_t>& table, std::string_view key, std::uint64_t now_ms) {
  if (!core::omnibox::is_valid_host(key)) return false;
  std::string host(key);
  if (auto it = table.find(host); it != table.end() && age_ms(it->second, now_ms) < kResolveAgainMs) return false;
  // Keeps the table bounded: expired entries go first, and if it is still full everything goes,
  // which lets recent hosts through again early.
  if (table.size() >= kResolveTableSize) {
    std::erase_if(table, [&](const auto& entry) { return age_ms(entry.second, now_ms) >= kResolveAgainMs; });
    if (table.size() >= kResolveTableSize) table.clear();
  }
  table.insert_or_assign(std::move(host), now_ms);
  return true;
}

void preresolve_host(AppState& app, std::string_view host) {
  if (app.safe_mode || app.settings.preload == core::settings::Preload::Off) return;
  // The host stays out of the log, as every address does.
  core::log::debug(kLogTarget, "trang báo một liên kết đáng phân giải trước");
  // Trimming and lowercasing make " Example.COM" and "example.com" share one throttle entry.
  std::string key = core::text::ascii_lowercase(core::unicode::trim_white_space(host));
  if (!throttle(app.preresolve_hosts, key, unix_ms_now(app))) return;
  // Only this thread raises the count, so the test and the raise need no lock between them.
  std::atomic<std::uint32_t>& in_flight = resolutions_in_flight();
  // Over the limit the host is dropped, not queued. Its time is already recorded, so it waits like
  // one that was looked up.
  if (in_flight.load() >= kResolutionsAtOnce) return;
  in_flight.fetch_add(1);
  // The resolver is captured by reference and so must outlive these threads. The count is lowered
  // in the body once the lookup returns, or below when the body never ran.
  auto body = [key = std::move(key), &resolver = app.services->resolver, &in_flight] {
    (void)resolver.resolve(key, kResolvePort);
    in_flight.fetch_sub(1);
  };
  if (failed_start(app, "resolve", std::move(body))) in_flight.fetch_sub(1);
}

core::json::Value import_result_json(const ImportSummary& summary) {
  return core::json::Value{{"bookmarks", summary.bookmarks}, {"history", summary.history}, {"errors", summary.errors}};
}

}  // namespace talvo_browser::win::app
