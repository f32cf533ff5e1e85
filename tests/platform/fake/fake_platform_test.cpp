// The fake platform as the core's tests use it: it records calls, fails what a test plans to
// fail, and lets a test play the engine and see how the observer answered.
#include "platform/fake/fake_platform.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "core/clock.h"

namespace talvo_browser::platform {
namespace {

using fake::FakePlatform;

// Answers each kind of request in a fixed way chosen by its URL, kind or target, so a test picks
// the answer by what it fires. Requests that match no condition are left unanswered, which shows
// the defaults. Deferred answers stay in the public members until the test answers, moves or drops
// them.
class Observer final : public WebViewObserver {
 public:
  void on_navigation_starting(NavigationStarting& r) override {
    if (r.url.starts_with("http://")) r.cancel();
  }
  void on_new_window_requested(NewWindowRequested& r) override {
    // Only a request the user started is deferred. The script travels with the deferral and shows
    // up in the outcome's first_scripts.
    if (r.user_initiated) pending = r.defer({{"first();"}});
  }
  void on_permission_requested(PermissionRequested& r) override {
    if (r.kind == PermissionKind::Notifications) {
      held = r.defer();
    } else if (r.kind == PermissionKind::Geolocation) {
      r.allow();
    }
  }
  void on_download_starting(DownloadStarting& r) override {
    if (r.url.ends_with(".exe")) {
      r.cancel();
    } else {
      download = r.accept("/dl/" + r.url.substr(r.url.rfind('/') + 1), nullptr);
    }
  }
  void on_context_menu_requested(ContextMenuRequested& r) override {
    if (!r.target.link_url.empty()) menu = r.defer();
  }
  void on_message(const PageMessage& m) override { messages.push_back(m.origin + " " + m.text); }

  std::unique_ptr<PendingNewWindow> pending;
  std::unique_ptr<PendingPermission> held;
  std::unique_ptr<Download> download;
  std::unique_ptr<PendingContextMenu> menu;
  std::vector<std::string> messages;
};

struct Fixture : ::testing::Test {
  Fixture() : platform(clock) {}
  std::unique_ptr<Window> make_window(const std::string& title = "w") {
    WindowOptions o;
    o.title = title;
    o.inner_size = {640, 420};
    return std::move(platform.windows().create_window(o).value());
  }
  std::shared_ptr<WebEnvironment> env(const std::string& name = "talvo-ui") {
    return platform.web().environment({name, "/data/" + name}).value();
  }
  // A view in a window of its own, reporting to the observer: the engine's side of it.
  fake::FakeWebView& observed_view(std::shared_ptr<WebViewObserver> observer) {
    windows.push_back(make_window());
    WebViewOptions o;
    o.observer = std::move(observer);
    views.push_back(env("talvo-p1")->create_view(*windows.back(), std::move(o)).value());
    // The engine's side of the view just created is the last in the list, so nothing may create
    // another view between the two lines.
    return *platform.web().views().back();
  }
  // Declaration order matters here: the platform is built on the clock, so the clock comes first.
  // Destruction runs the other way, so views go before windows, windows before the platform, and
  // the clock last.
  core::ManualClock clock;
  FakePlatform platform;
  std::vector<std::unique_ptr<Window>> windows;
  std::vector<std::unique_ptr<WebView>> views;  // dropped before their windows
};

TEST_F(Fixture, RecordsCallsAndFailsWhatTheTestPlans) {
  auto window = make_window("Talvo Browser");
  auto observer = std::make_shared<Observer>();
  WebViewOptions o;
  o.url = "talvo://localhost/shell";
  o.observer = observer;
  auto view = env()->create_view(*window, std::move(o)).value();
  ASSERT_TRUE(view->navigate("https://a.example/"));
  // Plans two failures: the calls for b and c fail with this message, and the one for d goes
  // through again.
  platform.recorder().fail("navigate", "mất mạng", 2);
  EXPECT_EQ(view->navigate("https://b.example/").error().message(), "mất mạng");
  EXPECT_FALSE(view->navigate("https://c.example/"));
  EXPECT_TRUE(view->navigate("https://d.example/"));
  EXPECT_EQ(view->url(), "https://d.example/");
  // A count of 0 does not switch the failure off: the create_view below still fails.
  platform.recorder().fail("create_view", "hỏng", 0);
  WebViewOptions again;
  EXPECT_FALSE(env()->create_view(*window, std::move(again)));
  EXPECT_TRUE(platform.recorder().called("create window Talvo Browser"));
  // Views are numbered from 1 in the recorder's lines, and a call is recorded with its argument.
  EXPECT_TRUE(platform.recorder().called("view 1 navigate https://a.example/"));
}

TEST_F(Fixture, RequestsReportWhatTheObserverAnswered) {
  auto observer = std::make_shared<Observer>();
  auto& view = observed_view(observer);

  EXPECT_FALSE(view.fire_navigation_starting("http://plain.example/"));
  // The observer does nothing for https, and a navigation nobody cancels goes ahead.
  EXPECT_TRUE(view.fire_navigation_starting("https://safe.example/"));

  auto geo = view.fire_permission("https://maps.example", PermissionKind::Geolocation);
  EXPECT_EQ(geo->allowed, true);
  auto cam = view.fire_permission("https://x.example", PermissionKind::Camera);
  EXPECT_EQ(cam->allowed, false);  // left unanswered: refused
  auto note = view.fire_permission("https://x.example", PermissionKind::Notifications);
  // The outcome stays open while deferred. The test holds the same outcome that the later answer
  // fills in, so the change made through the observer's held object is seen here.
  EXPECT_TRUE(note->deferred);
  EXPECT_FALSE(note->allowed);
  observer->held->answer(true);
  EXPECT_EQ(note->allowed, true);

  auto exe = view.fire_download("https://x.example/tool.exe", "/home/u/Downloads/tool.exe");
  EXPECT_TRUE(exe->cancelled);
  auto pdf = view.fire_download("https://x.example/a.pdf", "/home/u/Downloads/a.pdf");
  EXPECT_EQ(pdf->path, "/dl/a.pdf");
  // Asserted, not just expected, because the pointer is followed below.
  ASSERT_NE(pdf->download, nullptr);
  // The observer's download and the one in the outcome share their state: a pause on one side is
  // the interrupt reason on the other.
  observer->download->pause();
  EXPECT_EQ(pdf->download->interrupt_reason(), DownloadInterruptReason::UserPaused);

  // This target has no link, so the observer leaves the menu alone and it counts as not handled.
  // The next one carries a link URL and is deferred.
  auto plain = view.fire_context_menu({ContextKind::Page, "https://x.example/"});
  EXPECT_FALSE(plain->handled);
  auto link = view.fire_context_menu({ContextKind::Page, "https://x.example/", "https://y.example/"});
  EXPECT_TRUE(link->handled && link->deferred && !link->completed);
  observer->menu.reset();  // dropped unanswered: closed without a command
  EXPECT_TRUE(link->completed);
  EXPECT_FALSE(link->command);

  view.fire_message("{\"t\":\"x\"}", "https://x.example/a", "https://x.example");
  EXPECT_EQ(observer->messages, (std::vector<std::string>{"https://x.example {\"t\":\"x\"}"}));
}

TEST_F(Fixture, DeferredNewWindowIsAdoptedOrDropped) {
  auto window = make_window();
  auto observer = std::make_shared<Observer>();
  WebViewOptions o;
  o.observer = observer;
  auto env_p1 = env("talvo-p1");
  auto opener = env_p1->create_view(*window, std::move(o)).value();
  // The opener is the first view this test creates, so its fake side is at the front of the list.
  auto& fake_opener = *platform.web().views().front();

  // The observer ignores requests the user did not start, so its pending member stays empty here.
  auto refused = fake_opener.fire_new_window("https://ad.example/", /*user_initiated=*/false);
  EXPECT_FALSE(refused->deferred);

  auto outcome = fake_opener.fire_new_window("https://login.example/");
  // Asserted because the next line takes the front of the script list, which is undefined on an
  // empty one.
  ASSERT_TRUE(outcome->deferred);
  EXPECT_EQ(outcome->first_scripts.front().source, "first();");

  // A page of one environment cannot be shown through another.
  WebViewOptions wrong;
  // Ownership moves into the options, and from there into the create_view call, so a refused call
  // also decides the fate of the pending page.
  wrong.adopt = std::move(observer->pending);
  auto elsewhere = env("talvo-p2")->create_view(*window, std::move(wrong));
  EXPECT_FALSE(elsewhere);
  // The pending page is not lost with the refused options: the engine shows it its own way.
  EXPECT_TRUE(outcome->opened_default);
  EXPECT_FALSE(outcome->dropped);

  // The first pending page is used up by the refused call, so adopting needs a second request.
  auto again = fake_opener.fire_new_window("https://login.example/");
  WebViewOptions right;
  right.adopt = std::move(observer->pending);
  auto popup = env_p1->create_view(*window, std::move(right)).value();
  EXPECT_TRUE(again->adopted);
  EXPECT_FALSE(again->dropped);
  // The options named no URL: the popup's address is that of the adopted page.
  EXPECT_EQ(popup->url(), "https://login.example/");
}

// An observer that keeps the requests themselves, to answer them after the call.
class Hoarder final : public WebViewObserver {
 public:
  // Moves the whole request out of the engine's call, which leaves the member usable as an object
  // but no longer tied to a running call.
  void on_new_window_requested(NewWindowRequested& r) override { window = std::move(r); }
  void on_permission_requested(PermissionRequested& r) override { permission = std::move(r); }
  void on_download_starting(DownloadStarting& r) override { download = std::move(r); }
  void on_context_menu_requested(ContextMenuRequested& r) override { menu = std::move(r); }

  NewWindowRequested window;
  PermissionRequested permission;
  DownloadStarting download;
  ContextMenuRequested menu;
};

// Requests can be moved but not copied, so there are never two objects that could both answer the
// same one.
static_assert(!std::is_copy_constructible_v<NewWindowRequested> && !std::is_copy_assignable_v<NewWindowRequested>);
static_assert(!std::is_copy_constructible_v<PermissionRequested> && !std::is_copy_assignable_v<PermissionRequested>);
static_assert(!std::is_copy_constructible_v<DownloadStarting> && !std::is_copy_assignable_v<DownloadStarting>);
static_assert(!std::is_copy_constructible_v<ContextMenuRequested> && !std::is_copy_assignable_v<ContextMenuRequested>);

TEST_F(Fixture, ARequestKeptPastItsCallAnswersNothing) {
  auto observer = std::make_shared<Hoarder>();
  auto& view = observed_view(observer);

  // Each fire call returns after the observer has been called, so by the lines below all four
  // requests have outlived their calls.
  auto opened = view.fire_new_window("https://login.example/");
  auto asked = view.fire_permission("https://x.example", PermissionKind::Camera);
  auto fetched = view.fire_download("https://x.example/a.pdf", "/home/u/Downloads/a.pdf");
  auto menu = view.fire_context_menu({ContextKind::Page, "https://x.example/", "https://y.example/"});

  // The hooks went with the requests, but the calls they belonged to are over.
  EXPECT_EQ(observer->window.defer(), nullptr);
  EXPECT_EQ(observer->permission.defer(), nullptr);
  EXPECT_EQ(observer->download.accept("/dl/a.pdf", nullptr), nullptr);
  EXPECT_EQ(observer->menu.defer(), nullptr);
  EXPECT_FALSE(opened->deferred);
  EXPECT_FALSE(asked->deferred);
  EXPECT_EQ(asked->allowed, false);  // refused, as when left unanswered
  EXPECT_FALSE(fetched->accepted);
  // The late accept did not write its path: the outcome still has the suggested one, not
  // "/dl/a.pdf".
  EXPECT_EQ(fetched->path, "/home/u/Downloads/a.pdf");
  EXPECT_FALSE(menu->deferred);
}

TEST_F(Fixture, WindowsReportGeometryChangesAndReleaseTheirViews) {
  auto main = make_window();
  auto second = make_window();
  WebViewOptions o;
  auto view = env()->create_view(*main, std::move(o)).value();
  ASSERT_TRUE(view->reparent(*second));
  EXPECT_EQ(view->host_window(), second->id());

  auto* fw = platform.windows().window(main->id());
  // The window starts at 640 by 420, below this minimum in both directions, so it grows to 700 by
  // 500 at once and queues a resize.
  fw->set_min_inner_size({700, 500});
  // The asked 300 by 300 is raised to 700 by 500, which the window already has. Only the position
  // changes, so this adds one move event and no second resize.
  fw->set_client_rect({10, 20, 300, 300});  // held at the minimum size
  EXPECT_EQ(fw->client_size(), (PhysicalSize{700, 500}));
  EXPECT_EQ(platform.loop().queued(), 2u);  // resized to the minimum, then moved

  // The window goes while the view is still in it. The view object lives on without a host: window
  // id 0 and not visible.
  second.reset();
  EXPECT_EQ(view->host_window(), 0u);
  EXPECT_FALSE(view->visible());
  EXPECT_TRUE(platform.recorder().called("window 2 destroy"));
}

TEST_F(Fixture, EnvironmentsAreSharedByNameAndStartTheEngine) {
  // Has to come before the first environment, because creating one starts the engine and fixes the
  // arguments; the later call is refused and leaves the list as it was.
  ASSERT_TRUE(platform.web().set_browser_arguments({"--enable-smooth-scrolling"}));
  auto a = env("talvo-ui");
  EXPECT_EQ(a, env("talvo-ui"));
  // The same name with the third option set gives a separate environment, not the shared one.
  EXPECT_NE(a, platform.web().environment({"talvo-ui", "", true}).value());
  // A name is bound to the data folder it was first opened with, so another folder under that name
  // is refused.
  EXPECT_FALSE(platform.web().environment({"talvo-ui", "/elsewhere"}));
  EXPECT_FALSE(platform.web().set_browser_arguments({"--late"}));
  EXPECT_EQ(platform.web().browser_arguments(), (std::vector<std::string>{"--enable-smooth-scrolling"}));

  auto* fake_env = platform.web().find_environment("talvo-ui");
  a->set_request_interceptor([](InterceptedRequest& r) {
    if (r.resource_type == ResourceType::Script) r.block();
    // Runs for blocked requests too, since block does not leave the function. Every request that
    // reaches the interceptor therefore gets this header, and a verdict without headers shows that
    // it was never called.
    r.set_header("Sec-GPC", "1");
  });
  auto verdict = fake_env->intercept("https://ads.example/a.js", ResourceType::Script);
  EXPECT_TRUE(verdict.blocked);
  EXPECT_EQ(verdict.headers.front().first, "Sec-GPC");
  // The program's own pages, in either form, never reach the interceptor.
  for (const char* url : {"https://talvo.localhost/ui/shell.js", "talvo://localhost/ui/shell.js"}) {
    auto internal = fake_env->intercept(url, ResourceType::Script);
    EXPECT_FALSE(internal.blocked) << url;
    EXPECT_TRUE(internal.headers.empty()) << url;
  }
  // The host must match as a whole. This one merely starts with the internal name, so it is
  // treated as an ordinary site and its script is blocked.
  EXPECT_TRUE(fake_env->intercept("https://talvo.localhost.example/a.js", ResourceType::Script).blocked);
}

TEST_F(Fixture, SchemeHandlerSeesTheInternalOriginForBothForms) {
  std::vector<std::string> asked;
  platform.web().set_scheme_handler([&](const SchemeRequest& r) -> std::optional<SchemeResponse> {
    asked.push_back(r.url + " | " + r.path + " | " + r.query);
    // An empty answer makes serve fail for that URL, though the handler was asked.
    if (r.path == "/missing") return std::nullopt;
    return SchemeResponse{"text/plain; charset=utf-8", "ok", nullptr};
  });
  // The handler gets the https form of the address. The fragment "#top" is cut off, and the query
  // arrives without its question mark.
  EXPECT_TRUE(platform.web().serve("talvo://localhost/shell?x=1#top"));
  // With no path in the address, the handler still sees "/" as the path, while the URL is passed
  // on without a trailing slash.
  EXPECT_TRUE(platform.web().serve("https://talvo.localhost"));
  EXPECT_FALSE(platform.web().serve("talvo://localhost/missing"));
  EXPECT_FALSE(platform.web().serve("https://talvo.localhost.evil.example/"));
  // Three entries for four calls: the address on the foreign host was turned down before the
  // handler was asked.
  EXPECT_EQ(asked, (std::vector<std::string>{"https://talvo.localhost/shell?x=1 | /shell | x=1",
                                             "https://talvo.localhost | / | ",
                                             "https://talvo.localhost/missing | /missing | "}));
}

}  // namespace
}  // namespace talvo_browser::platform
