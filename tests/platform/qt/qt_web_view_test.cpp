// Web views on the real engine, offscreen: the program's pages through the scheme, messages
// both ways with the sender's origin, document-creation scripts, deferred new windows,
// captures, moves between windows, and a renderer that dies.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

#include <signal.h>

#include "loopback_server.h"
#include "qt_test_support.h"

namespace talvo_browser::platform {
namespace {

using testing::LoopbackServer;
using testing::qt::make_environment;
using testing::qt::make_window;
using testing::qt::RecordingObserver;
using testing::qt::run_for;
using testing::qt::run_until;

constexpr std::string_view kPage = "https://talvo.localhost/index.html";

// The observer exists before the view, so a test can set it up or refer to it first. Members are
// destroyed in reverse order: the view goes while this share of its observer is still held.
struct View {
  std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
  std::unique_ptr<WebView> view;
};

// Lets only the program's pages load, as the chrome's views do.
struct UiOnly final : RecordingObserver {
  // The address is noted before it is judged, so cancelled navigations can be found in the list as
  // well.
  void on_navigation_starting(NavigationStarting& r) override {
    asked.push_back(r.url);
    if (!r.url.starts_with("https://talvo.localhost/")) r.cancel();
  }
  std::vector<std::string> asked;
};

// The returned View and the web view share the observer, which is how a test reads what was
// reported. If the view cannot be made, the test is marked as failed and the View comes back with
// a null view, so callers must not use it then.
View open(WebEnvironment& env, Window& window, std::string url, LogicalRect bounds = {0, 0, 400, 300},
          std::vector<DocumentScript> scripts = {}, std::shared_ptr<RecordingObserver> observer = nullptr) {
  View v;
  if (observer) v.observer = std::move(observer);
  WebViewOptions o;
  o.bounds = bounds;
  o.url = std::move(url);
  o.observer = v.observer;
  o.document_scripts = std::move(scripts);
  auto made = env.create_view(window, std::move(o));
  EXPECT_TRUE(made) << made.error().message();
  if (made) v.view = std::move(*made);
  return v;
}

// Asks for both the engine's report of the load and the page's own greeting, so a test need not
// rely on which of the two comes first.
bool loaded(const View& v) {
  return !v.observer->completed.empty() && v.observer->message_with("\"hello\"") != nullptr;
}

TEST(QtWebView, PagesOfTheSchemeTalkBothWaysWithTheirOrigin) {
  auto env = make_environment("talvo-test-pages");
  auto window = make_window();
  // The document script runs before the page's own and can already post.
  std::vector<DocumentScript> scripts{{"window.__docScript = 'yes'; ipc.postMessage('early');"}};
  View first = open(*env, *window, std::string(kPage), {0, 0, 400, 300}, scripts);
  auto ui_only = std::make_shared<UiOnly>();
  // This view is opened by the engine's form of the address, the first by the core's. The query
  // tells the two pages apart, and the observer cancels anything outside the program's origin.
  View second = open(*env, *window, "talvo://localhost/index.html?second", {400, 0, 400, 300}, {}, ui_only);
  ASSERT_TRUE(run_until([&] { return loaded(first) && loaded(second); })) << "the pages did not load";

  const PageMessage* hello = first.observer->message_with("\"hello\"");
  EXPECT_EQ(hello->origin, "https://talvo.localhost");
  EXPECT_EQ(hello->source, kPage);
  EXPECT_NE(hello->text.find("\"doc\":\"yes\""), std::string::npos) << hello->text;
  EXPECT_NE(hello->text.find("Xin chào thế giới"), std::string::npos) << hello->text;
  // The page puts the reply's text into a JSON message, so its quotes arrive escaped: the text
  // matched is "xhr":"{\"ok\":true}".
  EXPECT_NE(hello->text.find("\"xhr\":\"{\\\"ok\\\":true}\""), std::string::npos) << hello->text;
  EXPECT_NE(hello->text.find("\"img\":\"loaded\""), std::string::npos) << hello->text;
  EXPECT_NE(hello->text.find("\"fetch\":\"ok\""), std::string::npos) << hello->text;
  // The scheme handler has no answer for an unknown name, and the page must see that as a failed
  // request rather than an empty success.
  EXPECT_NE(hello->text.find("\"missing\":\"failed\""), std::string::npos) << hello->text;
  ASSERT_FALSE(first.observer->messages.empty());
  // Being first in the list shows that the document script could post before the page's own script
  // had sent anything.
  EXPECT_EQ(first.observer->messages.front().text, "early");
  EXPECT_TRUE(first.observer->completed.back().success);
  // The core sees one origin for the program's pages, whichever form it asked for.
  EXPECT_EQ(second.view->url(), "https://talvo.localhost/index.html?second");
  EXPECT_EQ(second.observer->message_with("\"hello\"")->origin, "https://talvo.localhost");
  EXPECT_EQ(first.view->title(), "Trang thử");

  first.view->execute_script("__talvoReceive({\"n\": 1})");
  std::optional<Result<std::string>> value;
  first.view->evaluate_script("({a: [1, 'x'], b: null})", [&](Result<std::string> r) { value = std::move(r); });
  // The message sent into the page and the script's value come back by separate ways, so the wait
  // is for both, in either order.
  ASSERT_TRUE(run_until([&] { return value && first.observer->message_with("\"answer\"") != nullptr; }));
  EXPECT_EQ(first.observer->message_with("\"answer\"")->text, "{\"t\":\"answer\",\"got\":{\"n\":1}}");
  ASSERT_TRUE(*value);
  // The outer star opens the optional and the inner one the result. The value is the JSON text of
  // what the script returned, without spaces.
  EXPECT_EQ(**value, "{\"a\":[1,\"x\"],\"b\":null}");
  EXPECT_TRUE(second.observer->message_with("\"answer\"") == nullptr);  // only the view it was sent to

  // A navigation the observer cancels leaves the page where it is.
  second.view->execute_script("location.href = 'http://127.0.0.1:9/elsewhere'");
  // The first entry is the view's own opening address, so the second is the navigation to be
  // refused.
  ASSERT_TRUE(run_until([&] { return ui_only->asked.size() >= 2; }));
  EXPECT_EQ(ui_only->asked.back(), "http://127.0.0.1:9/elsewhere");
  // Nothing announces that a page stayed where it was, so the loop runs a little longer to let a
  // wrongly started load show itself.
  run_for(200);
  EXPECT_EQ(second.view->url(), "https://talvo.localhost/index.html?second");
  EXPECT_EQ(second.view->committed_url(), "https://talvo.localhost/index.html?second");
  // The engine's report of the refused load names the page that stays, not the one asked for.
  ASSERT_FALSE(second.observer->completed.empty());
  EXPECT_EQ(second.observer->completed.back().url, "https://talvo.localhost/index.html?second");

  // A page the scheme does not have fails to load: the engine's error page is no page of ours.
  std::size_t before = second.observer->completed.size();
  ASSERT_TRUE(second.view->navigate("https://talvo.localhost/missing.html"));
  ASSERT_TRUE(run_until([&] { return second.observer->completed.size() > before; }));
  EXPECT_FALSE(second.observer->completed.back().success);
  // After a failed load the two addresses part: url() gives what was asked for, while
  // committed_url() is empty because no page of that address was committed.
  EXPECT_EQ(second.view->url(), "https://talvo.localhost/missing.html");
  EXPECT_EQ(second.view->committed_url(), "");
}

// A web page has no channel of its own to speak the protocol on: it reports through the one
// sender the program's scripts use, and goes back to a program page while it keeps sending. What
// it sends is its own, never the program page's, even as the program page commits.
constexpr char kForger[] = R"(<!doctype html><meta charset="utf-8"><body><script>
__talvoSend({t: 'forger ready', channel: window.qt && qt.webChannelTransport ? 'yes' : 'no', ipc: typeof window.ipc});
window.attack = function () {
  var n = 0;
  setInterval(function () { __talvoSend({t: 'forged ' + n++}); }, 1);
  setTimeout(function () { history.back(); }, 20);
};
</script></body>)";

// The view goes from the program page to the web page and back by history, while the web page
// keeps sending. Messages still under way when the program page commits are the point of the test:
// each must carry the origin of the page that sent it, not of the page now shown.
TEST(QtWebView, AWebPageCannotPostAsTheProgramPageItGoesBackTo) {
  LoopbackServer server({{"/forger", {"text/html; charset=utf-8", kForger}}});
  auto env = make_environment("talvo-test-forger");
  auto window = make_window();
  View v = open(*env, *window, std::string(kPage));
  ASSERT_TRUE(run_until([&] { return loaded(v); }));
  ASSERT_TRUE(v.view->navigate(server.url("/forger")));
  ASSERT_TRUE(run_until([&] { return v.observer->message_with("forger ready") != nullptr; }));
  // The web page must find neither the engine's channel object nor the ipc object, which leaves it
  // the one sender function.
  EXPECT_NE(v.observer->message_with("forger ready")->text.find(R"("channel":"no","ipc":"undefined")"),
            std::string::npos)
      << v.observer->message_with("forger ready")->text;
  // The script sends about once a millisecond and asks to go back after 20 ms, so messages are
  // under way on both sides of the change of page.
  v.view->execute_script("attack()");
  auto hellos = [&] {
    return std::count_if(v.observer->messages.begin(), v.observer->messages.end(),
                         [](const PageMessage& m) { return m.text.find("\"hello\"") != std::string::npos; });
  };
  // One greeting came from the first load and the second comes when the program page runs again,
  // so two means that the return is complete.
  ASSERT_TRUE(run_until([&] { return hellos() == 2; })) << "the program page did not come back";
  EXPECT_EQ(v.view->url(), kPage);
  EXPECT_EQ(v.view->committed_url(), kPage);
  const std::string web_origin = "http://127.0.0.1:" + std::to_string(server.port());
  // Every forged message is checked, not just the last, since a wrong origin may appear only on
  // the few that arrive around the commit.
  for (const PageMessage& m : v.observer->messages) {
    if (m.text.find("forged") == std::string::npos) continue;
    EXPECT_EQ(m.origin, web_origin) << m.text;
  }
}

TEST(QtWebView, NewWindowAnsweredLaterKeepsItsOpener) {
  auto env = make_environment("talvo-test-popup");
  auto window = make_window();
  // Takes the request over with defer() and lets the callback return without an answer. The
  // pending object is what a later create_view needs to complete the request, so it is kept here
  // until then.
  struct Opener final : RecordingObserver {
    void on_new_window_requested(NewWindowRequested& r) override {
      url = r.url;
      pending = r.defer();
    }
    std::string url;
    std::unique_ptr<PendingNewWindow> pending;
  };
  auto opener_observer = std::make_shared<Opener>();
  WebViewOptions o;
  o.bounds = {0, 0, 400, 300};
  o.url = std::string(kPage);
  o.observer = opener_observer;
  auto opener = std::move(env->create_view(*window, std::move(o)).value());
  ASSERT_TRUE(run_until([&] { return opener_observer->message_with("\"hello\"") != nullptr; }));

  opener->execute_script("window.open('/popup.html')");
  ASSERT_TRUE(run_until([&] { return opener_observer->pending != nullptr; })) << "no new-window request";
  EXPECT_EQ(opener_observer->url, "https://talvo.localhost/popup.html");
  run_for(300);  // the answer comes later

  auto popup_window = make_window(400, 300);
  View popup;
  WebViewOptions po;
  // No address is set: the new view adopts the pending request and gets its page from there. The
  // request is moved in, so it can be answered once.
  po.bounds = {0, 0, 400, 300};
  po.observer = popup.observer;
  po.adopt = std::move(opener_observer->pending);
  popup.view = std::move(env->create_view(*popup_window, std::move(po)).value());
  ASSERT_TRUE(run_until([&] { return popup.observer->message_with("\"popup\"") != nullptr; }));
  // The page itself reports that it has an opener, which shows that the late answer kept the link
  // between the two windows.
  EXPECT_EQ(popup.observer->message_with("\"popup\"")->text, "{\"t\":\"popup\",\"hasOpener\":true}");
  EXPECT_EQ(popup.view->url(), "https://talvo.localhost/popup.html");
  EXPECT_FALSE(popup.observer->sources.empty());
}

// Takes the windows a page opens, for a view of the test to show.
struct WindowTaker final : RecordingObserver {
  void on_new_window_requested(NewWindowRequested& r) override {
    asked.push_back(r.url);
    pending = r.defer();
  }
  std::vector<std::string> asked;
  std::unique_ptr<PendingNewWindow> pending;
};

// The program's pages opened beside another share its renderer and nothing more: no opener,
// each its own channel and origin. A web page never gets that renderer, nor do its windows.
TEST(QtWebView, AProgramPageBesideAnotherSharesOnlyItsRenderer) {
  LoopbackServer server({{"/web", {"text/html; charset=utf-8", "<!doctype html><title>web</title>"}}});
  auto env = make_environment("talvo-test-beside");
  auto window = make_window();
  auto shell_observer = std::make_shared<WindowTaker>();
  View shell = open(*env, *window, std::string(kPage), {0, 0, 400, 300}, {}, shell_observer);
  auto beside = [&](std::string url, std::shared_ptr<RecordingObserver> observer = nullptr) {
    View v;
    if (observer) v.observer = std::move(observer);
    WebViewOptions o;
    o.bounds = {400, 0, 400, 300};
    o.url = std::move(url);
    o.observer = v.observer;
    o.renderer_of = shell.view.get();
    v.view = env->create_view(*window, std::move(o)).value();
    return v;
  };
  auto popup_message = [](const View& v) { return v.observer->message_with("\"popup\""); };
  // Made while the shell's page still loads: it waits for that page.
  View early = beside("https://talvo.localhost/popup.html?early");
  ASSERT_TRUE(run_until([&] { return loaded(shell) && popup_message(early) != nullptr; }));
  View late = beside("https://talvo.localhost/popup.html?late");
  auto web_observer = std::make_shared<WindowTaker>();
  View web = beside(server.url("/web"), web_observer);
  ASSERT_TRUE(run_until([&] {
    return popup_message(late) != nullptr && !web.observer->completed.empty() && web.view->renderer_pid() &&
           early.view->renderer_pid() && late.view->renderer_pid();
  }));

  const std::optional<std::int64_t> shared = shell.view->renderer_pid();
  ASSERT_TRUE(shared);
  for (const View* v : {&early, &late}) {
    EXPECT_EQ(v->view->renderer_pid(), shared);
    EXPECT_EQ(popup_message(*v)->text, R"({"t":"popup","hasOpener":false})");
    EXPECT_EQ(popup_message(*v)->origin, "https://talvo.localhost");
  }
  EXPECT_EQ(late.view->url(), "https://talvo.localhost/popup.html?late");
  EXPECT_NE(web.view->renderer_pid(), shared);
  EXPECT_TRUE(shell_observer->asked.empty()) << "the windows opened for the pages beside were reported";
  EXPECT_EQ(popup_message(shell), nullptr);

  web.view->execute_script("window.open('/web?child')");
  ASSERT_TRUE(run_until([&] { return web_observer->pending != nullptr; }));
  View child;
  WebViewOptions co;
  co.bounds = {0, 300, 400, 300};
  co.observer = child.observer;
  co.adopt = std::move(web_observer->pending);
  child.view = env->create_view(*window, std::move(co)).value();
  ASSERT_TRUE(run_until([&] { return !child.observer->completed.empty() && child.view->renderer_pid(); }));
  EXPECT_NE(child.view->renderer_pid(), shared);
}

// The opener goes while a page waits to be opened beside it (a window closing, the program
// quitting): the engine answers the opener's pending script calls while it is torn down, after
// the opener's own members have gone, and the page waiting loads on its own.
TEST(QtWebView, APageWaitingBesideAnOpenerThatGoesLoadsOnItsOwn) {
  auto env = make_environment("talvo-test-beside-gone");
  auto window = make_window();
  View shell = open(*env, *window, std::string(kPage), {0, 0, 400, 300});
  ASSERT_TRUE(run_until([&] { return loaded(shell); }));
  View waiting;
  WebViewOptions o;
  o.bounds = {400, 0, 400, 300};
  o.url = "https://talvo.localhost/popup.html?waiting";
  o.observer = waiting.observer;
  o.renderer_of = shell.view.get();
  waiting.view = env->create_view(*window, std::move(o)).value();
  shell.view.reset();
  EXPECT_TRUE(run_until([&] { return waiting.observer->message_with("\"popup\"") != nullptr; }));
}

TEST(QtWebView, CaptureGivesAJpegOfThePage) {
  auto env = make_environment("talvo-test-capture");
  auto window = make_window();
  View v = open(*env, *window, std::string(kPage));
  ASSERT_TRUE(run_until([&] { return loaded(v); }));
  run_for(200);  // let the first frame paint
  std::optional<Result<std::vector<std::uint8_t>>> shot;
  v.view->capture_preview([&](Result<std::vector<std::uint8_t>> r) { shot = std::move(r); });
  ASSERT_TRUE(run_until([&] { return shot.has_value(); }));
  ASSERT_TRUE(*shot) << shot->error().message();
  const auto& jpeg = **shot;
  ASSERT_GT(jpeg.size(), 4u);
  // A JPEG stream starts with the bytes FF D8. Decoding it below then checks that the rest is a
  // whole picture.
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  QImage image = QImage::fromData(jpeg.data(), static_cast<int>(jpeg.size()), "JPG");
  ASSERT_FALSE(image.isNull());
  // The picture has the size of the view's bounds, not that of the 800 by 600 window around it.
  EXPECT_EQ(image.size(), QSize(400, 300));
  QColor c = image.pixelColor(200, 280);  // the page's blue, not an empty white or black
  // JPEG is lossy, so each channel may be off by 12: red 0x33 is 51 and passes from 39 to 63. An
  // empty white (255) or black (0) picture fails on all three.
  EXPECT_NEAR(c.red(), 0x33, 12);
  EXPECT_NEAR(c.green(), 0x66, 12);
  EXPECT_NEAR(c.blue(), 0xcc, 12);

  v.view->set_visible(false);
  std::optional<Result<std::vector<std::uint8_t>>> hidden;
  v.view->capture_preview([&](Result<std::vector<std::uint8_t>> r) { hidden = std::move(r); });
  ASSERT_TRUE(run_until([&] { return hidden.has_value(); }));
  EXPECT_FALSE(*hidden);  // only a shown page can be captured
  // Freezing is accepted only while the view is hidden. Once it is shown again, the same call
  // below is refused.
  EXPECT_TRUE(v.view->set_lifecycle(Lifecycle::Frozen));
  EXPECT_EQ(v.view->lifecycle(), Lifecycle::Frozen);
  v.view->set_visible(true);
  EXPECT_FALSE(v.view->set_lifecycle(Lifecycle::Frozen));
}

TEST(QtWebView, MovesToAnotherWindowWithoutReloading) {
  auto env = make_environment("talvo-test-move");
  auto first_window = make_window();
  auto second_window = make_window();
  View v = open(*env, *first_window, std::string(kPage));
  ASSERT_TRUE(run_until([&] { return loaded(v); }));
  // Reads a variable that lives in the page's script, running the loop until the value is back.
  // Captured locals are enough here because the function waits for the callback before it returns.
  auto state = [&] {
    std::optional<Result<std::string>> s;
    v.view->evaluate_script("String(window.__state)", [&](Result<std::string> r) { s = std::move(r); });
    EXPECT_TRUE(run_until([&] { return s.has_value(); }));
    return s && *s ? **s : std::string("none");
  };
  std::string before = state();
  // The number of finished loads is taken before the move; if it is the same afterwards, the page
  // was not loaded again.
  std::size_t loads = v.observer->completed.size();
  ASSERT_TRUE(v.view->reparent(*second_window));
  EXPECT_EQ(v.view->host_window(), second_window->id());
  // A reload would not show at once, so the loop gets time to report one before the state and the
  // count are compared.
  run_for(200);
  EXPECT_EQ(state(), before);
  EXPECT_EQ(v.observer->completed.size(), loads);

  // A window that goes does not take the view with it.
  second_window.reset();
  // With its window gone the view has no host, which is reported as 0. It stays usable and can be
  // given to another window, its page state unchanged.
  EXPECT_EQ(v.view->host_window(), 0u);
  ASSERT_TRUE(v.view->reparent(*first_window));
  EXPECT_EQ(state(), before);
}

TEST(QtWebView, KilledRendererIsReported) {
  auto env = make_environment("talvo-test-crash");
  auto window = make_window();
  View v = open(*env, *window, std::string(kPage));
  // The process id is optional, so the wait includes it; the kill below needs a real one.
  ASSERT_TRUE(run_until([&] { return loaded(v) && v.view->renderer_pid(); }));
  // SIGKILL cannot be caught or handled, so the renderer has no chance to end in an orderly way,
  // and the reported exit must not be Normal.
  ASSERT_EQ(::kill(static_cast<pid_t>(*v.view->renderer_pid()), SIGKILL), 0);
  ASSERT_TRUE(run_until([&] { return !v.observer->failures.empty(); })) << "no crash report";
  EXPECT_EQ(v.observer->failures.front().kind, ProcessFailureKind::RenderProcessExited);
  EXPECT_NE(v.observer->failures.front().exit, ProcessExit::Normal);
}

// A page whose script spins is reported once as not answering; a hidden page is not checked.
TEST(QtWebView, ASpinningPageIsReportedOnceAsNotAnswering) {
  auto env = make_environment("talvo-test-hang");
  auto window = make_window();
  View v = open(*env, *window, std::string(kPage));
  ASSERT_TRUE(run_until([&] { return loaded(v); }));
  // The timer lets the call that starts the script finish first. The loop then keeps the page's
  // thread busy for 8 seconds, during which it can answer nothing.
  const std::string spin = "setTimeout(() => { const end = Date.now() + 8000; while (Date.now() < end) {} }, 0)";
  auto hangs = [&] {
    return std::ranges::count_if(v.observer->failures, [](const ProcessFailed& f) {
      return f.kind == ProcessFailureKind::RenderProcessUnresponsive;
    });
  };
  v.view->set_visible(false);
  v.view->execute_script(spin);
  // Longer than the 8 seconds of spinning, so the page is free again before it is shown. Otherwise
  // the rest of the hidden spin could be counted against the visible page.
  run_for(9000);
  EXPECT_EQ(hangs(), 0);
  v.view->set_visible(true);
  v.view->execute_script(spin);
  ASSERT_TRUE(run_until([&] { return hangs() > 0; }, 9000)) << "no hang reported";
  // The page may still be spinning after the first report, so these 3 seconds leave room for a
  // second one, which must not come.
  run_for(3000);
  EXPECT_EQ(hangs(), 1);
}

}  // namespace
}  // namespace talvo_browser::platform
