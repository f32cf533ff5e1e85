#pragma once
// Web views without an engine. A fake view keeps what it was told (address, bounds, scripts
// run, ...) and lets the test play the engine: fire any report or request at its observer,
// answer script evaluations and captures, and see what the observer answered.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_recorder.h"
#include "platform/fake/fake_windows.h"
#include "platform/web_engine.h"

namespace talvo_browser::platform::fake {

class FakeWebEngine;
class FakeEnvironment;

// What became of a new-window request fired at a view.
struct NewWindowOutcome {
  bool deferred = false;
  std::vector<DocumentScript> first_scripts;
  bool adopted = false;  // shown in a view
  bool dropped = false;  // refused after a deferral
  bool opened_default = false;  // handed back to the engine's own window
};

struct PermissionOutcome {
  bool deferred = false;
  std::optional<bool> allowed;  // set when answered, at once or later
};

struct ContextMenuOutcome {
  bool handled = false;
  bool deferred = false;
  bool completed = false;
  int completions = 0;  // calls of complete(), a later one changing nothing
  std::optional<int> command;
};

class FakeDownload;

struct DownloadOutcome {
  bool cancelled = false;
  bool accepted = false;  // accepted by the observer (else: cancelled, or left to the engine)
  bool deferred = false;  // kept open past the call
  std::string path;
  FakeDownload* download = nullptr;  // while the observer holds the handle
};

class FakeDownload final : public Download {
 public:
  FakeDownload(FakeRecorder& recorder, std::string path, std::shared_ptr<DownloadObserver> observer,
               std::shared_ptr<DownloadOutcome> outcome);
  ~FakeDownload() override;
  void pause() override;
  void resume() override;
  void cancel() override;
  DownloadState state() const override { return state_; }
  DownloadInterruptReason interrupt_reason() const override { return reason_; }
  std::int64_t received_bytes() const override { return received_; }
  std::int64_t total_bytes() const override { return total_; }
  std::string path() const override { return path_; }
  std::optional<std::int64_t> try_received_bytes() const override {
    if (unreadable) return std::nullopt;
    return received_;
  }

  // ---- For tests: play the engine.
  // The byte count cannot be read while set.
  bool unreadable = false;
  void fire_progress(std::int64_t received, std::int64_t total);
  void fire_state(DownloadState state, DownloadInterruptReason reason);

 private:
  FakeRecorder& recorder_;
  std::string path_;
  std::shared_ptr<DownloadObserver> observer_;
  std::shared_ptr<DownloadOutcome> outcome_;
  DownloadState state_ = DownloadState::InProgress;
  DownloadInterruptReason reason_ = DownloadInterruptReason::None;
  std::int64_t received_ = 0;
  std::int64_t total_ = -1;
};

class FakeWebView final : public WebView {
 public:
  FakeWebView(FakeEnvironment& environment, std::uint64_t number, WindowId host, WebViewOptions options);
  ~FakeWebView() override;

  WindowId host_window() const override { return host_; }
  Result<void> reparent(Window& window) override;
  void set_bounds(LogicalRect bounds) override;
  LogicalRect bounds() const override { return bounds_; }
  void set_visible(bool visible) override;
  bool visible() const override { return visible_; }
  void focus() override;
  void bring_to_front() override;
  void send_to_back() override;
  void set_background(Colour colour) override;
  Result<void> navigate(std::string_view url) override;
  void go_back() override;
  void go_forward() override;
  void reload() override;
  void reload_bypassing_cache() override;
  void stop() override;
  std::string url() const override { return url_; }
  std::string committed_url() const override { return committed_; }
  std::string title() const override { return title_; }
  bool can_go_back() const override { return can_go_back_; }
  bool can_go_forward() const override { return can_go_forward_; }
  void execute_script(std::string_view source) override;
  void evaluate_script(std::string_view source, ScriptCallback done) override;
  // Queued with the others; recorded as "evaluate isolated {source}".
  void evaluate_isolated_script(std::string_view source, ScriptCallback done) override;
  DocumentScriptId add_document_script(DocumentScript script) override;
  void remove_document_script(DocumentScriptId id) override;
  void set_zoom(double factor) override;
  double zoom() const override { return zoom_; }
  void set_muted(bool muted) override;
  bool muted() const override { return muted_; }
  bool audible() const override { return audible_; }
  void capture_preview(CaptureCallback done) override;
  void find(std::string_view text, FindOptions options) override;
  void stop_finding() override;
  void open_dev_tools() override;
  void print() override;
  Result<void> set_lifecycle(Lifecycle state) override;
  Lifecycle lifecycle() const override { return lifecycle_; }
  std::optional<std::int64_t> renderer_pid() const override { return renderer_pid_; }

  // ---- For tests.
  std::uint64_t number() const { return number_; }  // "view <number> ..." in the call log
  FakeEnvironment& environment() const { return environment_; }
  const WebViewOptions& options() const { return options_; }  // `adopt` moved out
  Colour background() const { return background_; }
  // Every script run in the page, evaluations included, in order.
  const std::vector<std::string>& scripts_run() const { return scripts_run_; }
  // The document scripts now in force, in the order they run.
  std::vector<DocumentScript> document_scripts() const;
  int focus_count() const { return focus_count_; }
  int reloads() const { return reloads_; }
  // Whether the page came from a new-window request.
  bool adopted() const { return adopted_; }

  WebViewObserver& observer();
  // Reports that move the view's own state along with them. A navigation the program starts
  // (navigate, the first address) commits its document at once; the address changing alone
  // (the same document, or a navigation under way) commits nothing.
  void fire_source_changed(std::string url);
  // The engine committed the document at `url` and loaded it: the address changes, then the
  // navigation completes.
  void fire_committed(std::string url);
  // The navigation to `url` failed and the engine shows its error page there: a document of
  // no origin.
  void fire_failed(std::string url, WebErrorStatus status);
  void fire_title_changed(std::string title);
  void fire_history_changed(bool can_go_back, bool can_go_forward);
  void fire_audible_changed(bool audible);
  // Requests; each returns what the observer did.
  // The document the engine names as the asker is the committed one.
  bool fire_navigation_starting(std::string url, NavigationKind kind = NavigationKind::Typed, bool main_frame = true);
  std::shared_ptr<NewWindowOutcome> fire_new_window(std::string url, bool user_initiated = true,
                                                    std::optional<LogicalSize> size = std::nullopt);
  std::shared_ptr<PermissionOutcome> fire_permission(std::string origin, PermissionKind kind);
  std::shared_ptr<DownloadOutcome> fire_download(std::string url, std::string suggested_path,
                                                 std::int64_t total_bytes = -1, std::string suggested_name = {});
  std::shared_ptr<ContextMenuOutcome> fire_context_menu(ContextTarget target,
                                                        std::vector<ContextMenuItem> items = {});
  void fire_message(std::string text, std::string source, std::string origin);
  // A drop that the engine reports only from the program's own documents.
  void fire_address_dropped(std::string text);
  // A request of the page: the environment's interceptor, then the view's own filter when
  // the first let it through. The page's address is the first party.
  InterceptedRequest fire_request(std::string url, ResourceType type, std::string method = "GET");

  std::size_t pending_evaluations() const { return evaluations_.size(); }
  // Answers the oldest evaluation; false when none is waiting.
  bool finish_evaluation(Result<std::string> result);
  std::size_t pending_captures() const { return captures_.size(); }
  bool finish_capture(Result<std::vector<std::uint8_t>> result);

  void set_renderer_pid(std::optional<std::int64_t> pid) { renderer_pid_ = pid; }
  void detach_from_window();

 private:
  void record(const std::string& what) const;
  // Runs (or fails) the evaluation in order with the others.
  void queue_evaluation(std::string_view source, const std::string& what, ScriptCallback done);

  FakeEnvironment& environment_;
  std::uint64_t number_;
  WindowId host_;
  WebViewOptions options_;
  std::shared_ptr<WebViewObserver> observer_;
  LogicalRect bounds_;
  bool visible_;
  Colour background_;
  std::string url_;
  std::string committed_;
  std::string title_;
  bool can_go_back_ = false;
  bool can_go_forward_ = false;
  double zoom_ = 1.0;
  bool muted_ = false;
  bool audible_ = false;
  int reloads_ = 0;
  Lifecycle lifecycle_ = Lifecycle::Active;
  std::optional<std::int64_t> renderer_pid_;
  std::vector<std::string> scripts_run_;
  std::map<DocumentScriptId, DocumentScript> document_scripts_;
  DocumentScriptId next_script_id_ = 1;
  std::deque<ScriptCallback> evaluations_;
  std::deque<CaptureCallback> captures_;
  int focus_count_ = 0;
  bool adopted_ = false;
};

// An in-memory extension runtime: every answer waits until `settle` runs it, and each call
// can be made to fail.
class FakeExtensions final : public BrowserExtensions {
 public:
  void list(std::function<void(Result<std::vector<BrowserExtension>>)> done) override;
  Result<void> add(const std::filesystem::path& folder,
                   std::function<void(Result<std::optional<std::string>>)> done) override;
  void remove(std::string_view id, std::function<void(Result<void>)> done) override;

  // ---- For tests.
  // Runs the waiting answers in order, also those they cause; returns how many ran.
  std::size_t settle();
  std::size_t waiting() const { return answers_.size(); }
  // What the runtime holds, in its order (tests may plant entries).
  std::vector<BrowserExtension> loaded;
  std::vector<std::filesystem::path> added;  // folders asked for, in order
  std::vector<std::string> removed;          // ids removed, in order
  std::size_t list_calls = 0;
  bool fail_list = false;
  bool refuse_add = false;       // the add call itself fails
  bool fail_add = false;         // the add answers with an error
  bool add_gives_nothing = false;  // the add succeeds without an extension
  // The id the next added folder gets; empty: one made from the count of adds.
  std::string next_id;

 private:
  std::deque<std::function<void()>> answers_;
};

class FakeEnvironment final : public WebEnvironment {
 public:
  FakeEnvironment(FakeWebEngine& engine, EnvironmentOptions options);

  const EnvironmentOptions& options() const override { return options_; }
  Result<std::unique_ptr<WebView>> create_view(Window& window, WebViewOptions options) override;
  void set_request_interceptor(RequestInterceptor interceptor) override;
  void set_cookie_rule(CookieRule rule) override;
  void delete_cookies(std::string_view host) override;
  Result<void> clear_browsing_data() override;
  BrowserExtensions* extensions() override { return extensions_.get(); }

  // ---- For tests.
  // Gives the environment an extension runtime (it has none at first, as an engine without
  // extensions).
  FakeExtensions& enable_extensions();
  FakeExtensions* fake_extensions() const { return extensions_.get(); }
  // Runs the interceptor over a request as the engine would; returns the request with its
  // verdict (untouched when no interceptor is set).
  InterceptedRequest intercept(std::string url, ResourceType type,
                               std::string first_party_url = {});
  bool has_interceptor() const { return static_cast<bool>(interceptor_); }
  // Asks the cookie rule as the engine would; true (let through) when there is none.
  bool check_cookie(std::string first_party_url, std::string origin, bool third_party) const;
  bool has_cookie_rule() const { return static_cast<bool>(cookie_rule_); }
  // The hosts whose cookies were deleted, in order.
  const std::vector<std::string>& deleted_cookies() const { return deleted_cookies_; }
  // How often the whole environment was cleared; while `fail_clear` is set the call fails.
  std::size_t clears() const { return clears_; }
  bool fail_clear = false;
  FakeWebEngine& engine() const { return engine_; }

 private:
  friend class FakeWebView;
  InterceptedRequest run_request(const std::string& url, ResourceType type, const std::string& first_party,
                                 const std::string& method, const RequestInterceptor& view_filter);

  FakeWebEngine& engine_;
  EnvironmentOptions options_;
  RequestInterceptor interceptor_;
  CookieRule cookie_rule_;
  std::vector<std::string> deleted_cookies_;
  std::size_t clears_ = 0;
  std::unique_ptr<FakeExtensions> extensions_;
};

class FakeWebEngine final : public WebEngine {
 public:
  explicit FakeWebEngine(FakeRecorder& recorder);

  Result<RuntimeInfo> runtime() const override;
  Result<void> set_browser_arguments(std::vector<std::string> arguments) override;
  void set_scheme_handler(SchemeHandler handler) override;
  Result<std::shared_ptr<WebEnvironment>> environment(const EnvironmentOptions& options) override;

  // ---- For tests.
  const std::vector<std::string>& browser_arguments() const { return arguments_; }
  // Asks the scheme handler for an address of the scheme, as a page load would.
  std::optional<SchemeResponse> serve(const std::string& url, const std::string& environment = "talvo-ui",
                                      const std::string& initiator = "") const;
  FakeEnvironment* find_environment(const std::string& name, bool off_the_record = false) const;
  // Live views, oldest first.
  std::vector<FakeWebView*> views() const;
  FakeWebView* view(std::uint64_t number) const;
  void detach_views_of(WindowId window);

 private:
  friend class FakeWebView;
  friend class FakeEnvironment;
  FakeRecorder& recorder_;
  std::vector<std::string> arguments_;
  SchemeHandler scheme_handler_;
  std::vector<std::shared_ptr<FakeEnvironment>> environments_;
  std::map<std::uint64_t, FakeWebView*> views_;
  std::uint64_t next_view_ = 1;
};

}  // namespace talvo_browser::platform::fake
