#pragma once
// Commands from the browser's own pages (shell, popup layer, side-panel header, mini player,
// internal pages). A page posts one JSON text per command, tagged by "cmd"; the variant's
// index in `Cmd::Variant` is its place in the fixed list that other parts of the program
// keep sets of variants by, so the order below never changes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/ipc/fields.h"
#include "core/ipc/records.h"
#include "core/json/content.h"
#include "core/json/error.h"
#include "core/json/reader.h"
#include "core/json/value.h"

namespace talvo_browser::core::ipc {

using JsonValue = json::Value;

using OptText = std::optional<std::string>;
using OptFlag = std::optional<bool>;
using OptU64 = std::optional<std::uint64_t>;
using OptF64 = std::optional<double>;

struct Cmd {
  // The message set's tag key and the name its errors use.
  static constexpr std::string_view kTagKey = "cmd";
  static constexpr std::string_view kSetName = "Cmd";

  struct Ready { TALVO_IPC_UNIT(Ready) };
  struct ContentInsets {
    double left = 0, top = 0, right = 0, bottom = 0;
    OptF64 dpr, vw;
    TALVO_IPC_RECORD(ContentInsets, field("left", &ContentInsets::left), field("top", &ContentInsets::top),
                     field("right", &ContentInsets::right), field("bottom", &ContentInsets::bottom),
                     field("dpr", &ContentInsets::dpr), field("vw", &ContentInsets::vw))
  };
  struct Window {
    std::string action;
    OptText dir;
    TALVO_IPC_RECORD(Window, field("action", &Window::action), field("dir", &Window::dir))
  };
  struct Shortcut {
    std::string name;
    TALVO_IPC_RECORD(Shortcut, field("name", &Shortcut::name))
  };
  struct Split {
    std::string action;
    OptU64 id;
    OptF64 x;
    OptText side;
    OptFlag done;
    TALVO_IPC_RECORD(Split, field("action", &Split::action), field("id", &Split::id), field("x", &Split::x),
                     field("side", &Split::side), field("done", &Split::done))
  };
  struct NewTab {
    OptText url, profile;
    OptFlag incognito, background;
    TALVO_IPC_RECORD(NewTab, field("url", &NewTab::url), field("profile", &NewTab::profile),
                     field("incognito", &NewTab::incognito), field("background", &NewTab::background))
  };
  struct CloseTab {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(CloseTab, field("id", &CloseTab::id))
  };
  struct CloseOtherTabs {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(CloseOtherTabs, field("id", &CloseOtherTabs::id))
  };
  struct CloseTabsToRight {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(CloseTabsToRight, field("id", &CloseTabsToRight::id))
  };
  struct ActivateTab {
    std::uint64_t id = 0;
    OptFlag replace_blank;
    TALVO_IPC_RECORD(ActivateTab, field("id", &ActivateTab::id), field("replaceBlank", &ActivateTab::replace_blank))
  };
  struct Overview {
    bool open = false;
    OptU64 activate;
    TALVO_IPC_RECORD(Overview, field("open", &Overview::open), field("activate", &Overview::activate))
  };
  struct FocusContent { TALVO_IPC_UNIT(FocusContent) };
  struct Navigate {
    std::string input;
    TALVO_IPC_RECORD(Navigate, field("input", &Navigate::input))
  };
  struct OpenUrl {
    std::string url;
    OptFlag new_tab;
    OptText profile;
    TALVO_IPC_RECORD(OpenUrl, field("url", &OpenUrl::url), field("newTab", &OpenUrl::new_tab),
                     field("profile", &OpenUrl::profile))
  };
  struct Back { TALVO_IPC_UNIT(Back) };
  struct Forward { TALVO_IPC_UNIT(Forward) };
  struct Reload { TALVO_IPC_UNIT(Reload) };
  struct Stop { TALVO_IPC_UNIT(Stop) };
  struct Home { TALVO_IPC_UNIT(Home) };
  struct PinTab {
    std::uint64_t id = 0;
    bool pinned = false;
    TALVO_IPC_RECORD(PinTab, field("id", &PinTab::id), field("pinned", &PinTab::pinned))
  };
  struct MuteTab {
    std::uint64_t id = 0;
    bool muted = false;
    TALVO_IPC_RECORD(MuteTab, field("id", &MuteTab::id), field("muted", &MuteTab::muted))
  };
  struct DuplicateTab {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(DuplicateTab, field("id", &DuplicateTab::id))
  };
  struct ReloadTab {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(ReloadTab, field("id", &ReloadTab::id))
  };
  struct SleepTab {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(SleepTab, field("id", &SleepTab::id))
  };
  struct MoveTab {
    std::uint64_t id = 0, target = 0;
    bool after = false;
    TALVO_IPC_RECORD(MoveTab, field("id", &MoveTab::id), field("target", &MoveTab::target),
                     field("after", &MoveTab::after))
  };
  struct MoveGroup {
    std::uint64_t id = 0, target = 0;
    bool after = false;
    TALVO_IPC_RECORD(MoveGroup, field("id", &MoveGroup::id), field("target", &MoveGroup::target),
                     field("after", &MoveGroup::after))
  };
  struct MoveTabToProfile {
    std::uint64_t id = 0;
    std::string profile;
    TALVO_IPC_RECORD(MoveTabToProfile, field("id", &MoveTabToProfile::id), field("profile", &MoveTabToProfile::profile))
  };
  struct DetachTab {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(DetachTab, field("id", &DetachTab::id))
  };
  struct MoveTabToNewWindow {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(MoveTabToNewWindow, field("id", &MoveTabToNewWindow::id))
  };
  struct NewWindow {
    OptFlag incognito;
    TALVO_IPC_RECORD(NewWindow, field("incognito", &NewWindow::incognito))
  };
  struct CreateGroup {
    std::vector<std::uint64_t> tab_ids;
    std::string name;
    OptText color;
    TALVO_IPC_RECORD(CreateGroup, field("tabIds", &CreateGroup::tab_ids), field("name", &CreateGroup::name),
                     field("color", &CreateGroup::color))
  };
  struct UpdateGroup {
    std::uint64_t id = 0;
    OptText name, color;
    OptFlag collapsed;
    TALVO_IPC_RECORD(UpdateGroup, field("id", &UpdateGroup::id), field("name", &UpdateGroup::name),
                     field("color", &UpdateGroup::color), field("collapsed", &UpdateGroup::collapsed))
  };
  struct SetTabGroup {
    std::uint64_t id = 0;
    OptU64 group;
    TALVO_IPC_RECORD(SetTabGroup, field("id", &SetTabGroup::id), field("group", &SetTabGroup::group))
  };
  struct Ungroup {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(Ungroup, field("id", &Ungroup::id))
  };
  struct CloseGroup {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(CloseGroup, field("id", &CloseGroup::id))
  };
  struct ToggleProfileCollapsed {
    std::string profile;
    TALVO_IPC_RECORD(ToggleProfileCollapsed, field("profile", &ToggleProfileCollapsed::profile))
  };
  struct Popup {
    std::string kind;
    Rect anchor;
    JsonValue data;
    OptFlag focus;
    OptText placement;
    TALVO_IPC_RECORD(Popup, field("kind", &Popup::kind), field("anchor", &Popup::anchor), field("data", &Popup::data),
                     field("focus", &Popup::focus), field("placement", &Popup::placement))
  };
  struct PopupUpdate {
    JsonValue data;
    TALVO_IPC_RECORD(PopupUpdate, field("data", &PopupUpdate::data))
  };
  struct PopupClose { TALVO_IPC_UNIT(PopupClose) };
  struct PopupKey {
    std::string key;
    TALVO_IPC_RECORD(PopupKey, field("key", &PopupKey::key))
  };
  struct PopupReady { TALVO_IPC_UNIT(PopupReady) };
  struct PopupSize {
    std::uint64_t seq = 0;
    double width = 0, height = 0;
    OptF64 dpr;
    TALVO_IPC_RECORD(PopupSize, field("seq", &PopupSize::seq), field("width", &PopupSize::width),
                     field("height", &PopupSize::height), field("dpr", &PopupSize::dpr))
  };
  // `action` is a whole command as a page would post it; the dispatcher reads it with
  // cmd_from_value when it runs the entry, so a bad one does not refuse this message.
  struct PopupAction {
    JsonValue action;
    OptFlag keep_open;
    TALVO_IPC_RECORD(PopupAction, field("action", &PopupAction::action), field("keepOpen", &PopupAction::keep_open))
  };
  struct ToShell {
    JsonValue payload;
    TALVO_IPC_RECORD(ToShell, field("payload", &ToShell::payload))
  };
  struct HoverTab {
    std::uint64_t id = 0;
    Rect anchor;
    TALVO_IPC_RECORD(HoverTab, field("id", &HoverTab::id), field("anchor", &HoverTab::anchor))
  };
  struct HoverEnd { TALVO_IPC_UNIT(HoverEnd) };
  struct OmniboxInput {
    std::string text;
    TALVO_IPC_RECORD(OmniboxInput, field("text", &OmniboxInput::text))
  };
  struct ToggleBookmark { TALVO_IPC_UNIT(ToggleBookmark) };
  struct Media {
    std::string action;
    std::uint64_t id = 0;
    OptF64 value;
    TALVO_IPC_RECORD(Media, field("action", &Media::action), field("id", &Media::id), field("value", &Media::value))
  };
  struct MiniPlayer {
    std::string action;
    TALVO_IPC_RECORD(MiniPlayer, field("action", &MiniPlayer::action))
  };
  struct SidePanel {
    std::string action;
    OptText app;
    OptF64 value;
    TALVO_IPC_RECORD(SidePanel, field("action", &SidePanel::action), field("app", &SidePanel::app),
                     field("value", &SidePanel::value))
  };
  struct SideAppAdd {
    OptText preset, name, url;
    TALVO_IPC_RECORD(SideAppAdd, field("preset", &SideAppAdd::preset), field("name", &SideAppAdd::name),
                     field("url", &SideAppAdd::url))
  };
  struct SideAppRemove {
    std::string id;
    TALVO_IPC_RECORD(SideAppRemove, field("id", &SideAppRemove::id))
  };
  struct SideAppMove {
    std::string id;
    std::int32_t delta = 0;
    TALVO_IPC_RECORD(SideAppMove, field("id", &SideAppMove::id), field("delta", &SideAppMove::delta))
  };
  struct Zoom {
    double delta = 0;
    TALVO_IPC_RECORD(Zoom, field("delta", &Zoom::delta))
  };
  struct DevTools { TALVO_IPC_UNIT(DevTools) };
  struct Print { TALVO_IPC_UNIT(Print) };
  struct Find { TALVO_IPC_UNIT(Find) };
  struct FindText {
    std::string text;
    bool back = false;
    bool fresh = false;
    TALVO_IPC_RECORD(FindText, field("text", &FindText::text), field("back", &FindText::back).defaulted(),
                     field("fresh", &FindText::fresh).defaulted())
  };
  struct FindClose { TALVO_IPC_UNIT(FindClose) };
  struct Downloads { TALVO_IPC_UNIT(Downloads) };
  struct ToggleShield {
    std::string host;
    TALVO_IPC_RECORD(ToggleShield, field("host", &ToggleShield::host))
  };
  struct ClearSiteData {
    std::uint64_t id = 0;
    TALVO_IPC_RECORD(ClearSiteData, field("id", &ClearSiteData::id))
  };
  struct SetSetting {
    std::string key;
    JsonValue value;
    TALVO_IPC_RECORD(SetSetting, field("key", &SetSetting::key), field("value", &SetSetting::value))
  };
  struct CreateProfile {
    std::string name;
    OptText color;
    TALVO_IPC_RECORD(CreateProfile, field("name", &CreateProfile::name), field("color", &CreateProfile::color))
  };
  struct UpdateProfile {
    std::string id;
    OptText name, color;
    TALVO_IPC_RECORD(UpdateProfile, field("id", &UpdateProfile::id), field("name", &UpdateProfile::name),
                     field("color", &UpdateProfile::color))
  };
  struct DeleteProfile {
    std::string id;
    TALVO_IPC_RECORD(DeleteProfile, field("id", &DeleteProfile::id))
  };
  struct PageReady {
    std::string page;
    TALVO_IPC_RECORD(PageReady, field("page", &PageReady::page))
  };
  struct HistoryQuery {
    std::string query;
    std::uint64_t offset = 0;
    TALVO_IPC_RECORD(HistoryQuery, field("query", &HistoryQuery::query),
                     field<AsUsize>("offset", &HistoryQuery::offset))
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
  struct ImportScan { TALVO_IPC_UNIT(ImportScan) };
  struct ImportRun {
    std::string browser, path;
    bool bookmarks = false, history = false;
    OptText profile;
    OptFlag remember;
    TALVO_IPC_RECORD(ImportRun, field("browser", &ImportRun::browser), field("path", &ImportRun::path),
                     field("bookmarks", &ImportRun::bookmarks), field("history", &ImportRun::history),
                     field("profile", &ImportRun::profile), field("remember", &ImportRun::remember))
  };
  struct UpdateFilters { TALVO_IPC_UNIT(UpdateFilters) };
  struct ToggleReader { TALVO_IPC_UNIT(ToggleReader) };
  struct ZapStart { TALVO_IPC_UNIT(ZapStart) };
  struct ZapReset {
    std::string host;
    TALVO_IPC_RECORD(ZapReset, field("host", &ZapReset::host))
  };
  struct SetBoost {
    std::string host;
    Boost boost;
    TALVO_IPC_RECORD(SetBoost, field("host", &SetBoost::host), field("boost", &SetBoost::boost))
  };
  struct RemoveBoost {
    std::string host;
    TALVO_IPC_RECORD(RemoveBoost, field("host", &RemoveBoost::host))
  };
  struct OpenBoost { TALVO_IPC_UNIT(OpenBoost) };
  struct ToMainWindow { TALVO_IPC_UNIT(ToMainWindow) };
  struct SpaceGo {
    std::string profile;
    std::uint32_t id = 0;
    TALVO_IPC_RECORD(SpaceGo, field("profile", &SpaceGo::profile), field("id", &SpaceGo::id))
  };
  struct SpaceNew {
    OptText profile;
    OptU64 tab;
    TALVO_IPC_RECORD(SpaceNew, field("profile", &SpaceNew::profile), field("tab", &SpaceNew::tab))
  };
  struct SpaceEdit {
    std::string profile;
    std::uint32_t id = 0;
    TALVO_IPC_RECORD(SpaceEdit, field("profile", &SpaceEdit::profile), field("id", &SpaceEdit::id))
  };
  struct SpaceUpdate {
    std::string profile;
    std::uint32_t id = 0;
    OptText name, color;
    TALVO_IPC_RECORD(SpaceUpdate, field("profile", &SpaceUpdate::profile), field("id", &SpaceUpdate::id),
                     field("name", &SpaceUpdate::name), field("color", &SpaceUpdate::color))
  };
  struct SpaceDelete {
    std::string profile;
    std::uint32_t id = 0;
    TALVO_IPC_RECORD(SpaceDelete, field("profile", &SpaceDelete::profile), field("id", &SpaceDelete::id))
  };
  struct TabToSpace {
    std::uint64_t id = 0;
    std::uint32_t space = 0;
    TALVO_IPC_RECORD(TabToSpace, field("id", &TabToSpace::id), field("space", &TabToSpace::space))
  };
  struct DownloadMedia {
    std::uint64_t tab = 0;
    std::string url;
    TALVO_IPC_RECORD(DownloadMedia, field("tab", &DownloadMedia::tab), field("url", &DownloadMedia::url))
  };
  struct HttpFallback {
    std::uint64_t tab = 0;
    TALVO_IPC_RECORD(HttpFallback, field("tab", &HttpFallback::tab))
  };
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
  struct NewtabUpload {
    std::string data;
    TALVO_IPC_RECORD(NewtabUpload, field("data", &NewtabUpload::data))
  };
  struct SwitchProfile {
    std::string profile;
    TALVO_IPC_RECORD(SwitchProfile, field("profile", &SwitchProfile::profile))
  };
  struct SwitchSpace {
    OptText profile;
    OptFlag incognito;
    TALVO_IPC_RECORD(SwitchSpace, field("profile", &SwitchSpace::profile), field("incognito", &SwitchSpace::incognito))
  };
  struct PickDownloadDir {
    OptFlag reset;
    TALVO_IPC_RECORD(PickDownloadDir, field("reset", &PickDownloadDir::reset))
  };
  struct OpenBlockedPopup {
    std::string url;
    TALVO_IPC_RECORD(OpenBlockedPopup, field("url", &OpenBlockedPopup::url))
  };
  struct AllowPopups {
    std::string host;
    bool allow = false;
    TALVO_IPC_RECORD(AllowPopups, field("host", &AllowPopups::host), field("allow", &AllowPopups::allow))
  };
  struct Restart { TALVO_IPC_UNIT(Restart) };
  struct CheckUpdate { TALVO_IPC_UNIT(CheckUpdate) };
  struct LimitAction {
    std::string action, host;
    TALVO_IPC_RECORD(LimitAction, field("action", &LimitAction::action), field("host", &LimitAction::host))
  };
  struct LimitSet {
    std::string host;
    std::uint32_t minutes = 0;
    TALVO_IPC_RECORD(LimitSet, field("host", &LimitSet::host), field("minutes", &LimitSet::minutes))
  };
  struct LimitRemove {
    std::string host;
    TALVO_IPC_RECORD(LimitRemove, field("host", &LimitRemove::host))
  };
  struct UsageRequest { TALVO_IPC_UNIT(UsageRequest) };
  struct UiError {
    std::string message;
    TALVO_IPC_RECORD(UiError, field("message", &UiError::message))
  };
  struct UiSlow {
    std::uint64_t ms = 0;
    TALVO_IPC_RECORD(UiSlow, field("ms", &UiSlow::ms))
  };
  struct ContextAction {
    std::uint64_t index = 0;
    TALVO_IPC_RECORD(ContextAction, field<AsUsize>("index", &ContextAction::index))
  };
  struct UpdateSnooze { TALVO_IPC_UNIT(UpdateSnooze) };
  struct UpdateDownloadPage { TALVO_IPC_UNIT(UpdateDownloadPage) };
  struct ExtInstallStore {
    std::string input;
    TALVO_IPC_RECORD(ExtInstallStore, field("input", &ExtInstallStore::input))
  };
  struct ExtInstallFile { TALVO_IPC_UNIT(ExtInstallFile) };
  struct ExtInstallFolder { TALVO_IPC_UNIT(ExtInstallFolder) };
  struct ExtSetEnabled {
    std::string dir;
    bool enabled = false;
    TALVO_IPC_RECORD(ExtSetEnabled, field("dir", &ExtSetEnabled::dir), field("enabled", &ExtSetEnabled::enabled))
  };
  struct ExtRemove {
    std::string dir;
    TALVO_IPC_RECORD(ExtRemove, field("dir", &ExtRemove::dir))
  };
  struct ExtOpen {
    std::string dir, page;
    TALVO_IPC_RECORD(ExtOpen, field("dir", &ExtOpen::dir), field("page", &ExtOpen::page))
  };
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
  struct ClearBrowsingData {
    OptText profile;
    TALVO_IPC_RECORD(ClearBrowsingData, field("profile", &ClearBrowsingData::profile))
  };

  using Variant = std::variant<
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

  Variant value;

  Cmd() = default;
  template <class V>
    requires std::is_constructible_v<Variant, V&&> && (!std::is_same_v<std::remove_cvref_t<V>, Cmd>)
  Cmd(V&& v) : value(std::forward<V>(v)) {}  // NOLINT: a variant converts to its command

  std::size_t index() const { return value.index(); }
  friend bool operator==(const Cmd&, const Cmd&) = default;
};

inline constexpr std::size_t kCmdVariantCount = std::variant_size_v<Cmd::Variant>;
static_assert(kCmdVariantCount == 127);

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

// The readers of the variants are compiled in slices (cmd_read_*.cpp): all of them in one
// unit took several GiB to compile.
template <>
struct SplitReaders<Cmd> : std::true_type {
  static json::Result<Cmd> read_content(std::size_t index, const json::Content& content);
  static json::Result<Cmd> read_value(std::size_t index, const json::Value& value);
};

}  // namespace talvo_browser::core::ipc
