/*
 * Opens a page's held sign-in pop-up in a window of its own and closes it again.
 * open_sign_in_window takes the pop-up into a HeldPopup guard, build_sign_in makes the window and
 * a view that adopts it, and the finished record moves into app.sign_in_windows. SignInObserver
 * passes the page's close and new-window requests on as application events. The request number
 * ties the held pop-up, the window record and the close event together.
 */
#include "win/app/popups/sign_in.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/log/log.h"
#include "win/state/state.h"
#include "win/app/chrome/chrome_windows.h"
#include "win/app/tabs/content_views.h"
#include "win/content/content_view.h"
#include "win/content/new_window.h"
#include "win/content/request_filter.h"

namespace talvo_browser::win::app {
namespace {

constexpr std::string_view kLog = "talvo_browser::win::content";
constexpr platform::LogicalSize kDefaultSize{520, 680};
// Lower than the smallest size sign_in_size gives, so the user can shrink the window below its
// opening size.
constexpr platform::LogicalSize kMinSize{320, 360};

// The held pop-up taken out of the content views' table. Unless a sign-in window adopts it,
// it goes back to the engine's own handling when this goes out of scope, so no path (a gone
// tab, a failed step, a thrown error) leaves the page's pop-up hanging.
class HeldPopup {
 public:
  // take removes the entry from the table, so from here on this object alone answers for the
  // pop-up.
  HeldPopup(AppState& app, std::uint64_t number)
      : held_(app.content ? app.content->sign_ins.take(number) : std::nullopt) {}
  HeldPopup(const HeldPopup&) = delete;
  HeldPopup& operator=(const HeldPopup&) = delete;
  // After take() has handed the pop-up over, pending is null and nothing happens here.
  ~HeldPopup() {
    if (held_ && held_->pending) held_->pending->open_default();
  }
  bool present() const { return held_ && held_->pending; }
  const std::string& url() const { return held_->url; }
  // Call only when present() is true: held_ is read without a check.
  std::unique_ptr<platform::PendingNewWindow> take() { return std::move(held_->pending); }

 private:
  std::optional<content::HeldSignIn> held_;
};

// The sign-in page's reports: it may close itself, its address names the window, and what it
// opens becomes a tab beside the tab that started the sign-in, as a web page's pop-up.
class SignInObserver final : public platform::WebViewObserver {
 public:
  SignInObserver(AppProxy proxy, std::uint64_t tab, std::uint64_t request)
      : proxy_(std::move(proxy)), tab_(tab), request_(request) {}
  void set_window(platform::Window* window) { window_ = window; }

  // Posts an event instead of closing here, since closing destroys the view that is making this
  // call.
  void on_close_requested() override { (void)proxy_.send(AppEvent{AppEvent::SignInClosed{request_}}); }
  // A sign-in page is a web page's window: none of the program's pages, by any route.
  void on_navigation_starting(platform::NavigationStarting& request) override {
    if (!content::targets_internal(request.url)) return;
    core::log::warn(kLog, "chặn cửa sổ đăng nhập mở trang nội bộ");
    request.cancel();
  }
  void on_download_starting(platform::DownloadStarting& request) override {
    if (content::targets_internal(request.url)) request.cancel();
  }
  void on_source_changed(const std::string& url) override {
    // The title follows the page's address, not a title the page picks for itself, so the user
    // sees where the password goes.
    if (window_ != nullptr) window_->set_title(content::sign_in_title(url));
  }
  void on_new_window_requested(platform::NewWindowRequested& request) override {
    (void)proxy_.send(AppEvent{AppEvent::OpenInNewTab{request.url, tab_, true}});
  }

 private:
  AppProxy proxy_;
  std::uint64_t tab_;
  std::uint64_t request_;
  platform::Window* window_ = nullptr;  // the view goes before its window
};

// Copies of the tab's values, so no pointer into the tab list is kept while the window and view
// are being made.
struct TabFacts {
  std::string profile;
  bool incognito = false;
};

// Returns a hidden window with its view, or an error. On an early failure the partly filled record
// closes its window as it is destroyed, and the pop-up is still with held.
Result<SignInWindowRecord> build_sign_in(AppState& app, platform::Platform& target, const SignInRequest& request,
                                         const TabFacts& tab, HeldPopup& held) {
  const platform::LogicalSize size = sign_in_size(request);
  platform::WindowOptions o;
  o.title = "Đăng nhập — Talvo";
  o.inner_size = size;
  o.min_inner_size = kMinSize;
  o.owner = app.window.main_window.get();
  if (auto icon = icon_or_default(std::nullopt)) o.icons.push_back(std::move(*icon));
  SignInWindowRecord record;
  record.tab = request.tab;
  record.request = request.request;
  record.window = TRY(target.windows().create_window(o));
  if (app.window.main_window) {
    const platform::Window& main = *app.window.main_window;
    const platform::PhysicalPoint corner = main.outer_position();
    const platform::PhysicalSize outer = main.outer_size();
    // Uses the new window's real outer size, frame included, which is known only after it has been
    // created.
    record.window->set_outer_position(
        centre_over({corner.x, corner.y, outer.width, outer.height}, record.window->outer_size()));
  }

  // The tab's own profile and incognito state decide the environment: WebView2 accepts a view for
  // a pop-up only from the opener's environment, and the sign-in has to land in the tab's session.
  std::shared_ptr<platform::WebEnvironment> environment = profile_environment(app, tab.profile, tab.incognito);
  if (!environment) return fail("không có môi trường WebView2 của tab");
  auto observer = std::make_shared<SignInObserver>(app.proxy, request.tab, request.request);
  // Set before the view exists, so the first address change already finds a window to name.
  observer->set_window(record.window.get());
  const std::string brand = app.content ? app.content->brand_version : std::string();
  platform::WebViewOptions v;
  v.bounds = {0, 0, size.width, size.height};
  v.document_scripts = {platform::DocumentScript{content::brand_script(brand, app.settings.global_privacy_control), false}};
  v.dev_tools = app.dev_tools;
  v.web_messages = false;
  v.observer = observer;
  v.request_filter = content::sign_in_request_filter(app.settings.global_privacy_control, brand);
  // Taken only once the window and environment are there; each failure above leaves the pop-up for
  // HeldPopup to give back to the engine.
  v.adopt = held.take();
  record.view = TRY(environment->create_view(*record.window, std::move(v)));
  // Saving passwords needs the setting and a tab that is not incognito.
  content::set_autofill(*record.view, app.settings.save_passwords && !tab.incognito, false);
  return record;
}

}  // namespace

// A request for 200 by 300 becomes 360 by 420. If either side is zero the whole request is
// ignored, so 500 by 0 gives the default 520 by 680.
platform::LogicalSize sign_in_size(const SignInRequest& request) {
  if (!request.size || request.size->first == 0 || request.size->second == 0) return kDefaultSize;
  return {std::clamp<double>(request.size->first, 360, 1200), std::clamp<double>(request.size->second, 420, 1000)};
}

platform::PhysicalPoint centre_over(platform::PhysicalRect main, platform::PhysicalSize outer) {
  // With main at 100,50 sized 1000 by 700 and a window of 520 by 680, the corner is 340,60. A
  // window 900 high stays at y 50, but one 1200 wide may start left of main, at x 0. The 64-bit
  // sums cannot overflow before the clamp.
  const std::int64_t x = std::int64_t{main.x} + (std::int64_t{main.width} - outer.width) / 2;
  const std::int64_t y = std::int64_t{main.y} + std::max<std::int64_t>(0, (std::int64_t{main.height} - outer.height) / 2);
  return {static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX)),
          static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX))};
}

void open_sign_in_window(AppState& app, platform::Platform& target, SignInRequest request) {
  // Taken before the tab is looked up, so that when the tab is gone the early return still hands
  // the pop-up back to the engine.
  HeldPopup held(app, request.request);
  const core::tabs::Tab* tab = app.window.tabs.find(request.tab);
  if (tab == nullptr || !held.present()) return;
  const TabFacts facts{tab->profile, tab->incognito};

  Result<SignInWindowRecord> built = build_sign_in(app, target, request, facts, held);
  if (!built) {
    core::log::warn(kLog, "không tạo được cửa sổ đăng nhập: {}", built.error().chain_form());
    return;
  }
  // Shown only after the view was made, so a failed attempt never flashes an empty window.
  built->window->show();
  (void)built->window->focus();
  core::log::info(kLog, "mở cửa sổ đăng nhập {}", request.request);
  // The list owns the window and view from here until remove_sign_in_window.
  app.sign_in_windows.push_back(std::move(*built));
}

void remove_sign_in_window(AppState& app, std::uint64_t request) {
  std::erase_if(app.sign_in_windows, [&](SignInWindowRecord& r) {
    if (r.request != request) return false;
    // The observer keeps a plain pointer to the window for its title, so the view that calls it
    // must go first.
    r.view.reset();
    r.window.reset();
    return true;
  });
}

}  // namespace talvo_browser::win::app
