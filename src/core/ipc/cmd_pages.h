/*
 * Declares the page commands as plain structs and gathers them into one variant type, `PageCmd`.
 * Each struct's record macro ties its members to their wire keys, which the group's readers,
 * writer and debug text work from. The structs sit in a base so that `Cmd` can inherit their names
 * without the variant. Text fields take any string here; the words and formats are checked later,
 * by functions such as those of cmd_words.h.
 */
#pragma once
// What the other internal pages send: new tab, history, bookmarks, downloads, task
// manager, recovery and about.
// How to add a command: cmd_group.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/ipc/cmd_group.h"
#include "core/ipc/records.h"

namespace talvo_browser::core::ipc {

struct PageCmdTypes {
  // The two optional members keep "not sent" apart from a sent value: `new_tab` can be none, false
  // or true, so a handler must choose what none means.
  struct OpenUrl {
    std::string url;
    OptFlag new_tab;
    OptText profile;
    TALVO_IPC_RECORD(OpenUrl, field("url", &OpenUrl::url), field("newTab", &OpenUrl::new_tab),
                     field("profile", &OpenUrl::profile))
  };
  struct Downloads { TALVO_IPC_UNIT(Downloads) };
  struct PageReady {
    std::string page;
    TALVO_IPC_RECORD(PageReady, field("page", &PageReady::page))
  };
  struct HistoryQuery {
    std::string query;
    std::uint64_t offset = 0;
    TALVO_IPC_RECORD(HistoryQuery, field("query", &HistoryQuery::query),
                     field("offset", &HistoryQuery::offset).as_usize())
  };
  struct HistoryDelete {
    std::string url;
    TALVO_IPC_RECORD(HistoryDelete, field("url", &HistoryDelete::url))
  };
  struct HistoryClear {
    std::int64_t since = 0;
    TALVO_IPC_RECORD(HistoryClear, field("since", &HistoryClear::since))
  };
  struct BookmarksQuery { TALVO_IPC_UNIT(BookmarksQuery) };
  // The order of the fields in the record is also their order in the array form (tag, title, url).
  // Both are strings, so swapping them would still compile and exchange the two values.
  struct BookmarkAdd {
    std::string title, url;
    TALVO_IPC_RECORD(BookmarkAdd, field("title", &BookmarkAdd::title), field("url", &BookmarkAdd::url))
  };
  struct BookmarkRemove {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(BookmarkRemove, field("id", &BookmarkRemove::id))
  };
  struct BookmarkRename {
    std::uint64_t id = 0;
    std::string title;
    TALVO_IPC_RECORD(BookmarkRename, field("id", &BookmarkRename::id), field("title", &BookmarkRename::title))
  };
  // `action` is looked up with download_item_action, which gives none for an unknown word; reading
  // the message does not refuse it.
  struct DownloadAction {
    std::uint64_t id = 0;
    std::string action;
    TALVO_IPC_RECORD(DownloadAction, field("id", &DownloadAction::id), field("action", &DownloadAction::action))
  };
  struct DownloadsRequest { TALVO_IPC_UNIT(DownloadsRequest) };
  struct DownloadsMenu {
    std::string action;
    TALVO_IPC_RECORD(DownloadsMenu, field("action", &DownloadsMenu::action))
  };
  struct NewsRequest {
    OptFlag force;
    TALVO_IPC_RECORD(NewsRequest, field("force", &NewsRequest::force))
  };
  // `data` is a whole data URL, checked by newtab_picture rather than by the reader. Its cap of
  // 16,777,216 Base64 characters is 16,777,216 / 4 * 3 = 12,582,912 bytes of picture at most.
  struct NewtabUpload {
    std::string data;
    TALVO_IPC_RECORD(NewtabUpload, field("data", &NewtabUpload::data))
  };
  struct SwitchProfile {
    std::string profile;
    TALVO_IPC_RECORD(SwitchProfile, field("profile", &SwitchProfile::profile))
  };
  struct Restart { TALVO_IPC_UNIT(Restart) };
  struct CheckUpdate { TALVO_IPC_UNIT(CheckUpdate) };
  struct UpdateDownloadPage { TALVO_IPC_UNIT(UpdateDownloadPage) };
  struct TasksRequest { TALVO_IPC_UNIT(TasksRequest) };
  struct TaskEndProcess {
    std::uint32_t pid = 0;
    TALVO_IPC_RECORD(TaskEndProcess, field("pid", &TaskEndProcess::pid))
  };
  struct StopTab {
    std::uint64_t id = 0;
    OptFlag reload;
    TALVO_IPC_RECORD(StopTab, field("id", &StopTab::id), field("reload", &StopTab::reload))
  };
  struct RestoreCrashedSession { TALVO_IPC_UNIT(RestoreCrashedSession) };
  struct OpenLogs { TALVO_IPC_UNIT(OpenLogs) };
  struct ReenableFeature {
    std::string name;
    TALVO_IPC_RECORD(ReenableFeature, field("name", &ReenableFeature::name))
  };
};

// A struct declared above but left out of this list still compiles, yet `kHolds` is false for it
// and no PageCmd can be made from it. The first entry is what a default-built PageCmd holds: an
// OpenUrl with an empty url and both options none.
struct PageCmd : PageCmdTypes {
  TALVO_CMD_GROUP(PageCmd, OpenUrl, Downloads, PageReady, HistoryQuery, HistoryDelete, HistoryClear, BookmarksQuery,
                  BookmarkAdd, BookmarkRemove, BookmarkRename, DownloadAction, DownloadsRequest, DownloadsMenu,
                  NewsRequest, NewtabUpload, SwitchProfile, Restart, CheckUpdate, UpdateDownloadPage, TasksRequest,
                  TaskEndProcess, StopTab, RestoreCrashedSession, OpenLogs, ReenableFeature)
};

}  // namespace talvo_browser::core::ipc
