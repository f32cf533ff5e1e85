#pragma once
// The start-up's risk marker and page-frames switch, until the first window brings them.

#include <atomic>
#include <cstdint>
#include <string_view>

#include "win/app/state.h"

namespace talvo_browser::win::app {

// 0: frames not walked yet in this run, 1: walked once, 2: off for this run.
extern std::atomic<std::uint8_t> PAGE_FRAMES;

// Marks a risky operation in run-state.json for `ms` milliseconds.
void set_risk(AppState& app, std::string_view word, std::uint16_t ms);

}  // namespace talvo_browser::win::app
