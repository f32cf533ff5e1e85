#pragma once
// The operations whose arguments are commands of the internal pages (core/ipc/cmd_pages.h), for
// their dispatcher (run_pages.cpp): apart from commands.h so that a unit handling these parses
// the command types of this group alone. What the pages first receive of a profile's history
// and bookmarks is in browsing_data.h.

#include "core/ipc/cmd_pages.h"
#include "win/commands/operations.h"

namespace talvo_browser::win::commands {

// The commands of the history and bookmarks pages. Each answers only the page that sent it,
// for the profile of that page's tab; from anywhere else it is ignored.
void history_query(app::AppState& app, const core::ipc::PageCmdTypes::HistoryQuery& c, CmdSource source);
void history_delete(app::AppState& app, const core::ipc::PageCmdTypes::HistoryDelete& c, CmdSource source);
void history_clear(app::AppState& app, const core::ipc::PageCmdTypes::HistoryClear& c, CmdSource source);
void bookmarks_query(app::AppState& app, CmdSource source);
void bookmark_add(app::AppState& app, const core::ipc::PageCmdTypes::BookmarkAdd& c, CmdSource source);
void bookmark_remove(app::AppState& app, const core::ipc::PageCmdTypes::BookmarkRemove& c, CmdSource source);
void bookmark_rename(app::AppState& app, const core::ipc::PageCmdTypes::BookmarkRename& c, CmdSource source);

}  // namespace talvo_browser::win::commands
