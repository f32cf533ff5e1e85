#pragma once
// The watchdog: a thread that checks every five seconds whether the UI thread still handles
// the main window's events, logs slow and missed answers, and, while the window stays
// blocked, stops the page processes the application core names, each at most once a blockage.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/clock.h"
#include "platform/processes.h"
#include "platform/window_event.h"
#include "win/state/events.h"
#include "win/state/watchdog_state.h"

namespace talvo_browser::win::watchdog {

inline constexpr std::int64_t kPeriodMs = 5000;
inline constexpr std::int64_t kPingLimitMs = 3000;
inline constexpr std::int64_t kSlowAnswerMs = 700;
inline constexpr std::int64_t kStartPauseMs = 25000;

// From the third missed check the first candidate, from the sixth the second, each only when
// set and not stopped yet in this blockage.
std::optional<std::uint32_t> pick_process_to_stop(std::uint32_t misses, std::uint32_t candidate1,
                                                  std::uint32_t candidate2, std::span<const std::uint32_t> stopped);

struct Services {
  app::UiProbe& probe;
  platform::Processes& processes;
  platform::Sleeper& sleeper;
  const core::Clock& clock;
  app::AppProxy proxy;
};

class Watchdog {
 public:
  Watchdog(std::shared_ptr<const WatchdogState> state, Services services)
      : state_(std::move(state)), s_(std::move(services)) {}

  // One check of the window (everything but the pause before it).
  void check();
  [[noreturn]] void run();

  std::uint32_t misses() const { return misses_; }
  const std::vector<std::uint32_t>& stopped() const { return stopped_; }

 private:
  void missed();

  std::shared_ptr<const WatchdogState> state_;
  Services s_;
  std::uint32_t misses_ = 0;
  std::vector<std::uint32_t> stopped_;
};

// Starts the thread "talvo-watchdog" for the rest of the process's life.
void start(std::shared_ptr<const WatchdogState> state, app::AppProxy proxy, platform::Processes& processes,
           platform::Sleeper& sleeper, const core::Clock& clock);

}  // namespace talvo_browser::win::watchdog
