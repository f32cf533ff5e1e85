#pragma once
// Commands from the browser's own pages (shell, popup layer, side-panel header, mini player,
// internal pages). A page posts one JSON text per command, tagged by "cmd". The commands are
// split into groups by the page that sends them (cmd_group.h says how, and how to add one);
// a `Cmd` holds one command of one group.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/ipc/cmd_chrome.h"
#include "core/ipc/cmd_pages.h"
#include "core/ipc/cmd_popup.h"
#include "core/ipc/cmd_settings.h"
#include "core/ipc/cmd_tabs.h"
#include "core/ipc/fields.h"
#include "core/json/content.h"
#include "core/json/error.h"
#include "core/json/reader.h"
#include "core/json/value.h"

namespace talvo_browser::core::ipc {

// Every command type is named `Cmd::X` through the groups' type lists it inherits.
struct Cmd : ChromeCmdTypes, TabCmdTypes, PopupCmdTypes, SettingsCmdTypes, PageCmdTypes {
  // The message set's tag key and the name its errors use.
  static constexpr std::string_view kTagKey = "cmd";
  static constexpr std::string_view kSetName = "Cmd";

  // Every command in index order: its place here is the index that other parts of the program
  // keep sets of commands by and the order of the tags in the unknown-tag error, so an entry
  // never moves and a new one goes at the end.
  using Order = MessageList<
      Ready, ContentInsets, Window, Shortcut, Split, NewTab, CloseTab, CloseOtherTabs, CloseTabsToRight,
      ActivateTab,  // 0-9
      Overview, FocusContent, Navigate, OpenUrl, Back, Forward, Reload, Stop, Home, PinTab,  // 10-19
      MuteTab, DuplicateTab, ReloadTab, SleepTab, MoveTab, MoveGroup, MoveTabToProfile, DetachTab,
      MoveTabToNewWindow, NewWindow,  // 20-29
      CreateGroup, UpdateGroup, SetTabGroup, Ungroup, CloseGroup, ToggleProfileCollapsed, Popup, PopupUpdate,
      PopupClose, PopupKey,  // 30-39
      PopupReady, PopupSize, PopupAction, ToShell, HoverTab, HoverEnd, OmniboxInput, ToggleBookmark, Media,
      MiniPlayer,  // 40-49
      SidePanel, SideAppAdd, SideAppRemove, SideAppMove, Zoom, DevTools, Print, Find, FindText,
      FindClose,  // 50-59
      Downloads, ToggleShield, ClearSiteData, SetSetting, CreateProfile, UpdateProfile, DeleteProfile, PageReady,
      HistoryQuery, HistoryDelete,  // 60-69
      HistoryClear, BookmarksQuery, BookmarkAdd, BookmarkRemove, BookmarkRename, ImportScan, ImportRun,
      UpdateFilters, ToggleReader, ZapStart,  // 70-79
      ZapReset, SetBoost, RemoveBoost, OpenBoost, ToMainWindow, SpaceGo, SpaceNew, SpaceEdit, SpaceUpdate,
      SpaceDelete,  // 80-89
      TabToSpace, DownloadMedia, HttpFallback, DownloadAction, DownloadsRequest, DownloadsMenu, NewsRequest,
      NewtabUpload, SwitchProfile, SwitchSpace,  // 90-99
      PickDownloadDir, OpenBlockedPopup, AllowPopups, Restart, CheckUpdate, LimitAction, LimitSet, LimitRemove,
      UsageRequest, UiError,  // 100-109
      UiSlow, ContextAction, UpdateSnooze, UpdateDownloadPage, ExtInstallStore, ExtInstallFile, ExtInstallFolder,
      ExtSetEnabled, ExtRemove, ExtOpen,  // 110-119
      TasksRequest, TaskEndProcess, StopTab, RestoreCrashedSession, OpenLogs, ReenableFeature,
      ClearBrowsingData>;  // 120-126

  using Group = std::variant<ChromeCmd, TabCmd, PopupCmd, SettingsCmd, PageCmd>;

  // The group that holds command type T (void for a type that is no command).
  template <class T>
  using GroupOf = typename group_holding<T, Group>::type;
  template <class T>
  static constexpr bool kIsCommand = !std::is_void_v<GroupOf<T>>;
  template <class G>
  static constexpr bool kIsGroup = variant_holds_v<G, Group>;

  Group value;

  Cmd() = default;
  template <class V>
    requires kIsCommand<std::remove_cvref_t<V>>
  Cmd(V&& v)  // NOLINT: a command converts to a Cmd
      : value(std::in_place_type<GroupOf<std::remove_cvref_t<V>>>, std::forward<V>(v)) {}
  template <class G>
    requires kIsGroup<std::remove_cvref_t<G>>
  Cmd(G&& g) : value(std::forward<G>(g)) {}  // NOLINT: so does a group's command

  // The command's index in `Order`.
  std::size_t index() const;

  template <class T>
  const T* get_if() const {
    const auto* group = std::get_if<GroupOf<T>>(&value);
    return group != nullptr ? std::get_if<T>(&group->value) : nullptr;
  }
  template <class T>
  T* get_if() {
    auto* group = std::get_if<GroupOf<T>>(&value);
    return group != nullptr ? std::get_if<T>(&group->value) : nullptr;
  }
  template <class T>
  bool holds() const {
    return get_if<T>() != nullptr;
  }

  friend bool operator==(const Cmd& a, const Cmd& b) { return a.value == b.value; }
};

inline constexpr std::size_t kCmdVariantCount = Cmd::Order::size;
static_assert(kCmdVariantCount == 127);

// The index of command type T.
template <class T>
inline constexpr std::size_t kCmdIndex = message_index_v<T, Cmd::Order>;
// The command type of index I.
template <std::size_t I>
using CmdAt = message_at_t<I, Cmd::Order>;

// "PinTab" for index 19; the name used in debug texts, errors and breadcrumbs.
std::string_view cmd_variant_name(std::size_t index);
// "pinTab" for index 19; the tag pages write.
std::string_view cmd_variant_tag(std::size_t index);
inline std::string_view cmd_name(const Cmd& cmd) { return cmd_variant_name(cmd.index()); }

// The variant index of a tag (exact, case-sensitive), or the unknown-variant error that
// lists all 127 tags in index order.
json::Result<std::size_t> cmd_variant_from_name(std::string_view tag);
// The tag that stands next in the reader (a JSON string naming a variant); its errors carry
// the reader's position.
json::Result<std::size_t> read_cmd_tag(json::Reader& reader);

// Reads the text a page posted. On failure logs one WARN line (the error and the first
// 200 characters of the text) and returns nothing, so the message is dropped. The text may
// be of any length.
std::optional<Cmd> parse_cmd(std::string_view text);
// The same reading, giving the error instead of logging it.
json::Result<Cmd> decode_cmd(std::string_view text);
// Reads a command from a parsed value (the action of a popup-layer entry): the same
// variants and field rules; its errors carry no position.
json::Result<Cmd> cmd_from_value(json::Value value);

// The records nested in commands, from the buffered value of their field.
json::Result<Rect> read_rect(const json::Content& content);
json::Result<Boost> read_boost(const json::Content& content);

// The debug text: `PinTab { id: 7, pinned: true }`, `Ready`. Texts in it are quoted with
// control characters escaped, so it is always one line.
void cmd_debug_fmt(std::string& out, const Cmd& cmd);
std::string cmd_debug_text(const Cmd& cmd);

// What the recent-actions ring notes for a command: the source label ("Shell", "Popup",
// "Page(12)"), a space and the variant's name, never a field value. None for contentInsets
// and popupKey, which arrive too often to be worth a note.
std::optional<std::string> cmd_breadcrumb(std::string_view source_label, const Cmd& cmd);

// The command as a value: an object with "cmd", or an array with the tag first.
json::Value cmd_to_value(const Cmd& cmd, bool array_form = false);

// A command is read by the reader of its group (cmd_chrome.cpp and the others).
template <>
struct SplitReaders<Cmd> : std::true_type {
  static json::Result<Cmd> read_content(std::size_t index, const json::Content& content);
  static json::Result<Cmd> read_value(std::size_t index, const json::Value& value);
};

}  // namespace talvo_browser::core::ipc
