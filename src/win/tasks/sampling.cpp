/*
 * Measures the program's processes and spreads the result over the UI state. measure copies what
 * it needs of the web views, then a job joins that copy with the process tree and posts the
 * records back as an event. on_process_infos takes those records: it computes CPU shares and tab
 * memory, rebuilds the map from tab to renderer, and then stores the records.
 * publish_watchdog_target reads that map and the stored records, so it has to run after both are
 * in place. The TaskManager in AppState holds what one measurement leaves for the next.
 */
#include "win/tasks/sampling.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/log/log.h"
#include "core/log/recent_actions.h"
#include "core/runstate.h"
#include "platform/threads.h"
#include "win/multiwin/multiwin.h"
#include "win/tasks/actions.h"
#include "win/tasks/report.h"
#include "win/state/risk.h"
#include "win/app/tabs/thumbnails.h"

namespace talvo_browser::win::tasks {
namespace {

using namespace std::chrono_literals;

// How long an unanswered request holds back a new one. An answer that never comes therefore blocks
// measuring for 15 seconds, not for the rest of the run.
constexpr auto kInFlightFor = 15s;
constexpr auto kFreshForWatchdog = 90s;
constexpr std::uint16_t kMemoryRiskMs = 2500;

// Now minus the instant; a reading later than now counts as no time at all.
std::chrono::nanoseconds age(Instant now, Instant at) { return at > now ? 0ns : now - at; }

// An instant that was never set is not young, and neither is one exactly `limit` old. An instant
// later than `now` has age zero, so it is young for any positive limit.
bool younger(Instant now, const std::optional<Instant>& at, std::chrono::nanoseconds limit) {
  return at && age(now, *at) < limit;
}

// A view without a usable pid is still listed, with pid 0, which collect_process_infos skips when
// it gathers the renderers. The range check comes before the cast because a 64-bit value such as
// 4294967297 would otherwise be cut down to pid 1.
void add_view(std::vector<ViewProcess>& out, const platform::WebView* view, bool frames) {
  if (view == nullptr) return;
  std::optional<std::int64_t> pid = view->renderer_pid();
  ViewProcess v;
  v.frame_id = frames ? view->frame_number() : 0;
  v.renderer_pid = pid && *pid > 0 && *pid <= 0xffffffff ? static_cast<std::uint32_t>(*pid) : 0;
  out.push_back(v);
}

void add_window(std::vector<ViewProcess>& out, const app::BrowserWindow& w, bool frames) {
  add_view(out, w.shell_view.get(), frames);
  add_view(out, w.popup_view.get(), frames);
  for (const auto& [id, view] : w.views) add_view(out, view.web.get(), frames);
}

// Every web view of the program: tabs, chrome pages, the mini player, sign-in windows.
std::vector<ViewProcess> snapshot_views(const app::AppState& app, bool frames) {
  std::vector<ViewProcess> out;
  add_window(out, app.window, frames);
  for (const app::BrowserWindow& w : app.windows) add_window(out, w, frames);
  add_view(out, app.mini_player.view.get(), frames);
  for (const app::SignInWindowRecord& s : app.sign_in_windows) add_view(out, s.view.get(), frames);
  return out;
}

}  // namespace

bool start_worker_thread(std::function<void()> job) {
  if (Result<void> started = platform::system_threads().start("talvo-tasks", std::move(job)); !started) {
    core::log::warn(kLogTarget, "không chạy được việc đo tiến trình: {}", started.error().message());
    return false;
  }
  return true;
}

namespace {

// Visits the main window's tabs first, then the other windows in order. The callback runs while
// the tab lists are being iterated, so it must not add, remove or update tabs.
template <class F>
void each_tab(app::AppState& app, F&& f) {
  for (const core::tabs::Tab& t : app.window.tabs.tabs()) f(app.window, t);
  for (app::BrowserWindow& w : app.windows) {
    for (const core::tabs::Tab& t : w.tabs.tabs()) f(w, t);
  }
}

// Gives 0 when no record has the pid.
std::uint64_t start_time_of(std::span<const ProcessRecord> records, std::uint32_t pid) {
  for (const ProcessRecord& r : records) {
    if (r.pid == pid) return r.start_time;
  }
  return 0;
}

}  // namespace

bool measure(app::AppState& app, std::chrono::milliseconds min_interval) {
  if (!app.settings.tab_memory || app.safe_mode) return false;
  TaskManager& t = app.tasks;
  const Instant now = app.clock.monotonic();
  // The pending request is tested before the interval, since the two give different answers. With
  // an interval of 10 s and a request made 5 s ago, the result is true while its answer is pending
  // and false once it has arrived.
  if (younger(now, t.measure_in_flight, kInFlightFor)) return true;
  if (younger(now, t.last_measure_request, min_interval)) return false;
  // Marked before each request until a first answer has been taken in this run; on_process_infos
  // sets the flag.
  if (!t.process_info_seen) app::set_risk(app, core::runstate::kRiskMemory, kMemoryRiskMs);
  core::ipc::record_action_str("đo tiến trình");
  t.last_measure_request = now;
  t.measure_in_flight = now;

  // Matching views to renderers is what brought engines down elsewhere: the first time in a
  // run it is marked, so that a crash right here turns it off for the next start.
  std::vector<ViewProcess> views;
  if (app.page_frames == app::PageFrames::NotYet) {
    const auto file = core::runstate::path(app.data_dir);
    // The word already in the file is read before it is overwritten, so that the walk can put it
    // back instead of wiping another operation's mark.
    const std::string earlier = core::runstate::load(file).risk;
    core::runstate::set_risk(file, core::runstate::kRiskFrames);
    views = snapshot_views(app, true);
    core::runstate::set_risk(file, earlier);
    app.page_frames = app::PageFrames::Done;
  } else {
    views = snapshot_views(app, app.page_frames != app::PageFrames::Off);
  }

  if (app.services == nullptr) return true;
  platform::Processes& processes = app.services->processes;
  // The job may outlive this call, so it owns its views and its proxy and never touches `app`.
  // `processes` is held by reference and must live until the job ends.
  auto job = [&processes, proxy = app.proxy, views = std::move(views)] {
    std::vector<platform::ProcessEntry> tree = processes.descendants();
    (void)proxy.send(app::AppEvent{app::AppEvent::Memory{collect_process_infos(views, tree)}});
  };
  if (t.start_worker) {
    (void)t.start_worker(std::move(job));
  } else {
    job();
  }
  return true;
}

std::vector<ProcessRecord> collect_process_infos(std::span<const ViewProcess> views,
                                                 std::span<const platform::ProcessEntry> tree) {
  std::vector<ProcessRecord> out;
  // An empty tree has no front entry to take this program's pid from.
  if (tree.empty()) return out;
  const std::uint32_t self = tree.front().pid;
  std::unordered_set<std::uint32_t> view_renderers;
  for (const ViewProcess& v : views) {
    if (v.renderer_pid != 0) view_renderers.insert(v.renderer_pid);
  }
  std::unordered_map<std::uint32_t, const platform::ProcessEntry*> by_pid;
  for (const platform::ProcessEntry& e : tree) by_pid.emplace(e.pid, &e);
  // Climbs from the parent upwards, so an entry's own type does not count. With this program as
  // 10, a zygote 20 below it and 30 below that, 30 gives true and 20 false. A parent not in the
  // tree ends the climb, and the depth limit ends it should the parent links form a loop.
  auto below_zygote = [&](const platform::ProcessEntry& e) {
    const platform::ProcessEntry* at = &e;
    for (int depth = 0; depth < 64 && at->pid != self; ++depth) {
      auto parent = by_pid.find(at->parent);
      if (parent == by_pid.end()) return false;
      at = parent->second;
      if (at->type == "zygote") return true;
    }
    return false;
  };

  for (const platform::ProcessEntry& e : tree) {
    ProcessRecord r;
    r.pid = e.pid;
    r.memory = e.memory;
    r.cpu_time = e.cpu_time;
    r.start_time = e.start_time;
    const bool renders_view = view_renderers.contains(e.pid);
    if (e.pid == self) {
      r.kind = "talvo";
    } else if (!renders_view && e.image != platform::kPageProcessImage) {
      continue;  // a program of its own that this one started
    } else if (renders_view || e.type == "renderer") {
      r.kind = "renderer";
    } else if (e.type == "gpu-process") {
      r.kind = "gpu";
    } else if (e.type == "utility") {
      r.kind = "utility";
    } else if (e.type == "zygote" && e.parent == self) {
      r.kind = "other";
    } else if (below_zygote(e)) {
      r.kind = "renderer";  // a spare, kept ready for the next page
    } else {
      r.kind = "other";
    }
    if (r.kind == "renderer") {
      for (const ViewProcess& v : views) {
        if (v.renderer_pid == e.pid && v.frame_id != 0 && std::ranges::find(r.frame_ids, v.frame_id) == r.frame_ids.end()) {
          r.frame_ids.push_back(v.frame_id);
        }
      }
    }
    out.push_back(std::move(r));
  }
  return out;
}

// A share needs two samples, so a process seen for the first time gets none. Dividing by ten
// million turns the CPU time into seconds: 20,000,000 more over 2 s on 4 processors is 2 / 2 / 4,
// or 25 percent. `next` is filled from the records alone, which drops processes that have ended.
void sample_cpu(CpuSampler& sampler, std::span<const ProcessRecord> records, Instant now, std::uint32_t processors) {
  const double n = processors == 0 ? 1.0 : static_cast<double>(processors);
  CpuSampler next;
  for (const ProcessRecord& r : records) {
    auto previous = sampler.samples.find(r.pid);
    if (previous != sampler.samples.end()) {
      const double dt = std::chrono::duration<double>(age(now, previous->second.at)).count();
      // Too short a span gives a jumpy figure, and zero would divide by zero. The old sample
      // stays, so the span keeps growing: after a sample at 0 s, a call at 0.1 s changes nothing
      // and one at 0.25 s measures the whole 0.25 s.
      if (dt < 0.2) {
        next.samples[r.pid] = previous->second;
        if (auto share = sampler.shares.find(r.pid); share != sampler.shares.end()) next.shares[r.pid] = share->second;
        continue;
      }
      // A counter that went down cannot belong to the same run of a process, as when a pid is
      // reused. No share is given, and the new reading becomes the base; subtracting would wrap
      // around, as the values are unsigned.
      if (r.cpu_time >= previous->second.cpu_time) {
        const double share = static_cast<double>(r.cpu_time - previous->second.cpu_time) / 10'000'000.0 / dt / n * 100.0;
        next.shares[r.pid] = static_cast<float>(std::min(share, 100.0));
      }
    }
    next.samples[r.pid] = CpuSample{r.cpu_time, now};
  }
  sampler = std::move(next);
}

// Tabs sharing a renderer split its memory evenly: 300 MiB with two tabs is 150 each. Four tabs in
// 2 MiB get 512 KiB each, which shifts down to 0 and is raised to 1, keeping it apart from the 0
// that on_process_infos gives sleeping tabs. Tabs with no matched renderer are absent from the
// result.
std::map<std::uint64_t, std::uint32_t> tab_memory(std::span<const ProcessRecord> records,
                                                  std::span<const TaskTab> tabs) {
  std::map<std::uint64_t, std::uint32_t> figures;
  for (const ProcessRecord& r : records) {
    if (r.kind != "renderer") continue;
    std::vector<std::uint64_t> hosted;
    for (const TaskTab& t : tabs) {
      if (t.frame_id != 0 && std::ranges::find(r.frame_ids, t.frame_id) != r.frame_ids.end()) hosted.push_back(t.id);
    }
    if (hosted.empty()) continue;
    const std::uint64_t share = r.memory / hosted.size();
    const auto mib = static_cast<std::uint32_t>(std::min<std::uint64_t>(share >> 20, UINT32_MAX));
    for (std::uint64_t id : hosted) figures[id] = std::max<std::uint32_t>(mib, 1);
  }
  return figures;
}

void on_process_infos(app::AppState& app, std::vector<ProcessRecord> records) {
  TaskManager& t = app.tasks;
  const Instant now = app.clock.monotonic();
  t.measure_in_flight.reset();
  t.process_info_seen = true;
  t.last_process_info = now;

  const std::vector<TaskTab> tabs = task_tabs(app);
  sample_cpu(t.cpu, records, now, platform::processor_count());

  const std::map<std::uint64_t, std::uint32_t> figures = tab_memory(records, tabs);
  auto set_memory = [](app::BrowserWindow& w, std::uint64_t id, std::uint32_t mb) {
    w.tabs.update_tab(id, [mb](core::tabs::Tab& tab) { tab.memory_mb = mb; });
  };
  // The ids are collected first because set_memory changes the tab lists that each_tab walks. Each
  // tab is then looked up again by id.
  std::vector<std::pair<app::BrowserWindow*, std::uint64_t>> all;
  each_tab(app, [&](app::BrowserWindow& w, const core::tabs::Tab& tab) { all.emplace_back(&w, tab.id); });
  for (auto [w, id] : all) {
    const core::tabs::Tab* tab = w->tabs.find(id);
    if (tab == nullptr) continue;
    // A sleeping tab is set to 0, while a waking one without a figure keeps its last value. Values
    // that have not changed are not written again.
    if (tab->sleeping) {
      if (tab->memory_mb != 0) set_memory(*w, id, 0);
    } else if (auto f = figures.find(id); f != figures.end() && f->second != tab->memory_mb) {
      set_memory(*w, id, f->second);
    }
  }
  app::refresh_hover_preview(app);

  // Rebuilt from nothing, so a tab that no longer matches a renderer loses its old pid.
  t.tab_renderers.clear();
  for (const ProcessRecord& r : records) {
    if (r.kind != "renderer") continue;
    for (const TaskTab& tab : tabs) {
      if (tab.frame_id != 0 && std::ranges::find(r.frame_ids, tab.frame_id) != r.frame_ids.end()) {
        t.tab_renderers[tab.id] = r.pid;
      }
    }
  }
  // The move empties `records`, so everything that reads them comes before it. The calls after it
  // work from the stored state.
  t.processes = std::move(records);
  publish_watchdog_target(app);
  run_pending_stops(app, true);
  push_task_list(app);
}

std::vector<std::uint32_t> chrome_frame_ids(const app::AppState& app) {
  std::vector<std::uint32_t> ids;
  // Frame number 0 means no frame here and is left out, as it is from the records' frame_ids.
  auto add = [&ids](const platform::WebView* view) {
    if (view != nullptr && view->frame_number() != 0) ids.push_back(view->frame_number());
  };
  add(app.window.shell_view.get());
  add(app.window.popup_view.get());
  add(app.side.title_bar.get());
  for (const app::BrowserWindow& w : app.windows) {
    add(w.shell_view.get());
    add(w.popup_view.get());
  }
  return ids;
}

// One frame of the program's own pages is enough to refuse a renderer, even if it also serves
// tabs. Pid 0, an unknown pid and a process of another kind give false.
bool is_page_renderer(std::span<const ProcessRecord> processes, std::span<const std::uint32_t> chrome_ids,
                      std::uint32_t pid) {
  if (pid == 0) return false;
  for (const ProcessRecord& r : processes) {
    if (r.pid != pid || r.kind != "renderer") continue;
    return std::ranges::none_of(r.frame_ids, [&](std::uint32_t f) {
      return std::ranges::find(chrome_ids, f) != chrome_ids.end();
    });
  }
  return false;
}

// The first candidate is the renderer of the first unresponsive tab that has a known one; the
// second is that of the main window's active tab. Both may be the same pid. Once the last answer
// is 90 s old, both are published as 0, because the pids may no longer be the same processes.
void publish_watchdog_target(app::AppState& app) {
  TaskManager& t = app.tasks;
  const bool fresh = younger(app.clock.monotonic(), t.last_process_info, kFreshForWatchdog);
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  if (fresh) {
    each_tab(app, [&](app::BrowserWindow&, const core::tabs::Tab& tab) {
      if (first != 0 || !tab.unresponsive) return;
      if (auto pid = t.tab_renderers.find(tab.id); pid != t.tab_renderers.end()) first = pid->second;
    });
    if (const auto& active = app.window.tabs.active()) {
      if (auto pid = t.tab_renderers.find(*active); pid != t.tab_renderers.end()) second = pid->second;
    }
  }
  watchdog::WatchdogState& w = *app.watchdog;
  w.window.store(app.window.main_window ? app.window.main_window->id() : 0, std::memory_order_relaxed);
  w.start1.store(start_time_of(t.processes, first), std::memory_order_relaxed);
  w.candidate1.store(first, std::memory_order_relaxed);
  w.start2.store(start_time_of(t.processes, second), std::memory_order_relaxed);
  w.candidate2.store(second, std::memory_order_relaxed);
}

}  // namespace talvo_browser::win::tasks
