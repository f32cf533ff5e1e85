/*
 * An in-memory web engine that runs no pages: the engine hands out environments, environments
 * create views, and each view registers itself with the engine under a number. Calls such as
 * navigate or create_view are written to the shared recorder, which can also hand back a failure
 * planned by the test. Results that a browser delivers later wait in queues until the test calls
 * finish_evaluation, finish_capture or settle. The fire_ methods play the browser's side by
 * calling the observer, and several return a shared outcome that goes on changing if the observer
 * defers its answer. Views refer back to their environment and environments to the engine, so the
 * owner must outlive what it made.
 */
#include "platform/fake/fake_web.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

namespace talvo_browser::platform::fake {

namespace {

// Turns a failure taken from the recorder into a Result, so callers can return it as it is. They
// record the call first, which keeps a failed call in the record too.
Result<void> planned_failure(FakeRecorder& recorder, const std::string& op) {
  if (auto e = recorder.take_failure(op)) return std::unexpected(*e);
  return {};
}

// A new-window request whose answer was deferred. It ends as adopted by a view, opened by default,
// or dropped, and the shared outcome still tells which after this object is gone.
class FakePendingNewWindow final : public PendingNewWindow {
 public:
  FakePendingNewWindow(FakeEnvironment& environment, std::string url,
                       std::shared_ptr<NewWindowOutcome> outcome)
      : environment_(&environment), url_(std::move(url)), outcome_(std::move(outcome)) {}
  // Letting go of the request without deciding counts as dropping it. This is why the view
  // constructor calls adopt() before it releases the request.
  ~FakePendingNewWindow() override {
    if (!outcome_->adopted && !outcome_->opened_default) outcome_->dropped = true;
  }
  const std::string& url() const override { return url_; }
  void open_default() override {
    // Once a view has adopted the request, asking for the default no longer changes the outcome.
    if (!outcome_->adopted) outcome_->opened_default = true;
  }
  // Lets create_view refuse a request that came from another environment.
  FakeEnvironment* environment() const { return environment_; }
  void adopt() { outcome_->adopted = true; }

 private:
  FakeEnvironment* environment_;
  std::string url_;
  std::shared_ptr<NewWindowOutcome> outcome_;
};

class FakePendingPermission final : public PendingPermission {
 public:
  explicit FakePendingPermission(std::shared_ptr<PermissionOutcome> outcome)
      : outcome_(std::move(outcome)) {}
  // A request let go without an answer ends as refused.
  ~FakePendingPermission() override {
    if (!outcome_->allowed) outcome_->allowed = false;
  }
  void answer(bool allow) override {
    // Writes only while no answer is held, so the first answer stands and a later one is ignored.
    if (!outcome_->allowed) outcome_->allowed = allow;
  }

 private:
  std::shared_ptr<PermissionOutcome> outcome_;
};

class FakePendingContextMenu final : public PendingContextMenu {
 public:
  explicit FakePendingContextMenu(std::shared_ptr<ContextMenuOutcome> outcome)
      : outcome_(std::move(outcome)) {}
  // A menu let go unanswered completes with no command. The call also raises completions, so one
  // that was simply dropped shows a count of 1.
  ~FakePendingContextMenu() override {
    if (!outcome_->completed) complete(std::nullopt);
  }
  void complete(std::optional<int> command) override {
    // Counted before the check for an earlier completion, so a test can detect a second call even
    // though only the first command is kept.
    ++outcome_->completions;
    if (outcome_->completed) return;
    outcome_->completed = true;
    outcome_->command = command;
  }

 private:
  std::shared_ptr<ContextMenuOutcome> outcome_;
};

// Splits a `talvo` address (either form) into the request the scheme handler receives.
std::optional<SchemeRequest> scheme_request_for(const std::string& url) {
  std::string rest;
  std::string host;
  // The character after the origin must end the host part. Without this check, a longer host that
  // merely begins with the same text would be taken for the internal origin.
  if (url.starts_with(kInternalOrigin) &&
      (url.size() == kInternalOrigin.size() || std::string_view("/?#").find(url[kInternalOrigin.size()]) != std::string_view::npos)) {
    host = "localhost";
    rest = url.substr(kInternalOrigin.size());
  } else if (url.starts_with("talvo://")) {
    auto after = url.substr(8);
    auto end = after.find_first_of("/?#");
    host = after.substr(0, end);
    rest = end == std::string::npos ? "" : after.substr(end);
  } else {
    return std::nullopt;
  }
  // The fragment goes first, so a '?' inside it is not mistaken for the start of a query.
  rest = rest.substr(0, rest.find('#'));
  SchemeRequest r;
  auto q = rest.find('?');
  r.path = rest.substr(0, q);
  // An address with a bare host, or with a query right after the host, still gets a path the
  // handler can look up.
  if (r.path.empty()) r.path = "/";
  if (q != std::string::npos) r.query = rest.substr(q + 1);
  r.host = host;
  // Both forms of a localhost address come out under the one internal origin, without the
  // fragment. Other hosts keep the address exactly as it was given.
  r.url = host == "localhost" ? std::string(kInternalOrigin) + rest : url;
  r.method = "GET";
  return r;
}

}  // namespace

// ---- FakeDownload

FakeDownload::FakeDownload(FakeRecorder& recorder, std::string path,
                           std::shared_ptr<DownloadObserver> observer,
                           std::shared_ptr<DownloadOutcome> outcome)
    : recorder_(recorder), path_(std::move(path)), observer_(std::move(observer)), outcome_(std::move(outcome)) {
  // Gives the test a borrowed pointer to the live download. The destructor clears it, so a null
  // pointer means there is none, which fire_download relies on.
  outcome_->download = this;
}

FakeDownload::~FakeDownload() { outcome_->download = nullptr; }

void FakeDownload::pause() {
  recorder_.record(fmt::format("download {} pause", path_));
  // The observer hears of the pause before pause() returns. resume and cancel work the same way,
  // so code calling them must be ready for the callback inside its own call.
  fire_state(DownloadState::Interrupted, DownloadInterruptReason::UserPaused);
}

void FakeDownload::resume() {
  recorder_.record(fmt::format("download {} resume", path_));
  fire_state(DownloadState::InProgress, DownloadInterruptReason::None);
}

void FakeDownload::cancel() {
  recorder_.record(fmt::format("download {} cancel", path_));
  // Cancelling is reported as an interruption with its own reason. The object itself lives on
  // until its owner releases it.
  fire_state(DownloadState::Interrupted, DownloadInterruptReason::UserCanceled);
}

void FakeDownload::fire_progress(std::int64_t received, std::int64_t total) {
  received_ = received;
  total_ = total;
  if (observer_) observer_->on_progress(received, total);
}

void FakeDownload::fire_state(DownloadState state, DownloadInterruptReason reason) {
  // The fields are set before the observer runs, so an observer that looks at the download sees
  // the new state.
  state_ = state;
  reason_ = reason;
  if (observer_) observer_->on_state_changed(state, reason, path_);
}

// ---- FakeWebView

FakeWebView::FakeWebView(FakeEnvironment& environment, std::uint64_t number, WindowId host,
                         WebViewOptions options)
    : environment_(environment),
      number_(number),
      host_(host),
      options_(std::move(options)),
      observer_(options_.observer),
      bounds_(options_.bounds),
      visible_(options_.visible),
      background_(options_.background) {
  // A default observer takes the place of a missing one, so the fire_ methods can call it without
  // checking for null.
  if (!observer_) observer_ = std::make_shared<WebViewObserver>();
  // Scripts given at creation take the first ids; add_document_script continues the same
  // numbering.
  for (auto& s : options_.document_scripts) document_scripts_[next_script_id_++] = s;
  if (options_.adopt) {
    // The cast is unchecked because create_view has already verified the type and the environment.
    // Building a view with a foreign request in any other way would break this.
    auto* pending = static_cast<FakePendingNewWindow*>(options_.adopt.get());
    pending->adopt();
    url_ = pending->url();
    adopted_ = true;
    // Must come last: the address is copied from the request first, and releasing a request not
    // yet marked as adopted would record it as dropped.
    options_.adopt.reset();
  } else {
    url_ = options_.url;
  }
  // The starting address counts as committed at once, so events fired before any navigation
  // already carry a document address.
  committed_ = url_;
  // The engine holds a plain pointer that the destructor removes, so looking up a closed view
  // gives null instead of a stale pointer.
  environment_.engine().views_[number_] = this;
}

FakeWebView::~FakeWebView() {
  environment_.engine().views_.erase(number_);
  record("close");
}

void FakeWebView::record(const std::string& what) const {
  environment_.engine().recorder_.record(fmt::format("view {} {}", number_, what));
}

Result<void> FakeWebView::reparent(Window& window) {
  record(fmt::format("reparent {}", window.id()));
  // A failure planned for "reparent 3" hits view 3 alone, while plain "reparent" hits whichever
  // view asks next. The specific one is tried first, and if it fires the general one is not taken.
  // Either way the view keeps its old host.
  if (auto r = planned_failure(environment_.engine().recorder_, fmt::format("reparent {}", number_)); !r) return r;
  if (auto r = planned_failure(environment_.engine().recorder_, "reparent"); !r) return r;
  host_ = window.id();
  return {};
}

// Run through the engine's detach_views_of rather than by the view's owner, and therefore not
// recorded. The view stays alive and registered with host 0, and can be given a window again
// through reparent.
void FakeWebView::detach_from_window() {
  host_ = 0;
  visible_ = false;
}

void FakeWebView::set_bounds(LogicalRect b) {
  bounds_ = b;
  record(fmt::format("bounds {},{} {}x{}", b.x, b.y, b.width, b.height));
}

void FakeWebView::set_visible(bool visible) {
  visible_ = visible;
  // Showing a view wakes it, which keeps the rule set_lifecycle enforces: a visible view is
  // active. Hiding leaves the lifecycle alone.
  if (visible) lifecycle_ = Lifecycle::Active;
  record(visible ? "show" : "hide");
}

void FakeWebView::focus() {
  ++focus_count_;
  record("focus");
}

void FakeWebView::bring_to_front() { record("to front"); }
void FakeWebView::send_to_back() { record("to back"); }

void FakeWebView::set_background(Colour c) {
  background_ = c;
  record(fmt::format("background {},{},{},{}", c.r, c.g, c.b, c.a));
}

// On success the address counts as shown and committed at once, but the observer hears nothing; a
// test that needs the events calls fire_committed or fire_failed. A planned failure leaves both
// addresses as they were.
Result<void> FakeWebView::navigate(std::string_view url) {
  record(fmt::format("navigate {}", url));
  if (auto r = planned_failure(environment_.engine().recorder_, "navigate"); !r) return r;
  url_ = url;
  committed_ = url;
  return {};
}

// Going back or forward only leaves a record. The address and the history flags change when the
// test fires the matching events.
void FakeWebView::go_back() { record("back"); }
void FakeWebView::go_forward() { record("forward"); }
void FakeWebView::reload() {
  ++reloads_;
  record("reload");
}
void FakeWebView::reload_bypassing_cache() { record("reload bypassing cache"); }
void FakeWebView::stop() { record("stop"); }

void FakeWebView::execute_script(std::string_view source) {
  scripts_run_.emplace_back(source);
  record(fmt::format("script {}", source));
}

void FakeWebView::evaluate_script(std::string_view source, ScriptCallback done) {
  queue_evaluation(source, fmt::format("evaluate {}", source), std::move(done));
}

DocumentScriptId FakeWebView::add_document_script(DocumentScript script) {
  // Recorded before the script is moved into the map, since the text is read from it here.
  record(fmt::format("add document script {}", script.source));
  document_scripts_[next_script_id_] = std::move(script);
  return next_script_id_++;
}

void FakeWebView::remove_document_script(DocumentScriptId id) {
  record(fmt::format("remove document script {}", id));
  // Removing an unknown id, or the same id twice, changes nothing but is still recorded.
  document_scripts_.erase(id);
}

std::vector<DocumentScript> FakeWebView::document_scripts() const {
  std::vector<DocumentScript> out;
  for (auto& [id, s] : document_scripts_) out.push_back(s);
  return out;
}

void FakeWebView::set_zoom(double factor) {
  zoom_ = factor;
  record(fmt::format("zoom {}", factor));
}

void FakeWebView::set_muted(bool muted) {
  muted_ = muted;
  record(muted ? "mute" : "unmute");
}

// The callback is kept until the test calls finish_capture. A planned failure is delivered
// straight away instead, inside this call, and leaves nothing waiting.
void FakeWebView::capture_preview(CaptureCallback done) {
  record("capture");
  if (auto e = environment_.engine().recorder_.take_failure("capture_preview")) {
    if (done) done(std::unexpected(*e));
    return;
  }
  captures_.push_back(std::move(done));
}

void FakeWebView::find(std::string_view text, FindOptions options) {
  record(fmt::format("find {}{}{}", text, options.backward ? " backward" : "",
                     options.case_sensitive ? " case" : ""));
}

void FakeWebView::stop_finding() { record("stop finding"); }
void FakeWebView::open_dev_tools() { record("dev tools"); }
void FakeWebView::print() { record("print"); }

Result<void> FakeWebView::set_lifecycle(Lifecycle state) {
  // Indexed by the numeric value of the state, so the order must match the Lifecycle enumeration
  // and a new state needs a name here.
  static constexpr std::string_view kNames[] = {"active", "frozen", "discarded"};
  record(fmt::format("lifecycle {}", kNames[static_cast<int>(state)]));
  if (auto r = planned_failure(environment_.engine().recorder_, "set_lifecycle"); !r) return r;
  // A visible view refuses to be frozen or discarded and keeps its state, so callers have to hide
  // it first.
  if (state != Lifecycle::Active && visible_) return fail("trang đang hiện thì không cho ngủ được");
  lifecycle_ = state;
  return {};
}

WebViewObserver& FakeWebView::observer() { return *observer_; }

void FakeWebView::fire_source_changed(std::string url) {
  // The view's own address is updated before the observer is told, so a callback that asks the
  // view gets the new value. The title, history and audible events below follow the same order.
  url_ = url;
  observer_->on_source_changed(url);
}

// Plays a whole successful navigation: the committed address changes first, then the observer
// hears of the source change, then of the completion.
void FakeWebView::fire_committed(std::string url) {
  committed_ = url;
  fire_source_changed(url);
  observer_->on_navigation_completed({url_, true});
}

void FakeWebView::fire_failed(std::string url, WebErrorStatus status) {
  // After a failed load no document is committed, although the failing address is still shown.
  // Downloads, new windows and navigations fired next therefore carry an empty document address.
  committed_.clear();
  fire_source_changed(url);
  observer_->on_navigation_completed({url_, false, status});
}

void FakeWebView::fire_title_changed(std::string title) {
  title_ = title;
  observer_->on_title_changed(title);
}

void FakeWebView::fire_history_changed(bool back, bool forward) {
  can_go_back_ = back;
  can_go_forward_ = forward;
  observer_->on_history_changed(back, forward);
}

void FakeWebView::fire_audible_changed(bool audible) {
  audible_ = audible;
  observer_->on_audible_changed(audible);
}

// Asks the observer only: true means the navigation was not cancelled. It does not carry the
// navigation out, so a test follows it with fire_committed or fire_failed.
bool FakeWebView::fire_navigation_starting(std::string url, NavigationKind kind, bool main_frame) {
  NavigationStarting request{std::move(url), kind, main_frame, committed_};
  observer_->on_navigation_starting(request);
  return !request.cancelled;
}

std::shared_ptr<NewWindowOutcome> FakeWebView::fire_new_window(std::string url, bool user,
                                                               std::optional<LogicalSize> size) {
  // Shared between the test, the callback below and the pending request, so the test can read what
  // was decided long after this call has returned.
  auto outcome = std::make_shared<NewWindowOutcome>();
  NewWindowRequested request;
  request.url = url;
  request.document = committed_;
  request.user_initiated = user;
  request.requested_size = size;
  // Runs only if the observer defers. Otherwise deferred stays unset and no pending request
  // exists. The first scripts are handed over at the moment of deferring and kept for the test to
  // inspect.
  auto call = request.defer_.arm(
      [this, url, outcome](std::vector<DocumentScript> scripts) -> std::unique_ptr<PendingNewWindow> {
        outcome->deferred = true;
        outcome->first_scripts = std::move(scripts);
        return std::make_unique<FakePendingNewWindow>(environment_, url, outcome);
      });
  observer_->on_new_window_requested(request);
  return outcome;
}

std::shared_ptr<PermissionOutcome> FakeWebView::fire_permission(std::string origin, PermissionKind kind) {
  auto outcome = std::make_shared<PermissionOutcome>();
  PermissionRequested request;
  request.origin = std::move(origin);
  request.kind = kind;
  auto call = request.defer_.arm([outcome]() -> std::unique_ptr<PendingPermission> {
    outcome->deferred = true;
    return std::make_unique<FakePendingPermission>(outcome);
  });
  observer_->on_permission_requested(request);
  // Without a deferral the decision is final here, and no decision means refusal. With one, the
  // result is left to the pending request, which may already have been answered.
  if (!outcome->deferred) outcome->allowed = request.decision.value_or(false);
  return outcome;
}

std::shared_ptr<DownloadOutcome> FakeWebView::fire_download(std::string url, std::string suggested_path,
                                                            std::int64_t total_bytes, std::string suggested_name) {
  auto outcome = std::make_shared<DownloadOutcome>();
  DownloadStarting request;
  request.url = std::move(url);
  request.document = committed_;
  request.suggested_path = suggested_path;
  request.suggested_name = std::move(suggested_name);
  request.total_bytes = total_bytes;
  auto& recorder = environment_.engine().recorder_;
  // Captures the recorder and the outcome but not the view, so a deferred accept can still be used
  // after the view has closed. The recorder must outlive both this function object and the
  // download it makes.
  DownloadStarting::LaterAccept accept = [&recorder, outcome](std::string path, std::shared_ptr<DownloadObserver> obs)
      -> std::unique_ptr<Download> {
    outcome->accepted = true;
    outcome->path = path;
    return std::make_unique<FakeDownload>(recorder, std::move(path), std::move(obs), outcome);
  };
  // The same function serves an immediate accept and a deferred one, so both leave the same traces
  // in the outcome.
  auto call = request.accept_.arm(accept);
  // The fake can wait for the answer: what it hands out stays valid after the call.
  auto later = request.defer_.arm([accept, outcome]() -> DownloadStarting::LaterAccept {
    outcome->deferred = true;
    return accept;
  });
  observer_->on_download_starting(request);
  // Cancelling counts only when no download object is alive. If the observer accepted and still
  // holds the download, the acceptance stands despite the flag; if it has already let the download
  // go, the acceptance is withdrawn.
  if (request.cancelled && outcome->download == nullptr) {
    outcome->cancelled = true;
    outcome->accepted = false;
  } else if (!outcome->accepted) {
    // With no answer, or one still deferred, the path is the suggested one. A later accept
    // overwrites it with the path chosen then.
    outcome->path = suggested_path;
  }
  return outcome;
}

std::shared_ptr<ContextMenuOutcome> FakeWebView::fire_context_menu(ContextTarget target,
                                                                   std::vector<ContextMenuItem> items) {
  auto outcome = std::make_shared<ContextMenuOutcome>();
  ContextMenuRequested request;
  request.target = std::move(target);
  request.items = std::move(items);
  auto call = request.defer_.arm([outcome]() -> std::unique_ptr<PendingContextMenu> {
    outcome->deferred = true;
    return std::make_unique<FakePendingContextMenu>(outcome);
  });
  observer_->on_context_menu_requested(request);
  // Read after the observer returns, as that is when its choice is known. It is separate from
  // deferred, which is set from inside the callback.
  outcome->handled = request.handled;
  return outcome;
}

void FakeWebView::fire_message(std::string text, std::string source, std::string origin) {
  observer_->on_message(PageMessage{std::move(text), std::move(source), std::move(origin)});
}

void FakeWebView::fire_address_dropped(std::string text) { observer_->on_address_dropped(text); }

InterceptedRequest FakeWebView::fire_request(std::string url, ResourceType type, std::string method) {
  // The shown address, not the committed one, is passed as first party, so after fire_failed it is
  // the failing address. The view's own filter goes along and gets its turn after the
  // environment's interceptor.
  return environment_.run_request(url, type, url_, method, options_.request_filter);
}

void FakeWebView::evaluate_isolated_script(std::string_view source, ScriptCallback done) {
  queue_evaluation(source, fmt::format("evaluate isolated {}", source), std::move(done));
}

// Shared by ordinary and isolated evaluations: one queue holds both kinds, and a failure planned
// as "evaluate_script" hits whichever comes next. The source is listed in scripts_run_ even when
// the evaluation fails.
void FakeWebView::queue_evaluation(std::string_view source, const std::string& what, ScriptCallback done) {
  scripts_run_.emplace_back(source);
  record(what);
  if (auto e = environment_.engine().recorder_.take_failure("evaluate_script")) {
    if (done) done(std::unexpected(*e));
    return;
  }
  evaluations_.push_back(std::move(done));
}

// Answers the evaluation that has waited longest and returns false when none is waiting, which
// lets a test notice that nothing was asked.
bool FakeWebView::finish_evaluation(Result<std::string> result) {
  if (evaluations_.empty()) return false;
  auto done = std::move(evaluations_.front());
  // Removed from the queue before it is called, so a callback may start another evaluation or
  // finish the next one without disturbing this one. An empty callback still uses up its turn.
  evaluations_.pop_front();
  if (done) done(std::move(result));
  return true;
}

// Works like finish_evaluation on the separate queue of captures, so the two kinds can be answered
// in either order relative to each other.
bool FakeWebView::finish_capture(Result<std::vector<std::uint8_t>> result) {
  if (captures_.empty()) return false;
  auto done = std::move(captures_.front());
  captures_.pop_front();
  if (done) done(std::move(result));
  return true;
}

// ---- FakeEnvironment

FakeEnvironment::FakeEnvironment(FakeWebEngine& engine, EnvironmentOptions options)
    : engine_(engine), options_(std::move(options)) {}

Result<std::unique_ptr<WebView>> FakeEnvironment::create_view(Window& window, WebViewOptions options) {
  engine_.recorder_.record(fmt::format("create view {} in window {} at {}", options_.name, window.id(),
                                       options.url));
  if (auto e = engine_.recorder_.take_failure("create_view")) {
    // A new window whose view cannot be made falls back to the default opening. Without this the
    // request would be released undecided and end up marked as dropped.
    if (options.adopt) options.adopt->open_default();
    return std::unexpected(*e);
  }
  if (options.adopt) {
    // Proves the type and the origin that the view constructor's unchecked cast depends on. A
    // request from a different environment is opened by default and the creation fails.
    auto* pending = dynamic_cast<FakePendingNewWindow*>(options.adopt.get());
    if (pending == nullptr || pending->environment() != this) {
      options.adopt->open_default();
      return fail("trang của cửa sổ mới thuộc môi trường khác");
    }
  }
  // The number is taken only once every check has passed, so failed creations leave no gap: if
  // views 1 and 2 exist and a creation fails, the next success is still 3.
  return std::make_unique<FakeWebView>(*this, engine_.next_view_++, window.id(), std::move(options));
}

void FakeEnvironment::set_request_interceptor(RequestInterceptor interceptor) {
  engine_.recorder_.record(fmt::format("environment {} interceptor {}", options_.name,
                                       interceptor ? "set" : "removed"));
  // Replaces the previous interceptor; an empty one removes it, and requests then go to the view's
  // filter alone.
  interceptor_ = std::move(interceptor);
}

void FakeEnvironment::set_cookie_rule(CookieRule rule) {
  engine_.recorder_.record(fmt::format("environment {} cookie rule {}", options_.name, rule ? "set" : "removed"));
  cookie_rule_ = std::move(rule);
}

void FakeEnvironment::delete_cookies(std::string_view host) {
  engine_.recorder_.record(fmt::format("environment {} delete cookies {}", options_.name, host));
  deleted_cookies_.emplace_back(host);
}

Result<void> FakeEnvironment::clear_browsing_data() {
  engine_.recorder_.record(fmt::format("environment {} clear browsing data", options_.name));
  // The attempt is recorded either way, but clears_ goes up only on success, so the two together
  // show failed attempts.
  if (fail_clear) return fail("không xoá được dữ liệu của môi trường " + options_.name);
  ++clears_;
  return {};
}

FakeExtensions& FakeEnvironment::enable_extensions() {
  // Created on first use and reused afterwards, so repeated calls reach the same extensions and
  // the same waiting answers.
  if (!extensions_) extensions_ = std::make_unique<FakeExtensions>();
  return *extensions_;
}

void FakeExtensions::list(std::function<void(Result<std::vector<BrowserExtension>>)> done) {
  ++list_calls;
  // The failure flag and the loaded list are read when the answer runs, not when it is asked for.
  // Changes made before settle(), including an add queued earlier, therefore show in the result.
  answers_.push_back([this, done = std::move(done)] {
    if (fail_list) return done(fail("danh sách tiện ích bị từ chối"));
    done(loaded);
  });
}

Result<void> FakeExtensions::add(const std::filesystem::path& folder,
                                 std::function<void(Result<std::optional<std::string>>)> done) {
  // Remembered before any refusal, so refused folders count towards the generated ids too.
  added.push_back(folder);
  // A refusal here is returned at once and the callback is never called, whereas fail_add below
  // reports through the callback when settled. Callers have to handle both ways.
  if (refuse_add) return fail("lệnh nạp tiện ích bị từ chối");
  // An id set by the test serves one add only; the next one goes back to generated ids. It is used
  // up even if the add later fails.
  std::string id = std::exchange(next_id, {});
  if (id.empty()) {
    // 32 letters a..p spelling the count of adds, as the engine's ids look.
    id.assign(32, 'a');
    // Writes the count in base 16 from the right: the first add ends in "ab", the 16th in "ba" and
    // the 17th in "bb". A 64-bit count needs at most 16 letters, so the index stays within the 32.
    for (std::size_t n = added.size(), i = 31; n != 0; n /= 16, --i) id[i] = static_cast<char>('a' + n % 16);
  }
  std::string name = folder.filename().string();
  answers_.push_back([this, done = std::move(done), id = std::move(id), name = std::move(name)] {
    if (fail_add) return done(fail("tiện ích hỏng"));
    if (add_gives_nothing) return done(std::optional<std::string>{});
    // The extension joins the list only when its answer runs, just before the callback, which can
    // thus already find it in loaded.
    loaded.push_back(BrowserExtension{id, name});
    done(std::optional<std::string>{id});
  });
  return {};
}

void FakeExtensions::remove(std::string_view id, std::function<void(Result<void>)> done) {
  // The id is copied because the view passed in may no longer be valid by the time the answer
  // runs.
  answers_.push_back([this, done = std::move(done), id = std::string(id)] {
    auto it = std::ranges::find(loaded, id, &BrowserExtension::id);
    // An unknown id, or one already removed, gives an error and is not added to removed.
    if (it == loaded.end()) return done(fail("không có tiện ích này"));
    loaded.erase(it);
    removed.push_back(id);
    done({});
  });
}

// Runs waiting answers in the order they were asked for, including those that callbacks add along
// the way, and returns how many ran. A callback that always asks again would keep it from ending.
std::size_t FakeExtensions::settle() {
  std::size_t ran = 0;
  while (!answers_.empty()) {
    auto answer = std::move(answers_.front());
    // Taken off the queue before it runs, because the answer may add to the same queue.
    answers_.pop_front();
    answer();
    ++ran;
  }
  return ran;
}

bool FakeEnvironment::check_cookie(std::string first_party_url, std::string origin, bool third_party) const {
  // With no rule set, every cookie is allowed.
  if (!cookie_rule_) return true;
  return cookie_rule_(CookieAccess{first_party_url, origin, third_party});
}

InterceptedRequest FakeEnvironment::intercept(std::string url, ResourceType type, std::string first_party) {
  // Checks the environment's interceptor alone: the method is GET and the view filter is empty.
  return run_request(url, type, first_party, "GET", {});
}

InterceptedRequest FakeEnvironment::run_request(const std::string& url, ResourceType type,
                                                const std::string& first_party, const std::string& method,
                                                const RequestInterceptor& view_filter) {
  InterceptedRequest request;
  request.url = url;
  request.first_party_url = first_party;
  request.method = method;
  request.resource_type = type;
  // The program's own pages are served by the scheme and never reach the interceptors.
  auto internal = scheme_request_for(url);
  if (!(internal && internal->host == "localhost")) {
    if (interceptor_) interceptor_(request);
    // The view's filter is asked only about requests the environment let through unchanged, so it
    // cannot override a block or a redirect.
    if (view_filter && !request.blocked && !request.redirect_to) view_filter(request);
  }
  // The views handed out point into the locals; clear them before they dangle.
  request.url = {};
  request.first_party_url = {};
  request.method = {};
  return request;
}

// ---- FakeWebEngine

FakeWebEngine::FakeWebEngine(FakeRecorder& recorder) : recorder_(recorder) {}

Result<RuntimeInfo> FakeWebEngine::runtime() const {
  recorder_.record("runtime");
  if (auto e = recorder_.take_failure("runtime")) return std::unexpected(*e);
  return RuntimeInfo{"6.4.2", "102.0.5005.177", "/fake/QtWebEngineProcess"};
}

Result<void> FakeWebEngine::set_browser_arguments(std::vector<std::string> arguments) {
  recorder_.record(fmt::format("browser arguments {}", fmt::join(arguments, " ")));
  if (auto r = planned_failure(recorder_, "set_browser_arguments"); !r) return r;
  // Arguments can change only until the first environment exists. After that the call fails and
  // the earlier arguments stay.
  if (!environments_.empty()) return fail("công cụ web đã chạy; không đổi được tham số");
  arguments_ = std::move(arguments);
  return {};
}

void FakeWebEngine::set_scheme_handler(SchemeHandler handler) {
  recorder_.record("scheme handler");
  scheme_handler_ = std::move(handler);
}

std::optional<SchemeResponse> FakeWebEngine::serve(const std::string& url, const std::string& environment,
                                                   const std::string& initiator) const {
  auto request = scheme_request_for(url);
  // Gives no response both for addresses outside the scheme and when no handler is set, so a test
  // cannot tell the two apart from the result.
  if (!request || !scheme_handler_) return std::nullopt;
  request->environment = environment;
  request->initiator = initiator;
  return scheme_handler_(*request);
}

Result<std::shared_ptr<WebEnvironment>> FakeWebEngine::environment(const EnvironmentOptions& options) {
  recorder_.record(fmt::format("environment {}{}", options.name, options.off_the_record ? " private" : ""));
  if (auto e = recorder_.take_failure("environment")) return std::unexpected(*e);
  for (auto& env : environments_) {
    // Reuses an environment when serves_environment finds that it fits the options, so callers
    // share its interceptor, cookie rule and extensions. An error from that check is passed on
    // instead of creating a second environment.
    if (TRY(serves_environment(env->options(), options))) return std::shared_ptr<WebEnvironment>(env);
  }
  // The engine keeps its own share, so the environment stays in the list after callers release
  // theirs and find_environment can still return it.
  environments_.push_back(std::make_shared<FakeEnvironment>(*this, options));
  return std::shared_ptr<WebEnvironment>(environments_.back());
}

FakeEnvironment* FakeWebEngine::find_environment(const std::string& name, bool off_the_record) const {
  for (auto& env : environments_) {
    // Both parts must match, since a private and an ordinary environment may bear the same name.
    if (env->options().name == name && env->options().off_the_record == off_the_record) return env.get();
  }
  return nullptr;
}

// The pointers are borrowed and each is good only until its view closes, so a list should not be
// kept across code that may close views.
std::vector<FakeWebView*> FakeWebEngine::views() const {
  std::vector<FakeWebView*> out;
  for (auto& [n, v] : views_) out.push_back(v);
  return out;
}

FakeWebView* FakeWebEngine::view(std::uint64_t number) const {
  auto it = views_.find(number);
  return it == views_.end() ? nullptr : it->second;
}

void FakeWebEngine::detach_views_of(WindowId window) {
  for (auto& [n, v] : views_) {
    // Detaching changes the view but not the map, so it can be done while looping. Views in other
    // windows are left alone.
    if (v->host_window() == window) v->detach_from_window();
  }
}

}  // namespace talvo_browser::platform::fake
