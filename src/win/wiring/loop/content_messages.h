#pragma once
// The messages of the pages shown in tabs, as the loop hands them on: a dispatcher, so it
// stands with the wiring, which knows every feature a page message may concern.

#include <cstdint>
#include <string_view>

#include "win/state/fwd.h"

namespace talvo_browser::win::app {

// A message of a tab's page: a command only from a page of the internal origin (the sender's
// own address, tested strictly), else a page message; anything else is dropped silently.
void handle_content_message(AppState& app, std::uint64_t view, std::string_view source, std::string_view text);

}  // namespace talvo_browser::win::app
