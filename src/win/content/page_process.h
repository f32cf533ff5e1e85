#pragma once
// Ending a page (renderer) process of the web engine.

#include <cstdint>

#include "platform/processes.h"

namespace talvo_browser::win::content {

// Ends the process only when it is a page process of the web engine that descends from this
// program, both checked on the live process at the moment of the kill; never 0 and never
// this process. True only when it was ended.
bool kill_page_process(platform::Processes& processes, std::uint32_t pid);

}  // namespace talvo_browser::win::content
