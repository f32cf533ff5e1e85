#pragma once
// What the tabs' pages add to their profile's history (never called for private tabs).

#include <string_view>

#include "win/state/state.h"

namespace talvo_browser::win::app {

void record_history_visit(AppState& app, std::string_view profile, std::string_view url, std::string_view title);
void record_history_title(AppState& app, std::string_view profile, std::string_view url, std::string_view title);

}  // namespace talvo_browser::win::app
