#pragma once
// Folder state/: the application state, the window records and the plain records they hold,
// at the bottom of src/win, including only core, the platform and itself; every feature may
// include it. Beside it lies what works on the state alone: the risk marker (risk.h), the
// shortcut table (shortcut.h), split view's shown pair and panes (split_view.h).
//
// The whole state of the running browser: one value, built by start-up, owned by the event
// loop's handler and handed by reference to every handler on the UI thread. The current
// window's record sits inline (`window`); the other windows are parked in `windows` and one
// is swapped in whenever an event or a duty concerns it. Nothing else keeps a reference to
// the state across events: other threads post an AppEvent.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/bookmarks/bookmarks.h"
#include "core/clock.h"
#include "core/downloads/list.h"
#include "core/extensions/extension.h"
#include "core/history/database.h"
#include "core/ipc/media_report.h"
#include "core/media/list.h"
#include "core/privacy.h"
#include "core/profiles.h"
#include "core/settings/settings.h"
#include "core/tabs/session.h"
#include "platform/web_engine.h"
#include "platform/window_effects.h"
#include "win/state/content_view.h"
#include "win/state/context_menu.h"
#include "win/state/events.h"
#include "win/state/parked_view.h"
#include "win/state/records.h"
#include "win/state/running_save.h"
#include "win/state/services.h"
#include "win/state/side_view.h"
#include "win/state/task_state.h"
#include "win/state/usage.h"
#include "win/state/watchdog_state.h"
#include "win/state/window.h"

namespace talvo_browser::win::app {

inline constexpr std::string_view kBuiltInFilterStatus = "Bộ lọc tích hợp";

// A further browser window to make after the current event.
struct WindowRequest {
  enum class Kind { NewWindow, OpenUrl, DetachTab, Restore, Small, Peek };
  Kind kind = Kind::NewWindow;
  std::string url;
  std::string profile;
  bool incognito = false;
  std::uint64_t tab = 0;                           // DetachTab: the tab that leaves its window
  bool follow_cursor = false;                       // DetachTab: the new window moves with the mouse
  std::optional<core::tabs::SavedWindow> saved;    // Restore: the window of the saved session
  WindowId origin = 0;                              // Peek: the window it is opened from
};

// The side panel, one for the whole program: shown in at most one window (the panel window),
// it moves with its title bar and app views into whichever window opens it. It is never
// swapped with the current window's record.
struct SidePanel {
  bool dragging = false;        // its edge is dragged in the panel window's own client area
  double drag_start_x = 0;      // logical px
  double drag_start_width = 0;  // logical px
  std::string last_sent;        // the title bar's last state text; empty: send the next one
  std::optional<std::string> open;  // the side app shown, by id; none: the panel is closed
  std::unique_ptr<platform::WebView> title_bar;
  std::optional<Instant> last_press;  // the last left press on the edge
  std::map<std::string, side::SideAppView, std::less<>> apps;  // by side-app id
  std::uint64_t view_counter = 0;
  double cursor_x = 0;  // the last pointer position over the panel window, logical px
  double cursor_y = 0;
  WindowId host_window = 0;  // the panel window
  bool page_ready = false;    // the title bar's page said "ready"
  bool focused_last = false;  // the open app's view holds the keyboard focus
  bool autoloaded = false;    // the tick's autoload ran
  bool over_edge = false;     // the pointer is over the edge and shows the resize cursor
};

// The floating mini player.
struct MiniPlayer {
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<platform::WebView> view;
  bool wanted = false;  // asked to open
  bool ready = false;   // its page reported ready
  std::string last_sent;  // the last state sent, its time set to 0; empty: send the next one
};

struct SignInWindowRecord {
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<platform::WebView> view;
  std::uint64_t tab = 0;      // the tab it serves
  std::uint64_t request = 0;  // the held request's number
};

struct SignInRequest {
  std::uint64_t tab = 0;
  std::uint64_t request = 0;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;  // width, height
};

// Favicons and thumbnails served under /favicon/ and /thumb/, shared with the scheme handler.
struct ImageStore {
  using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;
  std::mutex lock;  // guards both maps
  std::unordered_map<std::uint64_t, Bytes> favicons;    // by tab id
  std::unordered_map<std::uint64_t, Bytes> thumbnails;  // by tab id
  std::unordered_map<std::string, Bytes> link_images;   // pictures of link cards, by card key
};

// Which of the program's own savers made a download record of this run, for its retry.
enum class OwnSave : std::uint8_t { Picture, Audio, Video };

// The download list, newest first.
using DownloadList = core::downloads::DownloadList;
// The blocking counters (stats.json).
using PrivacyStats = core::privacy::PrivacyStats;
// What start-up learnt about an unclean previous run.
struct RecoveryNotice {
  std::vector<std::string> disabled;  // feature names switched off at this start
  std::optional<std::string> report;  // the crash report from the log
  std::string risk;                   // the previous run's risk word
  bool safe_mode = false;
};

struct ClosedTab {
  std::string profile;
  std::string url;
  bool incognito = false;  // always false: private tabs are never recorded
};

struct CachedNews {
  Instant at;
  std::vector<NewsItem> items;
};

struct CachedLinkCard {
  core::json::Value card;  // the card message, or null when the link has none
  Instant fetched_at;
};

// The link the pointer rests on in a page, anchored in the shell's CSS pixels.
struct LinkHover {
  std::string url;
  std::uint64_t view = 0;
  platform::LogicalRect anchor;
};

// The time-limit tracker: today's usage with its accounting times.
struct UsageTracker {
  limits::Usage usage;
  Instant started_at;
  Instant accounted_at;
  std::map<std::string, limits::LimitStatus, std::less<>> states;   // by host
  std::map<std::string, std::uint32_t, std::less<>> minutes_left;    // by host, as last shown
  bool dirty = false;  // usage.json must be written
  Instant saved_at;
  std::uint64_t carry_ms = 0;                // the part of a second not yet counted
  std::unordered_set<std::uint64_t> veiled;  // views given the veil and not yet told to lift it
};

// The page context menu waiting for its choice.
struct PendingContextMenu {
  std::vector<menu::ContextMenuEntry> entries;  // what an index from the popup page names
  Instant opened{};
  std::uint64_t request = 0;  // the engine's request, completed exactly once
  std::uint64_t view = 0;
  WindowId window = 0;  // current when it opened
};

// Whether the task manager matches views to the frames of page processes in this run: not
// yet (the first time is marked at risk), done once already, or off for this run.
enum class PageFrames : std::uint8_t { NotYet, Done, Off };

struct TabDrag {
  bool active = false;
  WindowId window = 0;
};

// Start-up work nobody sees in the first second (the popup layer's page, the first worker
// threads) waits until the first page has loaded and the shell is ready, so that it takes
// nothing from them, or until `by` at the latest.
struct LateStart {
  bool pending = false;
  bool page_loaded = false;
  bool shell_ready = false;
  Instant by{};
};

// The first state an internal document was served with (compact JSON) and when it was built.
struct ServedFirstState {
  std::string text;
  Instant at{};
};

struct AppState {
  // The state of a run that starts now: one window (id 0), no parked windows, the services'
  // handles still empty for start-up to fill in.
  AppState(const core::Clock& clock, AppProxy proxy);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;
  // Releases the owned values in the order they are listed, the current window's among them
  // in their place: the parked windows first, the main window before the shell view.
  ~AppState();

  // Not owned: what every handler reads the time from, and the system services (set by the
  // run; tests set the fakes).
  const core::Clock& clock;
  const Services* services = nullptr;
  // The compositor's window effects (set by start-up; tests set the fake's).
  platform::WindowEffects* effects = nullptr;
  // The engine the tabs' environments come from (set by start-up; tests set the fake's). Without
  // one every tab uses `environment`.
  platform::WebEngine* web_engine = nullptr;

  // ---- Owned values, in the order they are released.
  std::vector<BrowserWindow> windows;  // parked; their order carries no meaning
  std::vector<WindowId> focus_order{0};  // normal windows, the most recently focused last
  std::vector<WindowRequest> window_requests;
  // Saved windows not reopened in this run, written back by the session save.
  std::vector<core::tabs::SavedWindow> kept_windows;
  std::unordered_set<WindowId> peek_seen;
  SidePanel side;
  std::unordered_map<std::string, std::uint64_t> preresolve_hosts;  // host -> Unix ms
  core::media::MediaList media;  // what plays in every window's tabs and the side panel
  MiniPlayer mini_player;
  std::vector<SignInWindowRecord> sign_in_windows;
  std::vector<SignInRequest> sign_in_requests;
  BrowserWindow window;  // the current window (its main window is released here)
  AppProxy proxy;
  platform::EnvironmentOptions web_context;
  std::shared_ptr<platform::WebEnvironment> environment;
  // The tabs' environments, one per browser profile and one off the record, by name.
  std::unordered_map<std::string, std::shared_ptr<platform::WebEnvironment>> profile_environments;
  std::shared_ptr<content::ContentShared> content;
  std::shared_ptr<ImageStore> images = std::make_shared<ImageStore>();
  // How a callback that may outlive the state (the scheme's handler) reaches it; released first.
  std::shared_ptr<AppState*> self = std::make_shared<AppState*>(this);
  core::profiles::ProfileStore profiles;
  core::settings::Settings settings;
  core::history::HistoryMap history;  // by profile id, each opened on first use
  std::unordered_map<std::uint64_t, mediasave::RunningSave> media_saves;  // by download id, until the end
  std::unordered_map<std::uint64_t, OwnSave> own_saves;  // records this run's savers made, by download id
  std::unordered_map<std::string, core::bookmarks::Bookmarks> bookmarks;  // by profile id, each read on first use
  std::vector<ClosedTab> closed_tabs;  // newest last, at most 25
  std::unordered_map<WindowId, Instant> ui_pushed_at;
  std::unordered_set<WindowId> stats_windows;
  std::string filter_status{kBuiltInFilterStatus};
  std::vector<std::string> filter_lists;
  std::unordered_set<std::uint64_t> thumbs_loaded;
  std::unordered_map<std::uint64_t, Instant> thumbs_saved_at;
  DownloadList downloads;
  std::unordered_map<std::uint64_t, downloads::ParkedView> parked_download_views;  // by tab id
  std::optional<CachedNews> news;
  tasks::TaskManager tasks;
  std::shared_ptr<watchdog::WatchdogState> watchdog = std::make_shared<watchdog::WatchdogState>();
  std::unordered_map<std::string, platform::LogicalSize> popup_sizes;  // by popup kind
  std::unordered_map<std::string, CachedLinkCard> link_cards;  // by link
  std::optional<LinkHover> link_hover;
  std::unordered_set<std::string> link_fetches;  // links whose card is being fetched
  std::deque<std::string> link_image_order;      // keys of ImageStore::link_images, oldest first
  std::unordered_map<std::string, std::vector<core::extensions::Extension>> extensions;  // by profile id
  std::unordered_set<std::string> extension_synced;
  ExtensionLoadErrors extension_errors;  // by extension folder
  std::optional<std::string> extension_busy;
  std::unordered_map<std::string, std::uint32_t> extension_pending;
  std::optional<RecoveryNotice> recovery;
  std::optional<std::string> updated_from;
  UpdateStatus update;
  std::optional<std::string> restart_program;
  std::string snoozed_update;
  UsageTracker usage;
  std::optional<PendingContextMenu> context_menu;
  // The (browser id, profile path) pairs each internal page's last import scan offered: the
  // only imports that page may ask for. By view id.
  std::unordered_map<std::uint64_t, std::vector<std::pair<std::string, std::string>>> import_offers;
  // The new-tab page's state for a page of the profile as it is now, as compact JSON, built by
  // the command layer (start-up sets it): a page made ahead of its tab is told it when a tab
  // takes it over.
  std::function<std::optional<std::string>(AppState&, std::string_view profile)> newtab_state;
  // The first state each profile's last new-tab document was served with, by profile id: the
  // page's pageReady is answered from the same build.
  std::unordered_map<std::string, ServedFirstState> served_newtab_states;
  // Long lists going to internal pages a piece per pass of the loop, by view id: each call
  // sends the next piece and says whether more is left.
  std::unordered_map<std::uint64_t, std::function<bool(AppState&)>> page_feeds;

  // ---- Plain values.
  // The data directory every state file of the run lies in (start-up copies the services';
  // tests name a folder of their own).
  std::filesystem::path data_dir;
  WindowId next_window_id = 1;
  std::optional<WindowId> last_focused;  // of any kind, as the focus events report it
  Instant started_at;
  Instant saved_at;
  Instant history_flushed_at;
  Instant downloads_polled_at;
  Instant downloads_saved_at;
  Instant downloads_listed_at;
  Instant progress_pushed_at;
  bool downloads_dirty = false;    // downloads.json is due
  bool downloads_changed = false;  // the downloads pages are due
  Instant update_not_before;
  std::uint32_t update_failures = 0;
  std::string_view risk;
  std::optional<Instant> risk_until;
  std::optional<Instant> measured_at;
  std::optional<Instant> sampled_at;
  std::optional<Instant> new_window_link_at;
  TabDrag tab_drag;
  std::uint64_t crash_restore = 0;
  bool pinned_only_start = false;  // start-up restored the pinned tabs alone
  PageFrames page_frames = PageFrames::NotYet;
  // Until start-up ends tabs are made active without a view: only the one still active then
  // gets its view, so a tab that an argument's tab replaced costs nothing.
  bool start_views_held = false;
  LateStart late_start;
  std::uint64_t filter_rules = 0;
  PrivacyStats stats;

  // ---- Flags.
  bool close_requested = false;
  bool session_dirty = false;
  bool settings_dirty = false;
  bool quit = false;
  bool filters_updating = false;
  bool windows11 = false;
  bool restart = false;
  bool quitting = false;
  bool system_quit = false;  // the system asked the program to end: no question before the quit
  bool news_loading = false;
  bool icons_loading = false;
  bool measuring = false;
  bool safe_mode = false;
  bool dev_tools = false;  // the devTools setting as this run's web views are created with it
  bool unclean_reset = false;
  bool update_running = false;
  bool update_done = false;
};

// The earliest wake-up time of the current window and every parked one.
Instant earliest_wake(const AppState& app);

}  // namespace talvo_browser::win::app
