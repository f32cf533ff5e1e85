#pragma once
// Starting the worker threads whose results come back as application events.

#include <optional>
#include <vector>

#include "win/app/state.h"

namespace talvo_browser::win::app {

// The cached news, or none when there is no cache (a fetch then runs, one at a time).
std::optional<std::vector<NewsItem>> refresh_news(AppState& app, bool force);
void start_filter_update(AppState& app, bool download, bool force);
void start_update_check(AppState& app, bool manual);

}  // namespace talvo_browser::win::app
