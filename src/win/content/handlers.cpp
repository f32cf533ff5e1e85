/*
 * Turns what the engine reports about one tab's web view into application events, and decides on
 * the spot what a request may do: go on, be cancelled or be held for a later answer. Navigation
 * callbacks share the view's state record: the start of a navigation clears the page's counters
 * and notes an HTTPS upgrade under way, and its completion settles that upgrade and records the
 * address now shown. Page messages are then checked against that recorded address. Requests that
 * aim at the program's own pages are judged by the document that asks. Held downloads, menus and
 * sign-in windows are parked under a number which travels in the posted event, so that the answer
 * can find them again.
 */
#include "win/content/handlers.h"

#include <filesystem>

#include "core/downloads/names.h"
#include "core/log/log.h"
#include "core/privacy.h"
#include "win/state/shortcut.h"
#include "win/content/context_menu.h"
#include "win/content/downloads.h"
#include "win/content/new_window.h"
#include "win/content/security.h"

namespace talvo_browser::win::content {
namespace {

constexpr std::string_view kLog = "talvo_browser::win::content";

using app::AppEvent;
using platform::WebErrorStatus;

// Failures that count as the host not answering over HTTPS; on_navigation_completed then goes back
// to the http address. It is asked before upgrade_blocked, so a status matching both would fall
// back.
bool upgrade_fell_back(WebErrorStatus s) {
  return s == WebErrorStatus::ServerUnreachable || s == WebErrorStatus::Timeout || s == WebErrorStatus::CannotConnect;
}

// The test uses the numeric values of WebErrorStatus, so renumbering that enum would change the
// outcome. A status in neither group ends the upgrade with no event beyond NavCompleted.
bool upgrade_blocked(WebErrorStatus s) {
  const auto n = static_cast<std::uint32_t>(s);
  return (n >= 1 && n <= 5) || (n >= 8 && n <= 11) || n == 15 || n == 16;
}

class ContentObserver final : public platform::WebViewObserver {
 public:
  explicit ContentObserver(ObserverSetup s) : s_(std::move(s)) {}

  void on_navigation_starting(platform::NavigationStarting& request) override {
    // Frames are dealt with first and return early, so a frame's navigation neither uses up the
    // program's mark nor resets the counters of the page around it.
    if (!request.main_frame) {
      // A frame shows the program's pages only inside one of them.
      if (targets_internal(request.url) && !trusted_document(request.document)) {
        core::log::warn(kLog, "chặn trang web nhúng trang nội bộ trong tab {}", s_.view);
        request.cancel();
      }
      return;
    }
    // The mark is taken and cleared in one step, so it vouches for a single main-frame navigation,
    // even one that is cancelled below.
    const bool by_program = std::exchange(s_.state->user_navigation, false);
    const bool by_browser = by_program || request.kind == platform::NavigationKind::Typed;
    // A web page never takes its tab to the program's own pages; our pages and the browser may.
    // The program's own navigations are typed, reloads or steps through the history: a link,
    // a form, a redirect or a page's script is never one, whatever mark was left.
    const bool program_kind = request.kind == platform::NavigationKind::Typed ||
                              request.kind == platform::NavigationKind::Reload ||
                              request.kind == platform::NavigationKind::BackForward;
    // Both the mark and the kind must fit. If a mark is left over and the page then follows a
    // link, by_browser is true but program_kind is false, so the request is cancelled unless the
    // asking document is one of the program's own.
    if (targets_internal(request.url) && !(by_browser && program_kind) && !trusted_document(request.document)) {
      core::log::warn(kLog, "chặn trang web mở trang nội bộ trong tab {}", s_.view);
      request.cancel();
      return;
    }
    if (auto upgraded = https_upgrade(request.url)) {
      // The http navigation is dropped and the https address sent to the core, which starts it
      // anew. The mark is put back because the exchange above has used it up, and the second start
      // should count as the same kind of navigation.
      request.cancel();
      s_.state->upgraded_from = request.url;
      s_.state->user_navigation = by_program;
      ++s_.shared->https_upgrades;
      s_.shared->counters_changed = true;
      post(AppEvent::HttpsUpgrade{*upgraded, s_.view});
      return;
    }
    if (!request.url.starts_with("https://") || s_.state->upgraded_from.empty() ||
        "https://" + s_.state->upgraded_from.substr(7) != request.url) {
      s_.state->upgraded_from.clear();
    }
    // Reached only by navigations that go ahead, so a refused or upgraded request leaves the
    // figures of the page still shown untouched.
    s_.state->cert_error.clear();
    s_.state->blocked = 0;
    s_.state->cookies_blocked = 0;
    s_.state->warm_hosts = 0;
    s_.state->media_found = 0;
    // The address of a private tab is kept out of the log.
    if (s_.is_private) {
      core::log::debug(kLog, "tab {} bắt đầu tải", s_.view);
    } else {
      core::log::debug(kLog, "tab {} bắt đầu tải {}", s_.view, request.url);
    }
    post(AppEvent::NavStarting{request.url, s_.view, by_browser});
  }

  void on_navigation_completed(const platform::NavigationCompleted& result) override {
    if (!s_.state->upgraded_from.empty() && !result.success) {
      // Emptied while being read, so one failed upgrade is answered once.
      const std::string asked = std::exchange(s_.state->upgraded_from, {});
      if (upgrade_fell_back(result.error_status)) {
        // The host is noted before the http address is posted: https_upgrade is given this set,
        // and without the entry the retry would be upgraded and fail again in a loop.
        if (auto host = core::privacy::url_host(asked)) s_.shared->https_failed_hosts.insert(*host);
        post(AppEvent::HttpsUpgrade{asked, s_.view});
      } else if (upgrade_blocked(result.error_status)) {
        post(AppEvent::HttpsBlocked{asked, s_.view});
      }
    } else if (result.success) {
      s_.state->upgraded_from.clear();
    }
    s_.state->loaded_once = true;
    post(AppEvent::NavCompleted{s_.view, static_cast<std::uint32_t>(result.error_status), result.success});
    // Without an address the recorded document stays as it was, and no security report is made.
    if (!result.url.empty()) {
      s_.state->document = result.url;
      post(AppEvent::SourceChanged{result.url, s_.view});
      post(AppEvent::Security{security_report(result.url, s_.state->cert_error), s_.view});
    }
  }

  void on_source_changed(const std::string& url) override {
    // on_message compares origins with this address, so it has to follow each change the engine
    // reports.
    s_.state->document = url;
    post(AppEvent::SourceChanged{url, s_.view});
  }
  void on_title_changed(const std::string& title) override { post(AppEvent::TitleChanged{title, s_.view}); }
  void on_address_dropped(const std::string& text) override { post(AppEvent::AddressDropped{text, s_.view, std::nullopt}); }
  void on_history_changed(bool back, bool forward) override {
    post(AppEvent::HistoryChanged{s_.view, back, forward});
  }
  void on_favicon_changed(std::vector<std::uint8_t> png) override {
    post(AppEvent::Favicon{std::move(png), s_.view});
  }
  void on_audible_changed(bool audible) override { post(AppEvent::Audio{s_.view, audible}); }
  void on_fullscreen_changed(bool fullscreen) override { post(AppEvent::Fullscreen{s_.view, fullscreen}); }
  void on_zoom_changed(double zoom) override { post(AppEvent::Zoom{s_.view, zoom}); }

  void on_new_window_requested(platform::NewWindowRequested& request) override {
    // Not deferring refuses the window: the engine opens nothing of its own.
    const bool from_web = !trusted_document(request.document);
    if (targets_internal(request.url) && from_web) {
      core::log::warn(kLog, "chặn trang web mở cửa sổ trang nội bộ từ tab {}", s_.view);
      return;
    }
    const bool has_size = request.requested_size.has_value();
    if (is_sign_in_popup(request.url, request.user_initiated, has_size)) {
      // When the engine cannot defer the request, the pop-up falls through and is posted as an
      // ordinary new window.
      auto pending = request.defer();
      if (pending) {
        const std::uint64_t number =
            s_.shared->sign_ins.hold(HeldSignIn{request.url, request.requested_size, std::move(pending)});
        const auto size = request.requested_size.value_or(platform::LogicalSize{});
        // A negative size cannot be converted to an unsigned number, so it becomes 0: a width of
        // -20 is sent as 0. has_size tells a size of 0 that was asked for from one that was never
        // given.
        post(AppEvent::SignInWindow{s_.view, number, has_size, static_cast<std::uint32_t>(std::max(0.0, size.width)),
                                    static_cast<std::uint32_t>(std::max(0.0, size.height))});
        return;
      }
    }
    post(AppEvent::NewWindow{request.url, s_.view, request.user_initiated, from_web});
  }

  void on_certificate_error(const platform::CertificateError& error) override {
    // Holds the error's description, with a fixed text in place of an empty one, so that a refused
    // certificate always leaves a non-empty value for the security report. The next navigation
    // that goes ahead clears it.
    s_.state->cert_error = error.description.empty() ? "certificate error" : error.description;
    post(AppEvent::CertError{error.url, s_.view, static_cast<std::uint32_t>(error.status)});
  }

  void on_download_starting(platform::DownloadStarting& request) override {
    if (targets_internal(request.url) && !trusted_document(request.document)) {
      core::log::warn(kLog, "chặn trang web tải về trang nội bộ từ tab {}", s_.view);
      request.cancel();
      return;
    }
    const std::optional<std::string> named = download_path(request);
    if (!named) {
      request.cancel();
      return;
    }
    const std::string& path = *named;
    // The number is drawn before any question is asked, so the question, the held request and the
    // running download share it.
    const std::uint64_t id = next_download_id();
    if (s_.shared->ask_download) {
      // Held for the user's answer where the engine allows it; asked now where it does not.
      if (auto later = request.defer()) {
        hold_download_ask(id, HeldDownload{request.url, path, s_.view, request.total_bytes, std::move(later)});
        post(AppEvent::DownloadAsk{path, id});
        return;
      }
      // The request cannot wait, so the dialog must be answered before this callback returns.
      // Without a dialog service nothing is chosen, and the download is cancelled just as when the
      // user dismisses the dialog.
      std::optional<std::string> chosen;
      if (s_.dialogs != nullptr) {
        platform::SaveFilePickRequest pick;
        pick.title = "Lưu tệp";
        pick.file_name = std::filesystem::path(path).filename().string();
        pick.folder = std::filesystem::path(path).parent_path().string();
        chosen = s_.dialogs->pick_save_file(pick);
      }
      if (!chosen) {
        request.cancel();
        return;
      }
      start_download(request, id, *chosen);
      return;
    }
    start_download(request, id, path);
  }

  void start_download(platform::DownloadStarting& request, std::uint64_t id, const std::string& path) {
    // DownloadStarted is posted only once the running download is kept under its id; if the engine
    // gives no handle, the request is cancelled and the core hears nothing of a start.
    if (register_download_handlers(request, id, path, s_.proxy)) {
      post(AppEvent::DownloadStarted{request.url, path, s_.view, id, request.total_bytes});
    } else {
      request.cancel();
    }
  }

  void on_process_failed(const platform::ProcessFailed& failure) override {
    // Every failure other than an unresponsive page is reported as a crash.
    if (failure.kind == platform::ProcessFailureKind::RenderProcessUnresponsive) {
      post(AppEvent::Unresponsive{s_.view});
    } else {
      post(AppEvent::Crashed{s_.view});
    }
  }

  void on_context_menu_requested(platform::ContextMenuRequested& request) override {
    auto items = context_menu_items(request.items);
    auto target = std::make_unique<app::ContextTarget>(context_target(request.target));
    // The items and target are converted before the request is deferred and handed over. The key
    // goes out with the menu, and finish_context_menu acts only on a matching key, so a late
    // answer to an older menu does nothing.
    const std::uint64_t key = hold_context_menu(request.defer());
    AppEvent::ContextMenu menu;
    menu.items = std::move(items);
    menu.target = std::move(target);
    menu.view = s_.view;
    menu.request = key;
    menu.x = static_cast<std::int32_t>(request.position.x);
    menu.y = static_cast<std::int32_t>(request.position.y);
    post(std::move(menu));
  }

  void on_close_requested() override { post(AppEvent::CloseRequested{s_.view}); }
  void on_focused() override { post(AppEvent::ContentFocused{s_.view}); }

  // A browser shortcut is taken from the page and carried out by the core; any other key,
  // and a chord the table does not know, stays with the page.
  bool on_key_pressed(const platform::KeyPress& key) override {
    const core::ipc::ShortcutAction action = app::shortcut_for_key(key.key, key.ctrl, key.shift, key.alt);
    if (action.code == app::kNoShortcutAction) return false;
    post(AppEvent::Shortcut{s_.view, std::nullopt, action.code, action.index});
    return true;
  }

  void on_message(const platform::PageMessage& message) override {
    // A message the previous document posted while the tab moved on is not this page's.
    if (origin_of(message.source) != message.origin) return;
    // Only origins are compared, so a change of path within a site does not silence the page.
    // Until a first document is recorded there is nothing to compare with, and the message passes
    // on the check above alone.
    if (!s_.state->document.empty() && message.origin != origin_of(s_.state->document)) return;
    post(AppEvent::ContentIpc{message.source, message.text, s_.view});
  }

 private:
  template <class E>
  void post(E payload) {
    (void)s_.proxy.send(AppEvent{std::move(payload)});
  }

  // The name the server or page asked for, made safe, under a name free in the view's
  // download folder; none, logged, when no free name is left.
  std::optional<std::string> download_path(const platform::DownloadStarting& request) const {
    // A place that is already fixed is taken as it stands, with no renaming and no search for a
    // free name.
    if (request.path_fixed) return request.suggested_path;
    const std::filesystem::path engine_path(request.suggested_path);
    const std::string asked = request.suggested_name.empty() ? engine_path.filename().string() : request.suggested_name;
    std::string name = core::downloads::safe_file_name(asked);
    // Cleaning can leave nothing of the requested name, and a file still needs one.
    if (name.empty()) name = std::string(core::downloads::kEngineDefaultName);
    const std::filesystem::path folder =
        s_.download_folder.empty() ? engine_path.parent_path() : std::filesystem::path(s_.download_folder);
    // The predicate also rules out names promised to running or held downloads, whose files may
    // not exist yet; checking the disk alone could give two downloads one path.
    Result<std::filesystem::path> path = core::downloads::unique_path(folder, name, download_path_in_use);
    if (!path) {
      core::log::warn(kLog, "không tải được tệp {}: {}", name, path.error().chain_form());
      return std::nullopt;
    }
    return path->string();
  }

  std::optional<std::string> https_upgrade(const std::string& url) const {
    // None means the navigation goes on as asked, either because HTTPS-only is off or because the
    // address has no upgrade.
    if (!s_.shared->https_only) return std::nullopt;
    return core::privacy::https_upgrade(url, s_.shared->https_failed_hosts);
  }

  ObserverSetup s_;
};

}  // namespace

std::string origin_of(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  const std::size_t end = url.find_first_of("/?#", scheme_end + 3);
  return std::string(url.substr(0, end));
}

std::shared_ptr<platform::WebViewObserver> content_observer(ObserverSetup setup) {
  return std::make_shared<ContentObserver>(std::move(setup));
}

}  // namespace talvo_browser::win::content
