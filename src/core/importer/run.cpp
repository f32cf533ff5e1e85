/*
 * Carries out one import job, from checking that its profile is still offered to posting the
 * outcome. import_thread makes a new scan, calls run, which reads bookmarks and history
 * independently, and posts an ImportFinished even if nothing was read. Failures travel as strings
 * inside the result, so the receiver gets partial success and errors side by side.
 */
#include "core/importer/run.h"

#include <fmt/format.h>

#include <utility>

#include "core/importer/chromium.h"
#include "core/importer/copies.h"
#include "core/importer/firefox.h"
#include "core/importer/nodes.h"
#include "core/importer/scan.h"

namespace talvo_browser::core::importer {
namespace {

// A null title becomes an empty one, while a column that fails to read drops the row. A Chromium
// time of 11644473605000000 comes out as 5000, five seconds after the Unix epoch.
std::optional<history::ImportedVisit> visit_of(const history::sqlite::Statement& stmt, bool firefox) {
  auto url = stmt.text(0);
  auto title = stmt.is_null(1) ? Result<std::string>(std::string()) : stmt.text(1);
  auto count = stmt.integer(2);
  auto time = stmt.integer(3);
  if (!url || !title || !count || !time) return std::nullopt;
  return history::ImportedVisit{std::move(*url), std::move(*title), *count,
                                firefox ? firefox_time_ms(*time) : chromium_time_ms(*time)};
}

}  // namespace

ImportJob make_job(std::string browser, std::string path, bool bookmarks, bool history, std::string target_profile,
                   std::optional<std::uint64_t> reply, std::optional<ScanRoots> roots) {
  ImportJob job;
  // The label and the firefox flag are worked out from browser before it is moved from below;
  // after that its content can't be relied on.
  job.label = std::string(source_label(browser));
  job.firefox = browser == kFirefoxId;
  job.browser = std::move(browser);
  job.path = std::move(path);
  job.bookmarks = bookmarks;
  job.history = history;
  job.target_profile = std::move(target_profile);
  job.reply = reply;
  job.roots = std::move(roots);
  return job;
}

Result<std::vector<history::ImportedVisit>> read_history(const fs::path& database, bool firefox) {
  OpenCopy copy = TRY(OpenCopy::of(database));
  auto stmt = TRY(copy.connection().prepare(firefox ? kFirefoxHistory : kChromiumHistory));
  TRY(stmt.bind(1, kMaxHistoryRows));
  std::vector<history::ImportedVisit> out;
  while (true) {
    auto row = stmt.step();
    // End of rows and a failed step both stop here and keep what was read; as the query sorts
    // newest first, those are the newest visits.
    if (!row || !*row) break;
    if (auto visit = visit_of(stmt, firefox)) out.push_back(std::move(*visit));
  }
  return out;
}

ImportResult run(bool firefox, const fs::path& path, bool bookmarks, bool history, const Clock& clock) {
  ImportResult result;
  if (bookmarks) {
    // A fresh budget for each run, shared by all the bookmark files read in it.
    NodeBudget budget;
    auto read = firefox ? read_firefox_bookmarks(path, clock, budget) : read_chromium_bookmarks(path, clock, budget);
    if (read) {
      result.bookmarks = std::move(*read);
    } else {
      result.errors.push_back(std::string(kBookmarksPrefix) + read.error().chain_form());
    }
  }
  if (history) {
    auto read = read_history(path / (firefox ? "places.sqlite" : "History"), firefox);
    if (read) {
      result.history = std::move(*read);
    } else {
      result.errors.push_back(std::string(kHistoryPrefix) + read.error().chain_form());
    }
  }
  return result;
}

void import_thread(const ImportJob& job, const std::function<void(ImportFinished)>& post, const Clock& clock) {
  ImportFinished done;
  done.reply = job.reply;
  done.target_profile = job.target_profile;
  done.folder_title = "Từ " + job.label;
  if (job.bookmarks || job.history) {
    // The path came from a page or the settings file: read only a profile the scan offers.
    if (offers(scan(job.roots, linux_table()), job.browser, job.path)) {
      done.result = run(job.firefox, fs::path(job.path), job.bookmarks, job.history, clock);
    } else {
      // Only the error is set: bookmarks and history stay nullopt, which the receiver can tell
      // from a list that was read and found empty.
      done.result.errors.push_back(fmt::format(fmt::runtime(kProfileGone), job.path));
    }
  }
  post(std::move(done));
}

}  // namespace talvo_browser::core::importer
