#pragma once
// Starting the worker threads whose results come back as application events.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/app/state.h"

namespace talvo_browser::win::app {

// The cached news, or none when there is no cache (a fetch then runs, one at a time).
std::optional<std::vector<NewsItem>> refresh_news(AppState& app, bool force);
void start_filter_update(AppState& app, bool download, bool force);
void start_update_check(AppState& app, bool manual);
// Starts one import thread for the browser's profile into the target profile; `reply` is the
// page to answer (none for the automatic import). Returns at once.
void start_import(AppState& app, std::string_view browser, std::string path, bool bookmarks, bool history,
                  std::string target_profile, std::optional<std::uint64_t> reply);

}  // namespace talvo_browser::win::app
