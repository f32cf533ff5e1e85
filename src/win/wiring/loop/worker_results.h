#pragma once
// The application-event dispatcher's half for the results of worker threads, the downloads,
// a second start of the program, the task manager and the picture and media savers. Most
// results end in a message to the internal pages; each busy flag of worker_starts closes
// here when its job's result is handled.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/bookmarks/bookmarks.h"
#include "core/json/value.h"
#include "win/state/events.h"
#include "win/app/tabs/bookmarks.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::app {

// Handles the event when it is one of this half's 16 kinds (News, IconsFetched, ExtListed,
// ExtAdded, ExtPackage, Update, the four download events, Memory, ImageSaved, MediaSaving,
// WatchdogActed, FilterEngine, FilterStatus, ImportFinished); false,
// with the event untouched, for any other kind.
bool handle_worker_result(AppState& app, AppEvent& event);

}  // namespace talvo_browser::win::app
