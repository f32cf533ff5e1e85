#pragma once
// What a web view reports, and the requests it hands to its observer for an answer.
//
// Every observer method runs on the UI thread. Those that carry a request (navigation, new
// window, permission, download, context menu) must answer during the call, or defer where the
// request offers it; the others only report. Observers are expected to post events to the loop
// rather than act on the application state: a report may arrive while a nested modal loop of
// the loop handler runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/geometry.h"

namespace talvo_browser::platform {

// A script run at the creation of every document, before the page's own scripts.
struct DocumentScript {
  std::string source;
  bool all_frames = false;  // false: the main frame only
  // In the program's own script world: it shares the page's document, and the page's scripts
  // can neither read nor change its variables.
  bool isolated = false;
};

// The engine's web error statuses, numbered as the core stores and compares them.
enum class WebErrorStatus : std::uint32_t {
  Unknown = 0,
  CertificateCommonNameIsIncorrect = 1,
  CertificateExpired = 2,
  ClientCertificateContainsErrors = 3,
  CertificateRevoked = 4,
  CertificateIsInvalid = 5,
  ServerUnreachable = 6,
  Timeout = 7,
  ErrorHttpInvalidServerResponse = 8,
  ConnectionAborted = 9,
  ConnectionReset = 10,
  Disconnected = 11,
  CannotConnect = 12,
  HostNameNotResolved = 13,
  OperationCanceled = 14,
  RedirectFailed = 15,
  UnexpectedError = 16,
  ValidAuthenticationCredentialsRequired = 17,
  ValidProxyAuthenticationCredentialsRequired = 18,
};

enum class NavigationKind { Link, Typed, FormSubmitted, BackForward, Reload, Redirect, Other };

// A navigation about to start, of the page or of a frame in it; cancel() keeps the page (or
// the frame) where it is.
struct NavigationStarting {
  std::string url;
  NavigationKind kind = NavigationKind::Other;
  bool main_frame = true;  // false: a frame, object or embed inside the page
  // The address of the document the engine has committed in the view at the time of asking
  // (see WebView::committed_url): the page that asks, or the one a navigation of the browser
  // leaves.
  std::string document;
  void cancel() { cancelled = true; }
  bool cancelled = false;
};

struct NavigationCompleted {
  // The view's address once the navigation is over: the new document's when it committed
  // one (the failed address under the engine's error page), the old one when it did not.
  std::string url;
  bool success = false;
  WebErrorStatus error_status = WebErrorStatus::Unknown;
  int engine_error_code = 0;  // the engine's own code, for the log
};

struct FindResult {
  int matches = 0;
  int active_match = 0;  // 1-based; 0 when there is none
};

enum class ProcessFailureKind { RenderProcessExited, RenderProcessUnresponsive };
enum class ProcessExit { Normal, Abnormal, Crashed, Killed };

struct ProcessFailed {
  ProcessFailureKind kind = ProcessFailureKind::RenderProcessExited;
  ProcessExit exit = ProcessExit::Abnormal;
  int exit_code = 0;
};

struct CertificateError {
  std::string url;
  WebErrorStatus status = WebErrorStatus::CertificateIsInvalid;
  std::string description;
  bool overridable = false;
};

// A message the page posted with window.ipc.postMessage. Only the main frame can post; the
// origin is the one the main frame had when it posted (a message that races a navigation to
// another origin is dropped before it gets here).
struct PageMessage {
  std::string text;
  std::string source;  // the sending document's address
  std::string origin;  // scheme://host[:port]
};

// What the page wrote to its console, or the engine wrote there about the page (a file that
// failed to load, a refused script).
enum class ConsoleLevel { Info, Warning, Error };
struct ConsoleMessage {
  ConsoleLevel level = ConsoleLevel::Info;
  std::string text;
  std::string source;  // the script's address, empty when none
  int line = 0;
};

// ---- Deferrable requests. A pending object answers later; dropping it unanswered refuses.
//
// A request lives for the observer call only: its hooks reach into the backend's frame of
// that call. Requests cannot be copied, and a hook called after the call has returned (from a
// request the observer moved away) does nothing, so the pending object is the only thing an
// observer can keep.

// A backend's hook inside a request. arm() sets it for one observer call and returns the
// scope of that call; once the scope ends the hook answers with an empty result.
template <class Signature>
class RequestHook;

template <class R, class... Args>
class RequestHook<R(Args...)> {
 public:
  class [[nodiscard]] Scope {
   public:
    explicit Scope(std::shared_ptr<bool> open) : open_(std::move(open)) {}
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() { *open_ = false; }

   private:
    std::shared_ptr<bool> open_;
  };

  RequestHook() = default;
  RequestHook(const RequestHook&) = delete;
  RequestHook& operator=(const RequestHook&) = delete;
  RequestHook(RequestHook&&) noexcept = default;
  RequestHook& operator=(RequestHook&&) noexcept = default;

  Scope arm(std::function<R(Args...)> hook) {
    hook_ = std::move(hook);
    open_ = std::make_shared<bool>(true);
    return Scope(open_);
  }
  bool armed() const { return hook_ && open_ && *open_; }
  R operator()(Args... args) const {
    if (!armed()) return R();
    return hook_(std::forward<Args>(args)...);
  }

 private:
  std::function<R(Args...)> hook_;
  std::shared_ptr<bool> open_;
};

// The page of a new-window request, kept by the platform until it is shown in a view
// (WebViewOptions::adopt) or dropped (the new window is refused and closes).
class PendingNewWindow {
 public:
  virtual ~PendingNewWindow() = default;
  virtual const std::string& url() const = 0;
  // Lets the engine show the page its own way, in a plain window of its own that the page can
  // close. Dropping the request without this (or a view adopting it) refuses the window.
  virtual void open_default() = 0;
};

enum class WindowDisposition { NewWindow, NewTab, NewBackgroundTab, Popup };

struct NewWindowRequested {
  std::string url;
  std::string document;  // the committed document that asks, as in NavigationStarting
  bool user_initiated = false;
  WindowDisposition disposition = WindowDisposition::NewWindow;
  std::optional<LogicalSize> requested_size;

  // Keeps the request open; see PendingNewWindow. `first_scripts` run at document creation in
  // the new page until it is shown in a view (which then brings its own scripts).
  std::unique_ptr<PendingNewWindow> defer(std::vector<DocumentScript> first_scripts = {}) {
    return defer_(std::move(first_scripts));
  }

  // Set by the backend.
  RequestHook<std::unique_ptr<PendingNewWindow>(std::vector<DocumentScript>)> defer_;
};

enum class PermissionKind {
  Notifications,
  Geolocation,
  Microphone,
  Camera,
  MicrophoneAndCamera,
  ScreenCapture,
  PointerLock,
  Other,
};

class PendingPermission {
 public:
  virtual ~PendingPermission() = default;
  virtual void answer(bool allow) = 0;
};

// Refused unless allowed during the call or answered through defer().
struct PermissionRequested {
  std::string origin;
  PermissionKind kind = PermissionKind::Other;
  void allow() { decision = true; }
  void deny() { decision = false; }
  std::unique_ptr<PendingPermission> defer() { return defer_(); }

  std::optional<bool> decision;
  RequestHook<std::unique_ptr<PendingPermission>()> defer_;  // set by the backend
};

// ---- Downloads: the handle of a running one, then the request that starts one.

enum class DownloadState { InProgress, Interrupted, Completed };

// Interrupt reasons, numbered as the core reads them; paused and cancelled downloads are
// interrupted with UserPaused and UserCanceled.
enum class DownloadInterruptReason : std::uint32_t {
  None = 0,
  FileFailed = 1,
  FileAccessDenied = 2,
  FileNoSpace = 3,
  FileNameTooLong = 4,
  FileTooLarge = 5,
  FileMalicious = 6,
  FileTransientError = 7,
  FileBlockedByPolicy = 8,
  FileSecurityCheckFailed = 9,
  FileTooShort = 10,
  FileHashMismatch = 11,
  NetworkFailed = 12,
  NetworkTimeout = 13,
  NetworkDisconnected = 14,
  NetworkServerDown = 15,
  NetworkInvalidRequest = 16,
  ServerFailed = 17,
  ServerNoRange = 18,
  ServerBadContent = 19,
  ServerUnauthorized = 20,
  ServerCertificateProblem = 21,
  ServerForbidden = 22,
  ServerUnexpectedResponse = 23,
  ServerContentLengthMismatch = 24,
  ServerCrossOriginRedirect = 25,
  UserCanceled = 26,
  UserShutdown = 27,
  UserPaused = 28,
  DownloadProcessCrashed = 29,
};

class DownloadObserver {
 public:
  virtual ~DownloadObserver() = default;
  virtual void on_progress(std::int64_t /*received*/, std::int64_t /*total*/) {}
  virtual void on_state_changed(DownloadState /*state*/, DownloadInterruptReason /*reason*/,
                                const std::string& /*path*/) {}
};

// Dropping the handle stops the reports; the download itself goes on.
class Download {
 public:
  virtual ~Download() = default;
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual void cancel() = 0;
  virtual DownloadState state() const = 0;
  virtual DownloadInterruptReason interrupt_reason() const = 0;
  virtual std::int64_t received_bytes() const = 0;
  virtual std::int64_t total_bytes() const = 0;
  virtual std::string path() const = 0;
  // The byte count, or none once the engine can no longer tell it (the download's page or
  // profile has gone).
  virtual std::optional<std::int64_t> try_received_bytes() const { return received_bytes(); }
};

// Downloads must be settled during the call: the engine asks once. Neither accept() nor
// cancel() lets the file go to the suggested path unobserved.
struct DownloadStarting {
  std::string url;
  std::string document;  // the committed document of the view, as in NavigationStarting
  std::string suggested_path;
  // The file name the server or the page asked for, as it came: nothing made safe or unique
  // ("../x", ".bashrc", "."); empty when they asked for none.
  std::string suggested_name;
  // The engine already writes to suggested_path (a download that began before the page had a
  // view): the path given to accept() is not taken.
  bool path_fixed = false;
  std::string mime_type;
  std::int64_t total_bytes = -1;  // -1 when unknown

  void cancel() { cancelled = true; }
  // Saves to `path`, reporting to `observer`; the handle pauses, resumes and cancels.
  std::unique_ptr<Download> accept(std::string path, std::shared_ptr<DownloadObserver> observer) {
    return accept_(std::move(path), std::move(observer));
  }

  // Backends that can keep the request open past the call give an accept that stays valid;
  // none from those that cannot (the observer must then settle the download now). Dropping
  // what is returned, unused, refuses the download.
  using LaterAccept = std::function<std::unique_ptr<Download>(std::string, std::shared_ptr<DownloadObserver>)>;
  LaterAccept defer() { return defer_(); }

  bool cancelled = false;
  RequestHook<std::unique_ptr<Download>(std::string, std::shared_ptr<DownloadObserver>)> accept_;  // set by the backend
  RequestHook<LaterAccept()> defer_;  // set by backends that can defer
};

enum class ContextKind { Page, Image, Selection, Audio, Video };

struct ContextTarget {
  ContextKind kind = ContextKind::Page;
  std::string page_url;
  std::string link_url;  // empty when not over a link
  std::string link_text;
  std::string source_url;  // of the picture, audio or video under the pointer
  std::string selection_text;
  bool editable = false;
};

// The engine's own item for the menu; `command` runs it. A submenu holds its items in
// `children`, one level deep.
struct ContextMenuItem {
  int command = 0;
  std::string name;   // a stable name: "back", "copy", "openLinkInNewTab", ...
  std::string label;  // the engine's text for it
  bool enabled = true;
  bool checked = false;
  bool separator = false;
  std::vector<ContextMenuItem> children;
};

class PendingContextMenu {
 public:
  virtual ~PendingContextMenu() = default;
  // Runs the chosen engine item, or closes the menu without one.
  virtual void complete(std::optional<int> command) = 0;
};

// Unless handled (or deferred) during the call, views with default menus show the engine's own.
struct ContextMenuRequested {
  LogicalPoint position;  // in the view
  ContextTarget target;
  std::vector<ContextMenuItem> items;

  void mark_handled() { handled = true; }
  std::unique_ptr<PendingContextMenu> defer() {
    handled = true;
    return defer_();
  }

  bool handled = false;
  RequestHook<std::unique_ptr<PendingContextMenu>()> defer_;  // set by the backend
};

// A key pressed while the page has the keyboard focus, before the page sees it.
struct KeyPress {
  std::uint32_t key = 0;  // the Windows virtual-key number; 0 for a key without one
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool repeat = false;  // held down
};

// ---- The observer of one web view. Every method has an empty default, so a new report is
// added without touching the observers that do not care about it.

class WebViewObserver {
 public:
  virtual ~WebViewObserver() = default;
  virtual void on_navigation_starting(NavigationStarting& /*request*/) {}
  virtual void on_navigation_completed(const NavigationCompleted& /*result*/) {}
  virtual void on_source_changed(const std::string& /*url*/) {}
  virtual void on_title_changed(const std::string& /*title*/) {}
  virtual void on_history_changed(bool /*can_go_back*/, bool /*can_go_forward*/) {}
  // PNG bytes; empty when the page has no icon.
  virtual void on_favicon_changed(std::vector<std::uint8_t> /*png*/) {}
  virtual void on_audible_changed(bool /*audible*/) {}
  virtual void on_muted_changed(bool /*muted*/) {}
  // The page shows (or stops showing) an element in full screen.
  virtual void on_fullscreen_changed(bool /*fullscreen*/) {}
  virtual void on_zoom_changed(double /*zoom*/) {}
  virtual void on_new_window_requested(NewWindowRequested& /*request*/) {}
  virtual void on_permission_requested(PermissionRequested& /*request*/) {}
  // The engine refuses the certificate and shows its error page.
  virtual void on_certificate_error(const CertificateError& /*error*/) {}
  virtual void on_download_starting(DownloadStarting& /*request*/) {}
  virtual void on_process_failed(const ProcessFailed& /*failure*/) {}
  virtual void on_context_menu_requested(ContextMenuRequested& /*request*/) {}
  virtual void on_find_result(const FindResult& /*result*/) {}
  // The page called window.close().
  virtual void on_close_requested() {}
  // The view took the keyboard focus.
  virtual void on_focused() {}
  // True takes the key from the page: its press and its release never reach it.
  virtual bool on_key_pressed(const KeyPress& /*key*/) { return false; }
  virtual void on_message(const PageMessage& /*message*/) {}
  // The user dropped addresses onto a document of the program's own scheme: the drop's
  // uri-list text as dropped. The engine neither opens nor runs them there; what opens, if
  // anything, is the observer's to decide.
  virtual void on_address_dropped(const std::string& /*text*/) {}
  virtual void on_console_message(const ConsoleMessage& /*message*/) {}
};

}  // namespace talvo_browser::platform
