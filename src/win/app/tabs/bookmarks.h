#pragma once
// Each profile's bookmark tree, read the first time anything needs it and then kept in the
// state until exit, when every loaded tree is written once more.

#include <string_view>

#include "core/bookmarks/bookmarks.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::app {

// The profile's tree, loaded on first use; an unreadable file gives the empty tree. The
// reference stays valid as long as the state.
core::bookmarks::Bookmarks& bookmarks_for(AppState& app, std::string_view profile_id);
// Writes every loaded tree once more, as the exit does; a tree whose file was never read
// stays unwritten.
void save_all_bookmarks(const AppState& app);

}  // namespace talvo_browser::win::app
