#pragma once
// The slow work the application core hands to worker threads: what each job receives (copies
// only, never the application state) and the table of bodies that run it. Every body posts
// its result as an application event through its own proxy clone, so that the handling of
// that event clears the job's busy flag. The program's table is `program_jobs`; tests hand
// the core their own.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/importer/run.h"
#include "platform/registry.h"
#include "win/state/events.h"

namespace talvo_browser::win::app {

// The news fetch: posts News.
struct NewsJob {
  std::vector<std::string> sources;  // the newsSources setting
};

// One import from another browser: posts ImportFinished.
using ImportJob = core::importer::ImportJob;

// The filter-list update: posts FilterStatus while it works, then FilterEngine.
struct FilterJob {
  std::vector<std::string> lists;  // sorted, each id once
  bool adblock = true;
  bool cookie_banners = true;
  std::uint64_t last_update = 0;  // Unix ms of the last download (lastFilterUpdate)
  bool download = false;
  bool force = false;
  std::int64_t now_ms = 0;  // Unix ms at the start, for the age of the lists
  std::filesystem::path data_dir;  // whose Filters folder keeps the lists
};

// The update check, with the download and install when `install` is set: posts Update for
// every phase.
struct UpdateJob {
  std::string manifest;  // the manifest's address
  std::string current;   // the version to compare with
  bool install = false;
  // The install folder, or why this copy cannot update itself.
  std::expected<std::filesystem::path, std::string> install_dir = std::unexpected(std::string());
  std::uint32_t pid = 0;
  platform::Registry* registry = nullptr;  // lives for the run
  std::filesystem::path staging_root;  // where the download is unpacked
};

// The site-icon fetch: posts IconsFetched.
struct IconJob {
  std::filesystem::path folder;
  std::vector<std::string> hosts;  // hosts without an icon file yet
};

struct WorkerJobs {
  std::function<void(NewsJob, AppProxy)> news;
  std::function<void(ImportJob, AppProxy)> import;
  std::function<void(FilterJob, AppProxy)> filters;
  std::function<void(UpdateJob, AppProxy)> update;
  std::function<void(IconJob, AppProxy)> icons;
};

// The bodies the program runs.
const WorkerJobs& program_jobs();

}  // namespace talvo_browser::win::app
