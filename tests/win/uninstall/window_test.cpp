/*
 * Exercises the uninstaller's window, its command decoder and its page files without a real
 * engine. In the window tests, messages go in through page(), background work waits in jobs until
 * finish_workers() runs it, and the answers are read back as the scripts the view was told to run.
 * That split lets a test look at the state between the start of a removal and its end. open() has
 * to come before any use of the view or the native window. The registry, shortcuts and data folder
 * belong to a test install, so the effects of a removal can be checked for real.
 */
#include "win/uninstall/window.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "install/registration.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_registration.h"
#include "uninstall_test_install.h"
#include "win/uninstall/cmd.h"
#include "win/uninstall/page.h"
#include "win/uninstall/uninstaller.h"

namespace talvo_browser::win::uninstall {
namespace {

using platform::fake::FakePlatform;
using platform::fake::FakeRegistration;
using platform::fake::FakeWebView;
using testing::TestInstall;

constexpr std::string_view kOrigin = "https://talvo.localhost";
constexpr std::string_view kSource = "https://talvo.localhost/uninstall";

// Builds the exact text the window is expected to run. The guard in front makes the call harmless
// when the page has not defined its function yet. The comparison is literal, so the JSON passed in
// must have its keys in the order the window writes them, which in these tests is alphabetical:
// dir, type, version.
std::string script(const char* json) { return std::string("window.__uninstall && window.__uninstall(") + json + ");"; }

struct UninstallWindowTest : ::testing::Test {
  UninstallWindowTest() : platform(clock) {
    install.register_in(system.registry(), "0.1.29");
    system.set_program_file(install.program);
    system.set_shortcut_files({install.menu_entry, install.desktop_entry});
    system.set_home_dir(install.home);
  }

  // The running check reads browser_running at each call, so a test can change the answer after
  // the window is open.
  UninstallContext context() {
    UninstallContext c;
    c.system = &system;
    c.data_dir = install.data_dir;
    c.is_browser_running = [this] { return browser_running; };
    // Workers are queued instead of run, which holds a removal in its busy state for as long as a
    // test needs.
    c.start_worker = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    return c;
  }

  // The fake loop returns once it is idle, so this call does not block. If opening fails,
  // ASSERT_TRUE leaves only this helper and window stays null.
  void open() {
    auto made = UninstallWindow::open(platform, context());
    ASSERT_TRUE(made) << made.error().message();
    window = std::move(*made);
    platform.loop().run(*window);
  }

  // Takes the first view made. A test that opens a second window has to ask for back() instead.
  FakeWebView& view() { return *platform.web().views().at(0); }
  platform::fake::FakeWindow& native() { return *platform.windows().windows().at(0); }

  // Firing only hands over the message; the pump lets the loop act on it before the test looks at
  // the result. The defaults stand for the genuine page, and other tests pass a foreign source or
  // origin.
  void page(std::string_view text, std::string_view source = kSource, std::string_view origin = kOrigin) {
    view().fire_message(std::string(text), std::string(source), std::string(origin));
    platform.loop().pump();
  }
  // Runs the workers started so far, as their threads would, and delivers what they sent.
  void finish_workers() {
    // The list is moved out before it is run, so a job that starts another worker adds to a fresh
    // list and does not disturb this iteration. Such a job waits for the next call.
    auto now = std::move(jobs);
    jobs.clear();
    for (auto& job : now) job();
    platform.loop().pump();
  }
  // Returns copies of the scripts run after the first n. The clamp makes an n beyond the end give
  // an empty list.
  std::vector<std::string> scripts_since(std::size_t n) {
    const auto& all = view().scripts_run();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end()};
  }

  // Declaration order matters: the platform is built on the clock, so the clock comes first. The
  // window is last and thus destroyed first, while the system, the jobs and the flag its context
  // refers to still exist.
  core::ManualClock clock;
  FakePlatform platform;
  TestInstall install;
  FakeRegistration system;
  bool browser_running = false;
  std::vector<std::function<void()>> jobs;
  std::unique_ptr<UninstallWindow> window;
};

TEST_F(UninstallWindowTest, OpensAFramelessCentredWindowWithAPrivateViewOfThePage) {
  open();
  auto& w = native();
  EXPECT_EQ(w.options().title, "Gỡ cài đặt Talvo Browser");
  EXPECT_EQ(w.options().inner_size, (platform::LogicalSize{520, 400}));
  // Centred: (1920 - 520) / 2 = 700 and (1080 - 400) / 2 = 340.
  EXPECT_EQ(w.options().position, (platform::PhysicalPoint{700, 340}));  // on the 1920 x 1080 screen
  EXPECT_FALSE(w.options().decorations);
  EXPECT_TRUE(w.options().shadow);
  EXPECT_TRUE(w.options().transparent);
  EXPECT_FALSE(w.options().resizable);
  EXPECT_FALSE(w.options().accept_file_drops);
  ASSERT_EQ(w.options().icons.size(), 1u);
  EXPECT_EQ(w.options().icons[0].width, 64u);
  // Four bytes for each pixel: 64 x 64 x 4 = 16384.
  EXPECT_EQ(w.options().icons[0].rgba.size(), 16384u);
  EXPECT_TRUE(w.visible());

  FakeWebView& v = view();
  EXPECT_EQ(v.options().url, "talvo://localhost/uninstall");
  EXPECT_EQ(v.options().bounds, (platform::LogicalRect{0, 0, 520, 400}));
  // A zero alpha goes with the transparent window: an opaque view would paint over the parts the
  // page leaves clear.
  EXPECT_EQ(v.background().a, 0);
  EXPECT_FALSE(v.options().dev_tools);
  EXPECT_FALSE(v.options().script_windows);
  EXPECT_TRUE(v.environment().options().off_the_record);
  EXPECT_TRUE(platform.web().serve("https://talvo.localhost/uninstall").has_value());
  EXPECT_EQ(window->install_dir(), install.install_dir);

  // Only the page itself: any other address is refused, and so are downloads.
  EXPECT_TRUE(v.fire_navigation_starting("https://talvo.localhost/uninstall?x=1"));
  EXPECT_FALSE(v.fire_navigation_starting("https://example.com/"));
  EXPECT_FALSE(v.fire_navigation_starting("https://talvo.localhost/shell"));
  // This address begins with the allowed one, so a plain prefix test would let it through. A query
  // after the exact path is still accepted.
  EXPECT_FALSE(v.fire_navigation_starting("https://talvo.localhost/uninstaller"));
  EXPECT_TRUE(v.fire_download("https://talvo.localhost/x.exe", "/tmp/x.exe")->cancelled);
}

TEST_F(UninstallWindowTest, NothingIsShownWithoutAnEngineAWindowOrAView) {
  // Each step of opening fails in turn. A late failure has to undo the earlier steps too: when the
  // view cannot be made, the window created for it must not remain.
  for (const char* op : {"runtime", "create_window", "environment", "create_view"}) {
    platform.recorder().fail(op);
    EXPECT_FALSE(UninstallWindow::open(platform, context())) << op;
    EXPECT_TRUE(platform.windows().windows().empty()) << op;
    EXPECT_TRUE(platform.web().views().empty()) << op;
  }
  platform.recorder().fail("runtime");
  EXPECT_FALSE(run_window(platform, context()));
}

TEST_F(UninstallWindowTest, ReadyGetsTheVersionAndFolderThenTheSize) {
  open();
  page(R"({"cmd":"ready"})");
  // Exactly one script at this point, because measuring the data folder is a worker's job and that
  // worker has not run yet. The page can show the folder and version without waiting for the size.
  EXPECT_EQ(view().scripts_run(),
            std::vector<std::string>{script(("{\"dir\":\"" + install.install_dir.string() +
                                             "\",\"type\":\"init\",\"version\":\"0.1.29\"}").c_str())});
  finish_workers();
  EXPECT_EQ(view().scripts_run().back(), script(R"({"bytes":3119,"type":"dataSize"})"));

  // Every ready answers again, as after a reload.
  page(R"({"cmd":"ready"})");
  // finish_workers() emptied the list, so the one job here belongs to the second ready and
  // measures the folder afresh.
  EXPECT_EQ(jobs.size(), 1u);
}

TEST_F(UninstallWindowTest, InitWithoutARegistrationOrItsVersion) {
  // Two different gaps: a registration that lacks its version gives an empty version, while no
  // registration at all gives a null folder and still a version to show.
  ASSERT_TRUE(system.registry().delete_value(install::kUninstallKey, "DisplayVersion"));
  open();
  page(R"({"cmd":"ready"})");
  EXPECT_NE(view().scripts_run().back().find("\"version\":\"\""), std::string::npos);

  ASSERT_TRUE(system.registry().delete_tree(install::kUninstallKey));
  window.reset();
  open();
  page(R"({"cmd":"ready"})");
  EXPECT_EQ(platform.web().views().back()->scripts_run().back(), script(R"({"dir":null,"type":"init","version":"0.1.29"})"));
}

// Covers both reasons for dropping a message. Some texts do not decode: wrong case, trailing
// characters, no object, a flag of the wrong type, a repeated key. Others are well formed but come
// from elsewhere, including a different page on the same origin, so checking the origin alone
// would not be enough.
TEST_F(UninstallWindowTest, MessagesThatAreNotTheirPagesOwnAreDropped) {
  open();
  struct Case {
    std::string text;
    std::string source;
    std::string origin;
  } cases[] = {
      {R"({"cmd":"Ready"})", std::string(kSource), std::string(kOrigin)},
      {R"({"cmd":"ready"} x)", std::string(kSource), std::string(kOrigin)},
      {"ready", std::string(kSource), std::string(kOrigin)},
      {R"({"cmd":"uninstall","removeData":"yes"})", std::string(kSource), std::string(kOrigin)},
      {R"({"cmd":"uninstall","removeData":true,"removeData":false})", std::string(kSource), std::string(kOrigin)},
      {R"({"cmd":"ready"})", "https://example.com/uninstall", "https://example.com"},
      {R"({"cmd":"ready"})", "https://talvo.localhost/shell", std::string(kOrigin)},
      {R"({"cmd":"close"})", "https://evil.test/", "https://evil.test"},
  };
  for (const auto& c : cases) page(c.text, c.source, c.origin);
  EXPECT_TRUE(view().scripts_run().empty());
  EXPECT_TRUE(jobs.empty());
  // The last case is a valid close from a foreign page; had it been obeyed, the loop would have
  // ended.
  EXPECT_FALSE(platform.loop().exited());
  EXPECT_FALSE(window->busy());
}

// Follows one window through refusal, removal, completion and closing, since what each command may
// do depends on the state left by the one before.
TEST_F(UninstallWindowTest, TheWholeRemovalWithTheData) {
  open();
  page(R"({"cmd":"ready"})");
  finish_workers();
  page(R"({"cmd":"drag"})");
  EXPECT_TRUE(platform.recorder().called("window 1 drag move"));

  // Refused while a browser runs; then tried again.
  browser_running = true;
  std::size_t before = view().scripts_run().size();
  page(R"({"cmd":"uninstall","removeData":true})");
  EXPECT_EQ(scripts_since(before), std::vector<std::string>{script(R"({"type":"running"})")});
  // The browser check comes before the window turns busy. A refusal therefore starts no worker and
  // leaves the page free to ask again.
  EXPECT_FALSE(window->busy());
  EXPECT_TRUE(jobs.empty());
  browser_running = false;
  // Unknown fields such as "other" are ignored, unlike a removeData of the wrong type, which makes
  // the whole message invalid.
  page(R"({"cmd":"uninstall","removeData":true,"other":[1,2]})");
  EXPECT_TRUE(window->busy());
  ASSERT_EQ(jobs.size(), 1u);

  // Neither closing nor a second removal while it runs.
  page(R"({"cmd":"close"})");
  // The system's own close request must be held back just like the page's close command, as both
  // could otherwise end the program in the middle of a removal.
  native().fire(platform::window_event::CloseRequested{});
  platform.loop().pump();
  page(R"({"cmd":"uninstall"})");
  EXPECT_FALSE(platform.loop().exited());
  EXPECT_EQ(jobs.size(), 1u);

  before = view().scripts_run().size();
  finish_workers();
  EXPECT_EQ(scripts_since(before), std::vector<std::string>{script(R"({"removedData":true,"type":"done"})")});
  EXPECT_TRUE(window->done());
  EXPECT_EQ(system.registry().tree(), TestInstall::foreign_keys());
  EXPECT_FALSE(std::filesystem::exists(install.data_dir));
  EXPECT_FALSE(std::filesystem::exists(install.menu_entry));
  page(R"({"cmd":"uninstall","removeData":true})");  // done: ignored
  EXPECT_TRUE(jobs.empty());

  // The install folder is not touched when the removal is done, only after closing: finish()
  // starts the helper once the loop has ended.
  EXPECT_TRUE(system.helpers().empty());
  page(R"({"cmd":"close"})");
  EXPECT_EQ(platform.loop().exit_code(), 0);
  window->finish();
  ASSERT_EQ(system.helpers().size(), 1u);
  // Index 0 is the helper's switch and index 1 the folder it is to remove.
  EXPECT_EQ(system.helpers()[0][1], install.install_dir.string());
}

TEST_F(UninstallWindowTest, ThePageIsToldWhatBecameOfTheDataNotWhatWasAsked) {
  // The data directory is the home folder here: nothing of it may go.
  system.set_home_dir(install.data_dir);
  open();
  page(R"({"cmd":"uninstall","removeData":true})");
  finish_workers();
  EXPECT_EQ(view().scripts_run().back(), script(R"({"removedData":false,"type":"done"})"));
  EXPECT_TRUE(std::filesystem::exists(install.data_dir / "settings.json"));
}

TEST_F(UninstallWindowTest, KeepingTheDataAndClosingBeforeOrWithoutARemovableFolder) {
  open();
  // A missing removeData means false, so the data goes only when the page asks for it outright.
  page(R"({"cmd":"uninstall"})");
  finish_workers();
  EXPECT_EQ(view().scripts_run().back(), script(R"({"removedData":false,"type":"done"})"));
  EXPECT_TRUE(std::filesystem::exists(install.data_dir / "settings.json"));
  native().fire(platform::window_event::CloseRequested{});
  platform.loop().pump();
  EXPECT_EQ(platform.loop().exit_code(), 0);

  // Closed without removing: nothing is scheduled.
  window->finish();
  EXPECT_EQ(system.helpers().size(), 1u);
  window.reset();
  // A second window on the same system, closed before any removal. The helper count stays at the
  // one from the first window, which shows that finish() depends on a completed removal and not on
  // closing alone.
  FakePlatform other(clock);
  auto second = UninstallWindow::open(other, context());
  ASSERT_TRUE(second);
  other.loop().run(**second);
  other.web().views().at(0)->fire_message(R"({"cmd":"close"})", std::string(kSource), std::string(kOrigin));
  other.loop().pump();
  EXPECT_TRUE(other.loop().exited());
  (*second)->finish();
  EXPECT_EQ(system.helpers().size(), 1u);
}

TEST_F(UninstallWindowTest, TheStartUpsUninstallerMakesItsToolkitOnlyForTheWindow) {
  int made = 0;
  // The factory counts its calls and fails. The window cannot be shown, yet finding the folder,
  // unregistering and scheduling the folder's removal all work without a toolkit. The count of 1
  // shows that only run_window() asked for one.
  SystemUninstaller failing({system, [&]() -> Result<std::unique_ptr<platform::Platform>> {
                               ++made;
                               return fail("no toolkit");
                             },
                             [] { return false; }});
  EXPECT_FALSE(failing.run_window(install.data_dir));
  EXPECT_EQ(failing.removable_install_dir(), install.install_dir);
  failing.unregister(false, install.data_dir);
  failing.schedule_install_dir_removal(install.install_dir);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(system.registry().tree(), TestInstall::foreign_keys());
  EXPECT_EQ(system.helpers().size(), 1u);

  SystemUninstaller shown({system, [&]() -> Result<std::unique_ptr<platform::Platform>> {
                             // Converted explicitly, because the lambda's return type is a Result
                             // around a pointer to the base class.
                             return std::unique_ptr<platform::Platform>(std::make_unique<FakePlatform>(clock));
                           },
                           [] { return false; }});
  EXPECT_TRUE(shown.run_window(install.data_dir));  // the fake loop ends as soon as it is idle
}

// A command must match its tag in exact case and appear once, while surrounding spaces, extra
// fields and key order do not matter. For removeData only absence, true and false are accepted;
// null and 1 reject the whole message, so a doubtful value never turns into a decision about the
// data.
TEST(UninstallCmd, DecodesTheFourCommands) {
  struct Case {
    const char* text;
    std::optional<Cmd> cmd;
  } cases[] = {
      {R"({"cmd":"ready"})", Cmd{cmd::Ready{}}},
      {R"({"cmd":"drag","x":1})", Cmd{cmd::Drag{}}},
      {R"( {"cmd":"close"} )", Cmd{cmd::Close{}}},
      {R"({"cmd":"uninstall"})", Cmd{cmd::Uninstall{false}}},
      {R"({"removeData":true,"cmd":"uninstall"})", Cmd{cmd::Uninstall{true}}},
      {R"({"cmd":"uninstall","removeData":false})", Cmd{cmd::Uninstall{false}}},
      {R"({"cmd":"uninstall","removeData":null})", std::nullopt},
      {R"({"cmd":"uninstall","removeData":1})", std::nullopt},
      {R"({"cmd":"CLOSE"})", std::nullopt},
      {R"({"cmd":"ready","cmd":"close"})", std::nullopt},
      {R"({"type":"ready"})", std::nullopt},
      {"", std::nullopt},
      {"[]", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_cmd(c.text), c.cmd) << c.text;
  EXPECT_EQ(match_cmd_tag("uninstall"), 3u);
  EXPECT_EQ(match_cmd_tag("Uninstall"), std::nullopt);
}

// Paths match exactly, so a change of case or a trailing slash is not found. Files the page is
// built from are not all reachable either: the HTML has only its short address, and the raw icon
// pixels have none.
TEST(UninstallPage, ServesItsFilesByExactPath) {
  struct Case {
    const char* path;
    const char* mime;  // none: not found
  } cases[] = {
      {"/uninstall", "text/html; charset=utf-8"},
      {"/ui/uninstall/uninstall.css", "text/css"},
      {"/ui/uninstall/uninstall.js", "text/javascript"},
      {"/ui/common.css", "text/css"},
      {"/ui/icons.js", "text/javascript"},
      {"/ui/brand/logo.svg", "image/svg+xml"},
      {"/Uninstall", nullptr},
      {"/uninstall/", nullptr},
      {"/ui/uninstall/uninstall.html", nullptr},
      {"/ui/brand/logo-64.rgba", nullptr},
      {"/", nullptr},
  };
  for (const auto& c : cases) {
    // The query and the method are deliberately unusual, to show that the path alone decides the
    // answer.
    platform::SchemeRequest request{"", "localhost", c.path, "v=2", "POST"};
    auto response = serve_asset(request);
    ASSERT_EQ(response.has_value(), c.mime != nullptr) << c.path;
    if (!response) continue;
    EXPECT_EQ(response->mime_type, c.mime) << c.path;
    EXPECT_FALSE(response->body.empty()) << c.path;
  }
  EXPECT_NE(serve_asset({"", "localhost", "/uninstall", "", "GET"})->body.find("<title>Gỡ cài đặt Talvo Browser</title>"),
            std::string_view::npos);
}

}  // namespace
}  // namespace talvo_browser::win::uninstall
