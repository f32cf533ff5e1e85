// The program's job table: each body runs its job on the worker thread and posts the result.

#include "win/state/jobs.h"

#include <utility>

#include "core/filters/filters.h"
#include "core/news/news.h"
#include "core/paths/paths.h"
#include "core/siteicons/icons.h"
#include "win/state/state.h"
#include "install/registration.h"
#include "win/updater/updater.h"

namespace talvo_browser::win::app {
namespace {

// The callback borrows `proxy`, a parameter of this function, so it can be used only until
// fetch_news returns; the items are moved into the event, not copied.
void fetch_news(NewsJob job, AppProxy proxy) {
  core::news::fetch_thread(std::move(job.sources), [&proxy](std::vector<core::news::NewsItem> items) {
    proxy.send(AppEvent{AppEvent::News{std::move(items)}});
  });
}

// Only repacks what the import thread read: nothing is merged here. The merge into the profile
// happens in on_import_finished, and `reply_to` travels along so that it knows which page to
// answer.
void import_from_browser(ImportJob job, AppProxy proxy) {
  core::importer::import_thread(job, [&proxy](core::importer::ImportFinished finished) {
    AppEvent::ImportFinished done;
    done.reply_to = finished.reply;
    done.profile = std::move(finished.target_profile);
    done.label = std::move(finished.folder_title);
    done.errors = std::move(finished.result.errors);
    done.bookmarks = std::move(finished.result.bookmarks);
    done.history = std::move(finished.result.history);
    proxy.send(AppEvent{std::move(done)});
  });
}

// Posts two kinds of event: a FilterStatus for each progress text, then one FilterEngine with the
// outcome. The first leaves the update marked as busy, the second ends it.
void update_filters(FilterJob job, AppProxy proxy) {
  core::filters::UpdateRequest request;
  request.lists = std::move(job.lists);
  request.adblock = job.adblock;
  request.cookie_banners = job.cookie_banners;
  request.last_update_ms = job.last_update;
  request.download = job.download;
  request.force = job.force;
  request.now_ms = job.now_ms;
  request.dir = core::paths::filters_dir(job.data_dir);
  core::filters::UpdateResult result = core::filters::update_thread(
      request, [&proxy](std::string status) { proxy.send(AppEvent{AppEvent::FilterStatus{std::move(status)}}); });
  // Sent even when the result holds no engine, because on_filter_engine is what clears
  // `filters_updating`; without this event no further filter update could start.
  AppEvent::FilterEngine done;
  done.lists = std::move(result.lists);
  done.status = std::move(result.status);
  done.engine = std::move(result.engine);
  done.rules = result.rules;
  done.fresh = result.fresh;
  proxy.send(AppEvent{std::move(done)});
}

void run_update(UpdateJob job, AppProxy proxy) {
  updater::UpdateThreadJob run;
  run.manifest = std::move(job.manifest);
  run.reference = std::move(job.current);
  run.install = job.install;
  run.install_dir = std::move(job.install_dir);
  run.staging_root = std::move(job.staging_root);
  run.pid = job.pid;
  // Here `proxy` is captured by value, since `run` is moved into update_thread together with this
  // callback.
  run.post = [proxy](UpdateStatus status, std::optional<std::string> restart_program) mutable {
    proxy.send(AppEvent{AppEvent::Update{std::move(status), std::move(restart_program)}});
  };
  // With no registry `record_update` stays empty. The lambda keeps the bare pointer, so the
  // registry must outlive the update thread.
  if (platform::Registry* registry = job.registry) {
    run.record_update = [registry](const std::filesystem::path& folder, std::string_view version,
                                   const std::vector<std::string>& names) {
      install::record_update(*registry, folder, version, names);
    };
  }
  updater::update_thread(std::move(run));
}

// The event carries no data: it tells the application that the job is over, which clears
// `icons_loading`.
void fetch_icons(IconJob job, AppProxy proxy) {
  core::siteicons::fetch_thread(job.folder, job.hosts, [&proxy] { proxy.send(AppEvent{AppEvent::IconsFetched{}}); });
}

}  // namespace

const WorkerJobs& program_jobs() {
  // Filled by position, so the order must follow the members of WorkerJobs.
  static const WorkerJobs jobs{fetch_news, import_from_browser, update_filters, run_update, fetch_icons};
  return jobs;
}

}  // namespace talvo_browser::win::app
