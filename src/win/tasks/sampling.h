#pragma once
// The measuring half of the task manager: asking for the processes on a worker, taking the
// answer on the UI thread (CPU shares, each tab's memory, which renderer serves which tab),
// and naming the page processes the watchdog may end.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/processes.h"
#include "win/state/fwd.h"
#include "win/tasks/task_row.h"
#include "win/state/task_state.h"

namespace talvo_browser::win::tasks {

inline constexpr std::string_view kLogTarget = "talvo_browser::win::tasks";

// A web view as the UI thread copies it for the collecting job.
struct ViewProcess {
  std::uint32_t frame_id = 0;  // 0 while frames are not matched
  std::uint32_t renderer_pid = 0;
  friend bool operator==(const ViewProcess&, const ViewProcess&) = default;
};

// Runs the job on a detached thread of its own (the program's worker for measurements).
bool start_worker_thread(std::function<void()> job);

// Asks for a measurement unless one was asked less than `min_interval` ago. True when an
// answer is on its way (also one asked for earlier and still expected).
bool measure(app::AppState& app, std::chrono::milliseconds min_interval);

// The records of one measurement from the process tree (this program first): the program
// itself, then each engine process with its kind and the frames of the views it renders.
// Other programs started below this one are left out.
std::vector<ProcessRecord> collect_process_infos(std::span<const ViewProcess> views,
                                                 std::span<const platform::ProcessEntry> tree);

// Takes an answer: shares, tab memory, renderers, the watchdog, pending stops, the pages.
void on_process_infos(app::AppState& app, std::vector<ProcessRecord> records);

// New samples and shares from the records taken at `now` on `processors` processors.
void sample_cpu(CpuSampler& sampler, std::span<const ProcessRecord> records, Instant now, std::uint32_t processors);

// The whole MiB of each tab's share of its renderer's memory, at least 1, by tab id.
std::map<std::uint64_t, std::uint32_t> tab_memory(std::span<const ProcessRecord> records,
                                                  std::span<const TaskTab> tabs);

// The main frames of the program's own pages: every window's shell and popup views.
std::vector<std::uint32_t> chrome_frame_ids(const app::AppState& app);

// A renderer that draws no part of the program's own pages (one without main frames too).
bool is_page_renderer(std::span<const ProcessRecord> processes, std::span<const std::uint32_t> chrome_ids,
                      std::uint32_t pid);

// The main window and the page processes the watchdog may end while it hangs.
void publish_watchdog_target(app::AppState& app);

}  // namespace talvo_browser::win::tasks
