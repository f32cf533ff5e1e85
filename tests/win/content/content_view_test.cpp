/*
 * Creates content views over the fake engine, fires the engine's reports at them and checks the
 * events posted for the main loop. The rules tested cover which navigations, windows, messages and
 * downloads a page may cause, with trust in the program's own pages following the committed
 * document. Requests that need an answer later, such as sign-in windows, download places and
 * context menus, are held under an id that the event carries and are finished through that id.
 * Posted events gather until they are taken, so tests empty the queue before the part they
 * measure.
 */
#include "win/content/content_view.h"

#include <gtest/gtest.h>

#include "app_state_fixture.h"
#include "platform/fake/fake_web.h"
#include "posted_events.h"
#include "test_support.h"
#include "win/content/context_menu.h"
#include "win/content/downloads.h"
#include "win/wiring/loop/content_messages.h"
#include "win/content/new_window.h"
#include "win/content/request_filter.h"

namespace talvo_browser::win::content {
namespace {

using app::AppEvent;
using platform::fake::FakeWebView;

// The views made here belong to tab 7, the id expected in every event they post, and save
// downloads under "/dl" unless a test names another folder.
class ContentViewTest : public ::testing::Test {
 protected:
  ContentView make(std::string address = "https://a.example/", bool is_private = false, std::string folder = "/dl") {
    ContentViewRequest r;
    r.profile_name = "talvo-default";
    r.address = std::move(address);
    r.page_helper_script = "helper()";
    r.download_folder = std::move(folder);
    r.tab_id = 7;
    r.is_private = is_private;
    auto view = create_content_view(*f_.state.window.main_window, *f_.state.environment, std::move(r),
                                    posted_.proxy(), shared_);
    EXPECT_TRUE(view.has_value());
    return std::move(*view);
  }
  // The cast is unchecked and holds because the fixture's environment creates fake views only.
  FakeWebView& fake(ContentView& v) { return static_cast<FakeWebView&>(*v.web); }

  testing::AppStateFixture f_;
  testing::PostedEvents posted_;
  // State that goes into each view at creation and is also reached by the tests: the held sign-in
  // requests and the switch for asking where to save.
  std::shared_ptr<ContentShared> shared_ = std::make_shared<ContentShared>();
};

TEST_F(ContentViewTest, CreationAddsTheHelperAndNavigatesAsTheBrowser) {
  ContentView v = make();
  auto scripts = fake(v).document_scripts();
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_EQ(scripts[0].source, "helper()");
  EXPECT_FALSE(scripts[0].isolated);
  // The picture under the pointer is noted where the page cannot plant one.
  EXPECT_EQ(scripts[1].source, kContextPictureScript);
  EXPECT_TRUE(scripts[1].isolated);
  EXPECT_EQ(scripts[2].source, brand_script("", true)) << "the privacy signal, with no brand version known";
  EXPECT_EQ(fake(v).url(), "https://a.example/");
  EXPECT_TRUE(v.state->user_navigation);
  // The mark is taken over by the navigation it announced: the tab shows the address at once.
  EXPECT_TRUE(fake(v).fire_navigation_starting("https://a.example/", platform::NavigationKind::Other));
  auto starts = posted_.take_of<AppEvent::NavStarting>();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_TRUE(starts[0].show_url);
  EXPECT_EQ(starts[0].view, 7u);
  // The mark serves one navigation only, so a later one started by the page does not pass for the
  // user's.
  EXPECT_FALSE(v.state->user_navigation);
}

TEST_F(ContentViewTest, AFailedCreationLeavesNothing) {
  const std::size_t before = f_.platform.web().views().size();
  // Makes the next create_view fail with this text, which must come back unchanged as the error,
  // with no view left behind in the engine.
  f_.platform.recorder().fail("create_view", "refused");
  ContentViewRequest r;
  r.tab_id = 3;
  r.address = "https://a.example/";
  auto view = create_content_view(*f_.state.window.main_window, *f_.state.environment, r, posted_.proxy(), shared_);
  ASSERT_FALSE(view.has_value());
  EXPECT_EQ(view.error().message(), "refused");
  EXPECT_EQ(f_.platform.web().views().size(), before);
}

TEST_F(ContentViewTest, EveryReportBecomesItsEvent) {
  ContentView v = make();
  FakeWebView& w = fake(v);
  // Drops whatever creation itself posted, so that the list below holds only the reports fired
  // here.
  posted_.take();
  w.fire_title_changed("T");
  w.fire_history_changed(true, false);
  w.fire_audible_changed(true);
  w.observer().on_favicon_changed({});
  w.observer().on_fullscreen_changed(true);
  w.observer().on_zoom_changed(1.5);
  w.observer().on_close_requested();
  w.observer().on_focused();
  w.observer().on_process_failed({platform::ProcessFailureKind::RenderProcessExited});
  w.observer().on_process_failed({platform::ProcessFailureKind::RenderProcessUnresponsive});
  w.observer().on_certificate_error({"https://bad.example/", platform::WebErrorStatus::CertificateExpired, "expired"});
  w.observer().on_navigation_completed({"https://bad.example/", false, platform::WebErrorStatus::CertificateExpired});
  std::vector<std::string_view> names;
  for (auto& e : posted_.take()) {
    names.push_back(e.name());
    EXPECT_EQ(e.view_id(), std::optional<std::uint64_t>(7)) << e.name();
  }
  // Twelve reports give fourteen events: the failed navigation at the end posts NavCompleted, then
  // SourceChanged and Security, so that the address and its security state are refreshed too. The
  // order is part of the check.
  EXPECT_EQ(names, (std::vector<std::string_view>{"TitleChanged", "HistoryChanged", "Audio", "Favicon", "Fullscreen",
                                                  "Zoom", "CloseRequested", "ContentFocused", "Crashed",
                                                  "Unresponsive", "CertError", "NavCompleted", "SourceChanged",
                                                  "Security"}));
}

TEST_F(ContentViewTest, ShortcutKeysAreTakenFromThePageOthersStay) {
  ContentView v = make();
  FakeWebView& w = fake(v);
  posted_.take();
  // True means the key is taken and the page never sees it; false leaves it to the page and posts
  // nothing. A key code of 0 matches no shortcut even with a modifier held.
  EXPECT_TRUE(w.observer().on_key_pressed({'T', true, false, false}));
  EXPECT_TRUE(w.observer().on_key_pressed({'9', false, false, true, true}));  // repeats count
  EXPECT_FALSE(w.observer().on_key_pressed({'K', true, false, false}));
  EXPECT_FALSE(w.observer().on_key_pressed({0, true, false, false}));
  const auto shortcuts = posted_.take_of<app::AppEvent::Shortcut>();
  ASSERT_EQ(shortcuts.size(), 2u);
  EXPECT_EQ(shortcuts[0].view, 7u);
  EXPECT_EQ(shortcuts[0].action, 0);
  EXPECT_EQ(shortcuts[1].action, 31);
  // The digit is passed on counted from zero, so '9' gives 8.
  EXPECT_EQ(shortcuts[1].argument, 8);
}

TEST_F(ContentViewTest, AWebPageCannotReachTheInternalPages) {
  ContentView v = make();
  FakeWebView& w = fake(v);
  // Puts the view on an ordinary web page first, since the same links are allowed from an internal
  // one.
  w.fire_navigation_starting("https://a.example/", platform::NavigationKind::Typed);
  w.fire_source_changed("https://a.example/");
  posted_.take();
  // These are different spellings that can lead to the same internal host: another scheme,
  // capitals, a trailing dot, a port and a user name. Comparing only with the plain origin would
  // miss most of them.
  for (std::string url : {"talvo://settings", "https://talvo.localhost/settings", "https://TALVO.localhost/",
                          "https://talvo.localhost./", "https://talvo.localhost:444/", "https://u@talvo.localhost/"}) {
    EXPECT_FALSE(w.fire_navigation_starting(url, platform::NavigationKind::Link)) << url;
    auto outcome = w.fire_new_window(url, true);
    EXPECT_FALSE(outcome->deferred) << url;
  }
  // A refused request leaves no trace: no navigation start that could show the address in the tab,
  // and no new window event.
  EXPECT_TRUE(posted_.take().empty());
  // Typed by the user, or from one of our pages, it loads.
  EXPECT_TRUE(w.fire_navigation_starting("https://talvo.localhost/settings", platform::NavigationKind::Typed));
  // Once an internal page has committed, the Link navigation that was refused in the loop above
  // goes through.
  w.fire_committed("https://talvo.localhost/newtab");
  EXPECT_TRUE(w.fire_navigation_starting("https://talvo.localhost/settings", platform::NavigationKind::Link));
}

// The engine's reports in order, and what the tab may then do as one of the program's pages.
// Only a committed document of the internal origin counts: not an address a page asked for
// (cancelled, refused, redirected away, reported back with a failed load) nor one the tab is
// on its way to.
TEST_F(ContentViewTest, TrustComesOnlyFromTheCommittedDocument) {
  using K = platform::NavigationKind;
  constexpr std::string_view kWeb = "https://a.example/";
  constexpr std::string_view kSettings = "https://talvo.localhost/settings";
  // CompletedAs plays an engine that reports a cancelled navigation with the address the page
  // asked for. Typing starts a navigation and changes the shown address without committing, the
  // state in which address and document disagree.
  enum class Step { Commit, Fail, AskLink, AskRedirect, CompletedAs, Typing };
  struct Case {
    std::string_view name;
    std::vector<std::pair<Step, std::string_view>> steps;
    bool trusted;
  };
  // The last Commit or Fail decides each case and the other steps change nothing. For example,
  // committing our page and then failing to load a web page ends untrusted, because the error page
  // has replaced ours; failing at our address and then committing it ends trusted.
  const Case cases[] = {
      {"a web page", {{Step::Commit, kWeb}}, false},
      {"after a refused link", {{Step::Commit, kWeb}, {Step::AskLink, kSettings}}, false},
      {"after two refused links reported back with the address asked for",
       {{Step::Commit, kWeb},
        {Step::AskLink, kSettings},
        {Step::CompletedAs, kSettings},
        {Step::AskLink, kSettings},
        {Step::CompletedAs, kSettings}},
       false},
      {"after a redirect to our page", {{Step::Commit, kWeb}, {Step::AskRedirect, kSettings}}, false},
      {"while the browser goes to our page", {{Step::Commit, kWeb}, {Step::Typing, kSettings}}, false},
      {"our page", {{Step::Commit, kSettings}}, true},
      {"our page after it refused nothing", {{Step::Commit, kSettings}, {Step::AskLink, kSettings}}, true},
      {"our page once a web page commits", {{Step::Commit, kSettings}, {Step::Commit, kWeb}}, false},
      {"the error page after our page", {{Step::Commit, kSettings}, {Step::Fail, kWeb}}, false},
      {"the error page at our address", {{Step::Commit, kWeb}, {Step::Fail, kSettings}}, false},
      {"our page after the error page", {{Step::Fail, kSettings}, {Step::Commit, kSettings}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own state, so a log folder opened in a trusted case cannot count for the
    // next one.
    testing::AppStateFixture f;
    testing::PostedEvents posted;
    ContentViewRequest r;
    r.tab_id = 7;
    auto made = create_content_view(*f.state.window.main_window, *f.state.environment, r, posted.proxy(), shared_);
    ASSERT_TRUE(made.has_value());
    FakeWebView& w = fake(*made);
    for (const auto& [step, url] : c.steps) {
      switch (step) {
        case Step::Commit: w.fire_committed(std::string(url)); break;
        case Step::Fail: w.fire_failed(std::string(url), platform::WebErrorStatus::CannotConnect); break;
        case Step::AskLink: w.fire_navigation_starting(std::string(url), K::Link); break;
        case Step::AskRedirect: w.fire_navigation_starting(std::string(url), K::Redirect); break;
        case Step::CompletedAs:
          w.observer().on_navigation_completed({std::string(url), false, platform::WebErrorStatus::OperationCanceled});
          break;
        case Step::Typing:
          w.fire_navigation_starting(std::string(url), K::Typed);
          w.fire_source_changed(std::string(url));
          break;
      }
    }
    // The steps post events of their own; they are dropped so that the window count below covers
    // only the probe.
    posted.take();
    EXPECT_EQ(shows_internal(*made), c.trusted);
    // The page's own link, frame, window and download to our pages.
    EXPECT_EQ(w.fire_navigation_starting(std::string(kSettings), K::Link), c.trusted);
    EXPECT_EQ(w.fire_navigation_starting(std::string(kSettings), K::Other, false), c.trusted);
    w.fire_new_window(std::string(kSettings), true);
    const auto windows = posted.take_of<AppEvent::NewWindow>();
    EXPECT_EQ(windows.size(), c.trusted ? 1u : 0u);
    // A download from the internal origin follows the same rule: without trust it is cancelled.
    EXPECT_EQ(w.fire_download("https://talvo.localhost/thumb/7", "/engine/7")->cancelled, !c.trusted);
    // A command the page posts, handled as the program's only from its own page.
    f.state.window.tabs.open("default", false, std::string(kWeb), std::nullopt, true);
    // This comes last because it moves the view out of made. The message below is handled for id
    // 7, so the view must be stored under that id.
    f.state.window.views[7] = std::move(*made);
    // The source given is our settings page in every case, even the untrusted ones. The command
    // must therefore be judged by what the view has committed, not by the address that comes with
    // the message.
    app::handle_content_message(f.state, 7, kSettings, R"({"cmd":"openLogs"})");
    EXPECT_EQ(!f.desktop.opened.empty(), c.trusted);
  }
}

TEST_F(ContentViewTest, MessagesOfAnotherDocumentAreDropped) {
  ContentView v = make();
  FakeWebView& w = fake(v);
  w.fire_source_changed("https://a.example/page");
  posted_.take();
  // Only the first message fits the current document. The second carries the address of another
  // page, as a late message from the one before would, and the third has the right address but a
  // foreign origin, so both values must match.
  w.fire_message("{\"t\":\"scroll\"}", "https://a.example/page", "https://a.example");
  w.fire_message("{\"t\":\"scroll\"}", "https://old.example/", "https://old.example");
  w.fire_message("{\"t\":\"scroll\"}", "https://a.example/page", "https://talvo.localhost");
  auto ipc = posted_.take_of<AppEvent::ContentIpc>();
  ASSERT_EQ(ipc.size(), 1u);
  EXPECT_EQ(ipc[0].source, "https://a.example/page");
}

TEST_F(ContentViewTest, SignInPopupsAreHeldOthersBecomeTabs) {
  ContentView v = make();
  FakeWebView& w = fake(v);
  posted_.take();
  auto held = w.fire_new_window("https://accounts.google.com/o/oauth2/auth", true);
  // The shop is no known sign-in host; this request is held because it asks for a window size. The
  // plain one has neither reason and becomes a tab.
  auto sized = w.fire_new_window("https://shop.example/pay", true, platform::LogicalSize{480, 640});
  auto plain = w.fire_new_window("https://b.example/", false);
  EXPECT_TRUE(held->deferred);
  EXPECT_TRUE(sized->deferred);
  EXPECT_FALSE(plain->deferred);
  auto events = posted_.take();
  ASSERT_EQ(events.size(), 3u);
  auto& a = std::get<AppEvent::SignInWindow>(events[0].kind);
  auto& b = std::get<AppEvent::SignInWindow>(events[1].kind);
  EXPECT_FALSE(a.has_size);
  EXPECT_TRUE(b.has_size);
  EXPECT_EQ(b.width, 480u);
  EXPECT_EQ(b.height, 640u);
  EXPECT_EQ(std::get<AppEvent::NewWindow>(events[2].kind).url, "https://b.example/");
  EXPECT_NE(a.request, b.request);
  // Taking removes the request, so it can be answered only once, and the other held request is not
  // touched.
  auto taken = shared_->sign_ins.take(a.request);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->url, "https://accounts.google.com/o/oauth2/auth");
  EXPECT_FALSE(shared_->sign_ins.take(a.request).has_value());
  EXPECT_TRUE(shared_->sign_ins.contains(b.request));
}

TEST_F(ContentViewTest, DownloadsStartAtOnceOrWaitForAPlace) {
  ContentView v = make();
  FakeWebView& w = fake(v);
  posted_.take();
  // The file name comes from the path the engine suggested and the folder from the view's own
  // request: "/engine/f.zip" is saved as "/dl/f.zip".
  auto direct = w.fire_download("https://a.example/f.zip", "/engine/f.zip", 10);
  EXPECT_TRUE(direct->accepted);
  auto started = posted_.take_of<AppEvent::DownloadStarted>();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].path, "/dl/f.zip");
  EXPECT_TRUE(download_action(started[0].download, "pause"));
  EXPECT_TRUE(download_action(started[0].download, "resume"));
  // An unknown word is refused and posts no state, which is why only three states are counted
  // below.
  EXPECT_FALSE(download_action(started[0].download, "explode"));
  EXPECT_TRUE(download_action(started[0].download, "cancel"));
  auto states = posted_.take_of<AppEvent::DownloadState>();
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[0].state, "paused");
  EXPECT_EQ(states[2].state, "cancelled");
  // Downloads are reached by id alone, with no view or fixture passed in, so each test forgets its
  // own once done. After that the id answers to nothing.
  forget_download(started[0].download);
  EXPECT_FALSE(download_action(started[0].download, "pause"));

  // The switch is set after the view was made and still takes effect, so it is read when a
  // download starts.
  shared_->ask_download = true;
  // The request is neither accepted nor cancelled yet; it stays open until the chosen place
  // arrives through finish_download_ask.
  auto asked = w.fire_download("https://a.example/g.zip", "/dl/g.zip", 5);
  EXPECT_FALSE(asked->accepted);
  EXPECT_TRUE(asked->deferred);
  auto asks = posted_.take_of<AppEvent::DownloadAsk>();
  ASSERT_EQ(asks.size(), 1u);
  auto data = finish_download_ask(asks[0].download, "/chosen/g.zip", posted_.proxy());
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->path, "/chosen/g.zip");
  EXPECT_EQ(asked->path, "/chosen/g.zip");
  // The first answer used up the held request, so a second one changes nothing and gives no data.
  EXPECT_FALSE(finish_download_ask(asks[0].download, "/again", posted_.proxy()).has_value());
  forget_download(asks[0].download);
}

TEST_F(ContentViewTest, DownloadsAreNamedSafelyAndFreshInTheDownloadFolder) {
  talvo_browser::testing::TempDir dir;
  talvo_browser::testing::write_file(dir / "report.pdf", "kept");
  ContentView v = make("https://a.example/", false, dir.path().string());
  FakeWebView& w = fake(v);
  // The rows run in order and depend on it: "." leaves no usable name and becomes "download", so
  // ".." must then get "download (1)". In "../../up.txt" the slashes become underscores and the
  // leading dots go, which leaves "_.._up.txt". The direction mark is removed because it could
  // make an .exe look like a .txt, and "con" is a reserved device name on Windows.
  const struct {
    const char* asked;
    const char* saved;
  } cases[] = {
      {".bashrc", "bashrc"},
      {"a\nb\rc.txt", "a_b_c.txt"},
      {"invoice\u202Etxt.exe", "invoicetxt.exe"},
      {"../../up.txt", "_.._up.txt"},
      {"..\\..\\up-bs.txt", "_.._up-bs.txt"},
      {"con.txt", "_con.txt"},
      {"report.pdf", "report (1).pdf"},  // the file there is kept
      {".", "download"},
      {"..", "download (1)"},  // the one before is still being written
      {"", "f.zip"},           // nothing asked: the engine's name
  };
  // The ids are collected and forgotten only after the loop, because a name counts as in use while
  // its download is still known.
  std::vector<std::uint64_t> ids;
  for (const auto& c : cases) {
    auto outcome = w.fire_download("https://a.example/get", "/engine/f.zip", 1, c.asked);
    EXPECT_TRUE(outcome->accepted) << c.asked;
    EXPECT_EQ(outcome->path, (dir / c.saved).string()) << c.asked;
    for (const auto& started : posted_.take_of<AppEvent::DownloadStarted>()) ids.push_back(started.download);
  }
  EXPECT_EQ(talvo_browser::testing::read_file(dir / "report.pdf"), "kept");
  for (std::uint64_t id : ids) forget_download(id);
}

// An engine that cannot keep the request open: the place is asked during the call, and no
// answer refuses the download rather than letting it go to the suggested place.
TEST_F(ContentViewTest, AskingWhereTheEngineCannotWait) {
  shared_->ask_download = true;
  // Declared before the view, so it is destroyed after it; the view is only given a pointer.
  platform::fake::FakeDialogs dialogs;
  ContentViewRequest r;
  r.tab_id = 9;
  r.download_folder = "/dl";
  r.dialogs = &dialogs;
  auto v = create_content_view(*f_.state.window.main_window, *f_.state.environment, r, posted_.proxy(), shared_);
  ASSERT_TRUE(v.has_value());
  // The first round picks a place and the second plays a dialog closed without an answer.
  for (std::optional<std::string> answer : {std::optional<std::string>("/picked/f.zip"), std::optional<std::string>()}) {
    dialogs.pick_answer = answer;
    std::optional<std::string> accepted_to;
    // The request is built by hand with nothing but the accept call armed, which leaves the view
    // no way to keep it open for later.
    platform::DownloadStarting request;
    request.url = "https://a.example/f.zip";
    request.suggested_path = "/engine/f.zip";
    auto scope = request.accept_.arm([&](std::string path, std::shared_ptr<platform::DownloadObserver> obs)
                                         -> std::unique_ptr<platform::Download> {
      // Set only when the view accepts. It stays empty for a refusal, so one comparison with the
      // answer covers both rounds.
      accepted_to = path;
      return std::make_unique<platform::fake::FakeDownload>(f_.platform.recorder(), path, std::move(obs),
                                                            std::make_shared<platform::fake::DownloadOutcome>());
    });
    fake(*v).observer().on_download_starting(request);
    EXPECT_EQ(accepted_to, answer);
    EXPECT_EQ(request.cancelled, !answer.has_value());
    ASSERT_FALSE(dialogs.save_picks.empty());
    // The dialog is offered the file name from the engine's path and the folder from the view's
    // request.
    EXPECT_EQ(dialogs.save_picks.back().file_name, "f.zip");
    EXPECT_EQ(dialogs.save_picks.back().folder, "/dl");
  }
  auto events = posted_.take();
  ASSERT_EQ(events.size(), 1u);  // no DownloadAsk, one start
  auto& started = std::get<AppEvent::DownloadStarted>(events[0].kind);
  EXPECT_EQ(started.path, "/picked/f.zip");
  forget_download(started.download);
}

TEST_F(ContentViewTest, OneContextMenuIsHeldAtATime) {
  ContentView v = make();
  FakeWebView& w = fake(v);
  posted_.take();
  platform::ContextTarget target;
  target.kind = platform::ContextKind::Image;
  target.source_url = "https://a.example/p.png";
  // Seventy entries are more than the limit, so the posted list is expected to be cut to
  // kMaxMenuItems.
  std::vector<platform::ContextMenuItem> items(70, platform::ContextMenuItem{1, "copy", "Sao chép", true});
  auto first = w.fire_context_menu(target, items);
  auto second = w.fire_context_menu(target, items);
  EXPECT_TRUE(first->completed);  // the older one is closed first
  EXPECT_FALSE(second->completed);
  auto menus = posted_.take_of<AppEvent::ContextMenu>();
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[1].items.size(), kMaxMenuItems);
  EXPECT_EQ(menus[1].target->kind, "image");
  // An answer for the older menu can arrive after the newer one has opened. Its request id no
  // longer matches, so the newer menu must stay open.
  finish_context_menu(menus[0].request, 1);  // no longer held: nothing
  EXPECT_FALSE(second->completed);
  finish_context_menu(menus[1].request, 1);
  EXPECT_TRUE(second->completed);
  // The chosen command reaches the engine's request only through the id that is still held.
  EXPECT_EQ(second->command, std::optional<int>(1));
}

TEST(ContextProbe, OnlyWebAndPictureAddressesReplaceTheTarget) {
  struct Case {
    std::string answer;
    std::string source;
  };
  // The answers are JSON text, as a script result arrives, so a string keeps its quotes and 42 is
  // valid JSON of the wrong type. Anything other than a web or image data address keeps the old
  // target.
  const Case cases[] = {
      {"\"https://a.example/x.png\"", "https://a.example/x.png"},
      {"\"data:image/png;base64,AA\"", "data:image/png;base64,AA"},
      {"\"javascript:alert(1)\"", "old"},
      {"\"\"", "old"},
      {"42", "old"},
  };
  for (const Case& c : cases) {
    testing::PostedEvents posted;
    AppEvent::ContextMenu menu;
    menu.target = std::make_unique<app::ContextTarget>();
    menu.target->source_url = "old";
    on_context_probe_done(c.answer, std::move(menu), posted.proxy());
    // The menu is posted whatever the probe answered, so a bad answer costs the better address but
    // not the menu.
    auto probed = posted.take_of<AppEvent::ContextMenuProbed>();
    ASSERT_EQ(probed.size(), 1u);
    EXPECT_EQ(probed[0].target->source_url, c.source) << c.answer;
  }
}

TEST(Downloads, StateWordsByReason) {
  using platform::DownloadInterruptReason;
  using platform::DownloadState;
  EXPECT_EQ(download_state_word(DownloadState::InProgress, DownloadInterruptReason::None), "progress");
  EXPECT_EQ(download_state_word(DownloadState::Completed, DownloadInterruptReason::None), "done");
  // An interrupted download is described by its reason: stopped by the user is "cancelled" or
  // "paused", and the rest checked here, a shutdown included, are "failed".
  EXPECT_EQ(download_state_word(DownloadState::Interrupted, DownloadInterruptReason::UserCanceled), "cancelled");
  EXPECT_EQ(download_state_word(DownloadState::Interrupted, DownloadInterruptReason::UserPaused), "paused");
  EXPECT_EQ(download_state_word(DownloadState::Interrupted, DownloadInterruptReason::UserShutdown), "failed");
  EXPECT_EQ(download_state_word(DownloadState::Interrupted, DownloadInterruptReason::NetworkFailed), "failed");
}

TEST(InternalAddresses, StrictAndWideTests) {
  // The strict test accepts only the exact lowercase origin, while the wide one also catches
  // spellings and schemes that may lead to an internal page. No row is strict without being wide;
  // such an address would count as ours and yet not be recognised as a target to guard.
  struct Case {
    std::string_view url;
    bool strict;
    bool wide;
  };
  // "%2E" decodes to a dot, so that host still reads as talvo.localhost and is wide. In
  // "talvo.localhost.evil.example" the name is only a prefix of another host, so neither test may
  // match.
  const Case cases[] = {
      {"https://talvo.localhost/settings", true, true},
      {"https://talvo.localhost", true, true},
      {"https://TALVO.localhost/", false, true},
      {"https://talvo.localhost:443/", false, true},
      {"https://talvo.localhost./", false, true},
      {"https://user@talvo.localhost/", false, true},
      {"https://talvo%2Elocalhost/", false, true},
      {"https://xn--tlvo-53d.localhost/", false, true},  // with a Cyrillic "а"
      {"wss://talvo.localhost/", false, true},
      {"talvo://settings", false, true},
      {"TALVO://localhost/", false, true},
      {"qrc:/qtwebchannel/qwebchannel.js", false, true},
      {"QRC:///x", false, true},
      {"https://talvo.localhost.evil.example/", false, false},
      {"https://lavto.localhost/", false, false},
      {"https://a.example/", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_internal_origin(c.url), c.strict) << c.url;
    EXPECT_EQ(targets_internal(c.url), c.wide) << c.url;
  }
}

TEST(Environments, ProfileIdsAreOnePathComponent) {
  EXPECT_EQ(environment_name("default"), "talvo-default");
  // Each dot and slash becomes an underscore, so "../x" turns into "___x" and cannot climb out of
  // its folder. An empty id becomes a single underscore rather than leaving the bare prefix.
  EXPECT_EQ(environment_name("../x"), "talvo-___x");
  EXPECT_EQ(environment_name(""), "talvo-_");
}

TEST(SignIn, HostsPathsAndSuffixes) {
  EXPECT_TRUE(is_sign_in_address("https://accounts.google.com/signin"));
  EXPECT_TRUE(is_sign_in_address("https://www.facebook.com/dialog/oauth?x=1"));
  // The path must match up to a boundary: a query or a further slash may follow "oauth", but not
  // another letter.
  EXPECT_TRUE(is_sign_in_address("https://www.facebook.com/dialog/oauth/x"));
  EXPECT_FALSE(is_sign_in_address("https://www.facebook.com/dialog/oauthx"));
  EXPECT_TRUE(is_sign_in_address("https://app.firebaseapp.com/__/auth/handler"));
  // The suffix rule needs a name in front of the domain. In the line after it, the right path on
  // an unknown host is not enough either.
  EXPECT_FALSE(is_sign_in_address("https://firebaseapp.com/__/auth/handler"));
  EXPECT_FALSE(is_sign_in_address("https://evil.example/dialog/oauth"));
  EXPECT_EQ(sign_in_title("https://accounts.google.com/x"), "accounts.google.com — Talvo");
  // An address without a host has nothing to show, so the title falls back to fixed words.
  EXPECT_EQ(sign_in_title("about:blank"), "Đăng nhập — Talvo");
}

}  // namespace
}  // namespace talvo_browser::win::content
