#pragma once
// Ending a page (renderer) process of the web engine.

#include <cstdint>

#include "platform/processes.h"

namespace talvo_browser::win::content {

// Ends the process only when it is still the page process that was measured: checked on the
// live process at the moment of the kill, it descends from this program, runs the engine's
// page program, started at `start_time` (so a reused id is never hit) and is none of the
// engine's helpers (its zygote, GPU or utility process). Never 0 and never this process.
// True only when it was ended.
bool kill_page_process(platform::Processes& processes, std::uint32_t pid, std::uint64_t start_time);

}  // namespace talvo_browser::win::content
