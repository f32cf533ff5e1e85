#pragma once
// What the application core tells the watchdog thread (watchdog.h).

#include <atomic>
#include <cstdint>

#include "platform/window_event.h"

namespace talvo_browser::win::watchdog {

// Written by the application core, read by the watchdog; each field on its own.
struct WatchdogState {
  std::atomic<platform::WindowId> window{0};  // 0: no main window
  std::atomic<std::uint64_t> paused_until{0};  // Unix ms
  std::atomic<std::uint32_t> candidate1{0};    // 0: none
  std::atomic<std::uint32_t> candidate2{0};
  // The start times the candidates were measured with: a reused id is never stopped.
  std::atomic<std::uint64_t> start1{0};
  std::atomic<std::uint64_t> start2{0};
};

}  // namespace talvo_browser::win::watchdog
