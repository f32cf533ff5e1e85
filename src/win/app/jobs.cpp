// The program's job table. The bodies whose owners are not built yet stand in for them
// (docs/stand-ins.md): each posts its job's empty result at once, so that every busy flag is
// cleared as the real body's result would clear it.

#include "win/app/jobs.h"

#include <utility>

#include "core/news/news.h"
#include "win/app/state.h"

namespace talvo_browser::win::app {
namespace {

void fetch_news(NewsJob job, AppProxy proxy) {
  core::news::fetch_thread(std::move(job.sources), [&proxy](std::vector<core::news::NewsItem> items) {
    proxy.send(AppEvent{AppEvent::News{std::move(items)}});
  });
}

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

// No engine: the one the content views hold (the built-in one) stays.
void no_filters(FilterJob job, AppProxy proxy) {
  AppEvent::FilterEngine done;
  done.lists = std::move(job.lists);
  done.status = std::string(kBuiltInFilterStatus);
  proxy.send(AppEvent{std::move(done)});
}

void no_update(UpdateJob job, AppProxy proxy) {
  AppEvent::Update done;
  done.status.current = std::move(job.current);
  proxy.send(AppEvent{std::move(done)});
}

void no_icons(IconJob, AppProxy proxy) { proxy.send(AppEvent{AppEvent::IconsFetched{}}); }

}  // namespace

const WorkerJobs& program_jobs() {
  static const WorkerJobs jobs{fetch_news, import_from_browser, no_filters, no_update, no_icons};
  return jobs;
}

}  // namespace talvo_browser::win::app
