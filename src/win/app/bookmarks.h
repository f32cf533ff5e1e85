#pragma once
// Each profile's bookmark tree, read the first time anything needs it and then kept in the
// state until exit.

#include <string_view>

#include "core/bookmarks/bookmarks.h"
#include "win/app/state.h"

namespace talvo_browser::win::app {

// The profile's tree, loaded on first use; an unreadable file gives the empty tree. The
// reference stays valid as long as the state.
core::bookmarks::Bookmarks& bookmarks_for(AppState& app, std::string_view profile_id);

}  // namespace talvo_browser::win::app
