#pragma once
// What reaches the UI thread from outside it: worker threads and web-view callbacks pack what
// they learned into an AppEvent and post it through the loop's proxy. Every payload is owned
// (texts, byte buffers, lists); nothing points into the application state, so an event moves
// from its poster to the handler and is never copied.

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/bookmarks/bookmarks.h"
#include "core/extensions/install.h"
#include "core/history/operations.h"
#include "platform/event_loop.h"
#include "win/state/records.h"

namespace talvo_browser::adblock {
class Engine;
}

namespace talvo_browser::win::app {

// The answer of the UI thread to a ping: set once, awaited by the thread that asked.
class PingReply {
 public:
  void answer() {
    std::lock_guard lock(mutex_);
    answered_ = true;
    cv_.notify_all();
  }
  // True when the UI thread answered within the time.
  bool wait(std::int64_t timeout_ms);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool answered_ = false;
};

// The payload of each kind of event. (Kept apart from AppEvent so that they are complete
// types, default member values included, before the variant over them is formed.)
struct AppEventKinds {
  // ---- Messages of the program's own pages (JSON text tagged by "cmd").
  struct ShellIpc {
    std::string message;
    std::uint32_t window = 0;
  };
  struct PopupIpc {
    std::string message;
    std::uint32_t window = 0;
  };
  struct SideIpc {
    std::string message;
  };
  struct MiniIpc {
    std::string message;
  };
  // ---- Events of content web views; `view` is the tab's id.
  struct ContentIpc {
    std::string source;  // address of the page that sent it
    std::string message;
    std::uint64_t view = 0;
  };
  struct NavStarting {
    std::string url;
    std::uint64_t view = 0;
    bool show_url = false;  // the tab takes the address at once
  };
  struct HttpsUpgrade {
    std::string url;
    std::uint64_t view = 0;
  };
  struct HttpsBlocked {
    std::string url;  // the http address first asked for
    std::uint64_t view = 0;
  };
  struct NavCompleted {
    std::uint64_t view = 0;
    std::uint32_t error_status = 0;
    bool success = false;
  };
  struct SourceChanged {
    std::string url;
    std::uint64_t view = 0;
  };
  struct TitleChanged {
    std::string title;
    std::uint64_t view = 0;
  };
  struct HistoryChanged {
    std::uint64_t view = 0;
    bool can_back = false;
    bool can_forward = false;
  };
  struct Favicon {
    std::vector<std::uint8_t> bytes;  // PNG; empty when the page has no icon
    std::uint64_t view = 0;
  };
  struct Thumbnail {
    std::vector<std::uint8_t> bytes;
    std::uint64_t view = 0;
  };
  struct LinkCard {
    std::string url;
    std::uint64_t view = 0;
    std::optional<LinkPreview> card;  // none when the fetch failed
  };
  struct Audio {
    std::uint64_t view = 0;
    bool playing = false;
  };
  struct ContentRules {
    std::optional<std::string> first;
    std::optional<std::string> second;
  };
  struct FindResult {
    std::uint64_t view = 0;
    std::uint32_t count = 0;
  };
  struct Security {
    std::string json;  // the parameters of the engine's visible-security-state event
    std::uint64_t view = 0;
  };
  struct CertError {
    std::string url;
    std::uint64_t view = 0;
    std::uint32_t status = 0;
  };
  struct Fullscreen {
    std::uint64_t view = 0;
    bool fullscreen = false;
  };
  struct Zoom {
    std::uint64_t view = 0;
    double zoom = 1.0;
  };
  struct OpenInNewTab {
    std::string url;
    std::uint64_t view = 0;  // the view the request came from
    bool from_web = false;   // a web page asked, whatever the tab shows (a sign-in window's page)
  };
  // ---- Results of worker threads and the web engine.
  struct News {
    std::vector<NewsItem> items;
  };
  struct IconsFetched {};
  struct ExtListed {
    std::string profile;
    std::vector<ExtensionInfo> extensions;
  };
  struct ExtAdded {
    std::expected<std::string, std::string> outcome;  // the runtime's extension id, or the error
    std::string profile;
    std::string folder;
  };
  struct ExtPackage {
    std::expected<std::string, std::string> outcome;  // the store package's bytes, or the error
    std::string profile;
    std::string id;  // the store's id of the extension
  };
  // An extension package unpacked on a worker, for the UI thread to put in place.
  struct ExtStaged {
    std::string profile;
    Result<core::extensions::Staged> staged;
    ExtensionOrigin origin = ExtensionOrigin::File;
  };
  struct Update {
    UpdateStatus status;
    std::optional<std::string> restart_program;  // only with phase ready
  };
  // ---- Downloads.
  struct DownloadStarted {
    std::string url;
    std::string path;
    std::uint64_t view = 0;
    std::uint64_t download = 0;
    std::int64_t total = 0;
  };
  struct DownloadProgress {
    std::uint64_t download = 0;
    std::int64_t received = 0;
    std::int64_t total = 0;
  };
  struct DownloadAsk {
    std::string path;  // the suggested result path
    std::uint64_t download = 0;
  };
  struct DownloadState {
    std::string state;  // "progress", "paused", "cancelled", "failed" or "done"
    std::string path;
    std::uint64_t download = 0;
    std::uint32_t reason = 0;  // the engine's interrupt reason
  };
  // ---- Windows and pages asking for more.
  struct NewWindow {
    std::string url;
    std::uint64_t view = 0;
    bool user = false;  // from a user gesture
    bool from_web = true;  // the page that asked is not one of the program's (as committed then)
  };
  struct SignInWindow {
    std::uint64_t view = 0;
    std::uint64_t request = 0;  // number of the held request
    bool has_size = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  struct SignInClosed {
    std::uint64_t request = 0;
  };
  struct CloseRequested {
    std::uint64_t view = 0;
  };
  struct Crashed {
    std::uint64_t view = 0;
  };
  struct ContentFocused {
    std::uint64_t view = 0;
  };
  // From a page: the view and no window; from the shell: the window and no view.
  struct Shortcut {
    std::optional<std::uint64_t> view;
    std::optional<std::uint32_t> window;
    std::uint8_t action = 0;  // the shortcut action's code
    std::uint8_t argument = 0;
  };
  struct ExternalOpen {
    std::vector<std::string> args;  // the command line of a second start
  };
  struct MenuCommand {
    std::string name;
  };
  struct Memory {
    std::vector<ProcessInfo> rows;
  };
  struct Unresponsive {
    std::uint64_t view = 0;
  };
  // The page context menu asked for, as the engine reported it and after the page was probed
  // for a picture under the pointer.
  struct ContextMenuRequest {
    std::vector<MenuEntry> items;  // the engine's own menu
    std::unique_ptr<ContextTarget> target;
    std::uint64_t view = 0;
    std::uint64_t request = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
  };
  struct ContextMenu : ContextMenuRequest {};
  struct ContextMenuProbed : ContextMenuRequest {};
  struct ImageSaved {
    std::string url;
    std::string path;
    std::uint64_t view = 0;
    std::uint64_t size = 0;
    bool ok = false;
  };
  struct MediaSaving {
    std::string text;
    std::uint64_t download = 0;
    std::uint64_t received = 0;
    std::uint64_t total = 0;
    std::uint8_t state = 0;  // 2 while in progress; any other code ends the save
  };
  struct Responsive {
    std::uint64_t view = 0;
  };
  struct WatchdogActed {
    std::uint32_t pid = 0;  // the page process the watchdog stopped
  };
  struct FilterEngine {
    std::vector<std::string> lists;
    std::string status;
    std::shared_ptr<const adblock::Engine> engine;
    std::uint64_t rules = 0;
    bool fresh = false;  // the lists were downloaded in this update
  };
  struct FilterStatus {
    std::string status;
  };
  struct ImportFinished {
    std::optional<std::uint64_t> reply_to;  // the view of the page that asked
    std::string profile;
    std::string label;
    std::vector<std::string> errors;
    std::optional<std::vector<core::bookmarks::Bookmark>> bookmarks;  // the imported roots
    std::optional<std::vector<core::history::ImportedVisit>> history;
  };
  // ---- The program's own two, after the others.
  // Does nothing but answer: tells a waiting thread that the UI thread handles events.
  struct Ping {
    std::shared_ptr<PingReply> reply;
  };
  // The system asked the program to end (a termination signal, a log-out).
  struct Quit {};
  // The user dropped addresses onto one of the program's own pages (the drop's uri-list): a
  // page in a tab (its view) or a chrome view (the shell's or popup layer's window).
  struct AddressDropped {
    std::string text;
    std::optional<std::uint64_t> view;
    std::optional<std::uint32_t> window;
  };
};

struct AppEvent : AppEventKinds {
  using Kind =
      std::variant<ShellIpc, PopupIpc, SideIpc, MiniIpc, ContentIpc, NavStarting, HttpsUpgrade, HttpsBlocked,
                   NavCompleted, SourceChanged, TitleChanged, HistoryChanged, Favicon, Thumbnail, LinkCard, Audio,
                   ContentRules, FindResult, Security, CertError, Fullscreen, Zoom, OpenInNewTab, News, IconsFetched,
                   ExtListed, ExtAdded, ExtPackage, Update, DownloadStarted, DownloadProgress, DownloadAsk,
                   DownloadState, NewWindow, SignInWindow, SignInClosed, CloseRequested, Crashed, ContentFocused,
                   Shortcut, ExternalOpen, MenuCommand, Memory, Unresponsive, ContextMenu, ContextMenuProbed,
                   ImageSaved, MediaSaving, Responsive, WatchdogActed, FilterEngine, FilterStatus, ImportFinished,
                   Ping, Quit, ExtStaged, AddressDropped>;

  template <class V>
    requires std::is_constructible_v<Kind, V&&>
  AppEvent(V&& v) : kind(std::forward<V>(v)) {}  // NOLINT: a payload converts to its event

  Kind kind;

  // The variants the pages and workers post; the program's own two come after them, then the
  // program's own worker results and drops onto its pages.
  static constexpr std::size_t kVariants = 53;

  // The variant's name, as the variant is called ("ShellIpc" ... "ImportFinished", then
  // "Ping" and "Quit").
  std::string_view name() const;
  // The web view the event concerns, for the variants that carry one.
  std::optional<std::uint64_t> view_id() const;
};

// The name of the variant at that index; empty past the last.
std::string_view app_event_name(std::size_t index);

using AppProxy = platform::EventProxy<AppEvent>;

// Whether the UI thread answers: a ping queued behind whatever it is doing.
class UiProbe {
 public:
  virtual ~UiProbe() = default;
  // True when the UI thread handled the ping within the time.
  virtual bool ping(std::int64_t timeout_ms) = 0;
};

// Pings through the event loop's proxy.
class LoopProbe final : public UiProbe {
 public:
  explicit LoopProbe(AppProxy proxy) : proxy_(std::move(proxy)) {}
  bool ping(std::int64_t timeout_ms) override;

 private:
  AppProxy proxy_;
};

}  // namespace talvo_browser::win::app
