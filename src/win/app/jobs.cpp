// The program's job table. The bodies whose owners are not built yet stand in for them
// (docs/stand-ins.md): each posts its job's empty result at once, so that every busy flag is
// cleared as the real body's result would clear it.

#include "win/app/jobs.h"

#include <utility>

#include "win/app/state.h"

namespace talvo_browser::win::app {
namespace {

inline constexpr std::string_view kImportUnavailable = "Chưa nhập được dữ liệu từ trình duyệt khác";

void no_news(NewsJob, AppProxy proxy) { proxy.send(AppEvent{AppEvent::News{}}); }

void import_refused(ImportJob job, AppProxy proxy) {
  AppEvent::ImportFinished done;
  done.reply_to = job.reply;
  done.profile = std::move(job.target_profile);
  done.label = "Từ " + job.label;
  done.errors.emplace_back(kImportUnavailable);
  proxy.send(AppEvent{std::move(done)});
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
  static const WorkerJobs jobs{no_news, import_refused, no_filters, no_update, no_icons};
  return jobs;
}

}  // namespace talvo_browser::win::app
