#pragma once
// What the task manager keeps between events: the last measurement of the processes, the
// CPU samples, which renderer serves which tab, and the hang, crash and stop bookkeeping.
// One record for the whole program, owned by the application state.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/clock.h"
#include "win/state/records.h"

namespace talvo_browser::win::tasks {

using core::Instant;
using ProcessRecord = app::ProcessInfo;

struct CpuSample {
  std::uint64_t cpu_time = 0;
  Instant at;
  friend bool operator==(const CpuSample&, const CpuSample&) = default;
};

// The last sample and the share computed from it, by pid.
struct CpuSampler {
  std::unordered_map<std::uint32_t, CpuSample> samples;
  std::unordered_map<std::uint32_t, float> shares;  // percent of the whole machine
};

// A stop asked for or carried out.
struct StopMark {
  bool reload = false;
  Instant at;
  friend bool operator==(const StopMark&, const StopMark&) = default;
};

// Runs a job on a thread of its own; false when no thread could be started.
using StartWorker = std::function<bool(std::function<void()>)>;

struct TaskManager {
  std::vector<ProcessRecord> processes;  // the last answer, replaced whole
  std::optional<Instant> last_measure_request;
  std::optional<Instant> measure_in_flight;  // cleared by the answer
  std::optional<Instant> last_process_info;
  bool process_info_seen = false;
  CpuSampler cpu;
  std::map<std::uint64_t, std::uint32_t> tab_renderers;  // tab id -> renderer pid
  std::map<std::uint64_t, StopMark> stopped_tabs;        // renderers ended here, exit not seen
  std::map<std::uint64_t, StopMark> pending_stops;       // waiting for a fresh answer
  std::map<std::uint64_t, std::vector<Instant>> crash_times;
  std::map<std::uint64_t, Instant> hung_notices;
  // Where the collecting job runs; empty: on the calling thread (start-up sets the worker).
  StartWorker start_worker;
};

}  // namespace talvo_browser::win::tasks
