// The installer's window and handler on the fake platform, with a scripted install worker.
#include "setup/ui/handler.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_registry.h"
#include "platform/fake/fake_system.h"
#include "setup/folder.h"
#include "setup/ui/page.h"
#include "setup/ui/window.h"
#include "test_support.h"

namespace talvo_browser::setup::ui {
namespace {

using platform::fake::FakePlatform;
using platform::fake::FakeWebView;

constexpr std::string_view kOrigin = "https://talvo.localhost";
constexpr std::string_view kSource = "https://talvo.localhost/setup";
constexpr std::string_view kKey = install::kUninstallKey;

// Opens the window on the fake platform with services that the test controls through the members
// below. Nothing runs by itself: page() and report() put in one event each and pump the loop, so
// its effects can be checked on the next line.
struct SetupWindowTest : ::testing::Test {
  SetupWindowTest() : platform(clock) {}

  // Call it before open(): the window takes its first folder from these registry values when it is
  // made.
  void install_at(const fs::path& dir, std::string version = "0.1.28") {
    ASSERT_TRUE(registry.write_value(kKey, "InstallLocation", platform::RegistryValue::string(dir.string())));
    ASSERT_TRUE(registry.write_value(kKey, "DisplayVersion", platform::RegistryValue::string(version)));
  }

  void open() {
    SetupServices s;
    s.dialogs = &dialogs;
    s.processes = &processes;
    s.registry = &registry;
    s.default_dir = default_dir;
    s.data_dir = root / "data/TalvoBrowser";
    // Reads the member at the time of the call, so a test can change the answer after open().
    s.is_default_browser = [this] { return is_default; };
    s.desktop_entry = desktop_entry;
    // Stands in for the thread: it keeps the job and its reporter and runs nothing. Returning
    // false plays a thread that could not be started, and then neither list grows.
    s.start_worker = [this](InstallJob job, Reporter reporter) {
      if (refuse_threads) return false;
      jobs.push_back(std::move(job));
      reporters.push_back(std::move(reporter));
      return true;
    };
    // Halfway between two tenths, so the page must be told 1.3.
    s.size_mb = 1.25;
    auto made = SetupWindow::open(platform, std::move(s));
    // Leaves only this helper on a failure; the test itself goes on, with `window` still null.
    ASSERT_TRUE(made) << made.error().message();
    window = std::move(*made);
    platform.loop().run(*window);
  }

  FakeWebView& view() { return *platform.web().views().at(0); }
  platform::fake::FakeWindow& native() { return *platform.windows().windows().at(0); }
  SetupState& state() { return window->state(); }

  // Source and origin can be set apart from each other, so that a test can forge either one.
  void page(std::string_view text, std::string_view source = kSource, std::string_view origin = kOrigin) {
    view().fire_message(std::string(text), std::string(source), std::string(origin));
    platform.loop().pump();
  }
  // Speaks as the latest accepted worker. An install must have been accepted before, since back()
  // on an empty vector is undefined.
  void report(const char* json) {
    reporters.back()(core::json::parse(json).value());
    platform.loop().pump();
  }
  // The scripts run since the mark, as the messages they carry.
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    const auto& all = view().scripts_run();
    for (std::size_t i = mark; i < all.size(); ++i) {
      std::string s = all[i];
      const std::string head = "window.__setup && window.__setup(";
      EXPECT_TRUE(s.starts_with(head)) << s;
      // Cuts the call's head and the two characters `);` at its end, which leaves the bare JSON
      // argument.
      out.push_back(s.substr(head.size(), s.size() - head.size() - 2));
    }
    // Each call returns only what came after the one before it, so a bare sent() throws away what
    // has gathered so far.
    mark = all.size();
    return out;
  }
  bool ended() { return platform.loop().exited(); }

  // Declared before the platform, whose constructor takes it: members are built in this order and
  // destroyed in reverse.
  core::ManualClock clock;
  FakePlatform platform;
  platform::fake::FakeRegistry registry;
  platform::fake::FakeDialogs dialogs;
  platform::fake::FakeProcesses processes;
  testing::TempDir root;
  // Only a path: neither this folder nor its parent is created, which the folder dialog test
  // relies on.
  fs::path default_dir = root / "Programs/Talvo Browser";
  fs::path desktop_entry = root / "Desktop/talvo-browser.desktop";
  bool is_default = false;
  bool refuse_threads = false;
  std::vector<InstallJob> jobs;
  std::vector<Reporter> reporters;
  std::size_t mark = 0;
  std::unique_ptr<SetupWindow> window;
};

TEST_F(SetupWindowTest, OpensAFramelessCentredWindowWithAPrivateViewOfThePage) {
  open();
  auto& w = native();
  EXPECT_EQ(w.options().title, "Cài đặt Talvo Browser");
  EXPECT_EQ(w.options().inner_size, (platform::LogicalSize{740, 460}));
  // Half of what the window leaves free: (1920 - 740) / 2 = 590 and (1080 - 460) / 2 = 310.
  EXPECT_EQ(w.options().position, (platform::PhysicalPoint{590, 310}));  // on the 1920 x 1080 screen
  EXPECT_FALSE(w.options().decorations);
  EXPECT_TRUE(w.options().transparent);
  EXPECT_FALSE(w.options().resizable);
  ASSERT_EQ(w.options().icons.size(), 1u);
  EXPECT_EQ(w.options().icons[0].width, 64u);
  EXPECT_TRUE(w.visible());

  FakeWebView& v = view();
  EXPECT_EQ(v.options().url, "talvo://localhost/setup");
  EXPECT_EQ(v.options().bounds, (platform::LogicalRect{0, 0, 740, 460}));
  EXPECT_FALSE(v.options().dev_tools);
  EXPECT_FALSE(v.options().default_context_menus);
  EXPECT_FALSE(v.options().zoom_control);
  EXPECT_FALSE(v.options().script_windows);
  EXPECT_TRUE(v.environment().options().off_the_record);
  // The window installs a scheme handler that knows the setup page but not the uninstaller's.
  EXPECT_TRUE(platform.web().serve("https://talvo.localhost/setup").has_value());
  EXPECT_FALSE(platform.web().serve("https://talvo.localhost/uninstall").has_value());

  // A query may follow the page's address, but the path must match as a whole: a check by prefix
  // alone would let /setupx through.
  EXPECT_TRUE(v.fire_navigation_starting("https://talvo.localhost/setup?x=1"));
  EXPECT_FALSE(v.fire_navigation_starting("https://example.com/"));
  EXPECT_FALSE(v.fire_navigation_starting("https://talvo.localhost/setupx"));
  // Cancelled even though it comes from the page's own host.
  EXPECT_TRUE(v.fire_download("https://talvo.localhost/x", "/tmp/x")->cancelled);

  EXPECT_EQ(state().chosen_dir, default_dir);
  EXPECT_FALSE(state().installed);
}

TEST_F(SetupWindowTest, NothingIsShownWithoutAWindowOrAView) {
  // The rounds share one platform, so each armed failure has to be spent in its own round. Were
  // create_window to fail again in the second, the message would begin with kWindowFailed instead
  // of kViewFailed.
  for (const char* op : {"create_window", "environment", "create_view"}) {
    platform.recorder().fail(op);
    SetupServices s;
    auto made = SetupWindow::open(platform, std::move(s));
    ASSERT_FALSE(made) << op;
    // The environment and the view share one text; only the window has its own.
    EXPECT_TRUE(made.error().message().starts_with(std::string(op) == "create_window" ? kWindowFailed : kViewFailed))
        << made.error().message();
    EXPECT_TRUE(platform.web().views().empty()) << op;
  }
}

TEST_F(SetupWindowTest, ReadyAnswersInitThenDirEveryTime) {
  // An empty version still counts as an installed copy: its folder becomes the chosen one, and
  // init carries "" rather than null.
  install_at(root / "old/Talvo Browser", "");
  open();
  EXPECT_EQ(state().chosen_dir, root / "old/Talvo Browser");
  page(R"({"cmd":"ready"})");
  std::string init = R"({"installedDir":")" + (root / "old/Talvo Browser").string() +
                     R"(","installedVersion":"","isDefault":false,"sizeMb":1.3,"type":"init","version":"0.1.29"})";
  std::string dir = R"({"dir":")" + (root / "old/Talvo Browser").string() +
                    R"(","isDefault":false,"moving":false,"type":"dir"})";
  EXPECT_EQ(sent(), (std::vector<std::string>{init, dir}));
  is_default = true;  // read anew each time
  page(R"({"cmd":"ready"})");
  auto again = sent();
  ASSERT_EQ(again.size(), 2u);
  EXPECT_NE(again[0].find(R"("isDefault":true)"), std::string::npos);
  // Unchanged, because `isDefault` has two meanings: in init it tells whether the browser is the
  // default one, in dir whether the folder is the default folder.
  EXPECT_EQ(again[1], dir);
}

TEST_F(SetupWindowTest, MessagesFromAnyoneButThePageAndInvalidOnesAreDropped) {
  open();
  // Had one of these been accepted, it would show below: a ready sends two messages and a close
  // ends the loop. The second has the right origin but the wrong path, so the origin alone is not
  // enough.
  page(R"({"cmd":"ready"})", "https://example.com/setup", "https://example.com");
  page(R"({"cmd":"ready"})", "https://talvo.localhost/shell", kOrigin);
  page(R"({"cmd":"Ready"})");
  page(R"({"cmd":"close"} x)");
  EXPECT_TRUE(sent().empty());
  EXPECT_FALSE(ended());
}

TEST_F(SetupWindowTest, WhileInstallingOnlyMinimizeDragAndReadyWork) {
  open();
  page(R"({"cmd":"install","extra":[1]})");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(state().installing);
  EXPECT_EQ(jobs[0].install_dir, default_dir);
  EXPECT_TRUE(jobs[0].want_desktop);  // a first install
  // Empty, since there is no earlier copy to move away from.
  EXPECT_FALSE(jobs[0].previous_dir);

  // With an answer ready, a pickDir that slipped through would change the folder and send a
  // message instead of looking like a cancelled dialog.
  dialogs.pick_answer = (root / "elsewhere").string();
  for (const char* text : {R"({"cmd":"close"})", R"({"cmd":"pickDir"})", R"({"cmd":"defaultDir"})",
                           R"({"cmd":"finish","launch":true,"defaultBrowser":true})", R"({"cmd":"install"})"}) {
    page(text);
    EXPECT_FALSE(ended()) << text;
  }
  // The close request of the window itself, which takes another way in than the page's "close" and
  // must be held back too.
  native().fire(platform::window_event::CloseRequested{});
  platform.loop().pump();
  EXPECT_FALSE(ended());
  EXPECT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(dialogs.folder_picks.empty());
  EXPECT_TRUE(processes.spawned.empty());
  EXPECT_TRUE(sent().empty());

  page(R"({"cmd":"minimize"})");
  EXPECT_TRUE(native().minimized());
  // Forgets the earlier calls, so that the drag found below can only come from the next message.
  platform.recorder().clear_calls();
  page(R"({"cmd":"drag"})");
  EXPECT_NE(std::find(platform.recorder().calls().begin(), platform.recorder().calls().end(),
                      "window " + std::to_string(native().id()) + " drag move"),
            platform.recorder().calls().end());
  // Still answered with init and dir while the install runs.
  page(R"({"cmd":"ready"})");
  EXPECT_EQ(sent().size(), 2u);

  // Reports go to the page unchanged; only "done" and "error" end the install.
  report(R"({"type":"progress","step":1,"percent":40.5,"label":"Sao chép x"})");
  EXPECT_TRUE(state().installing);
  report(R"({"type":"done","exe":"/x"})");
  EXPECT_FALSE(state().installing);
  // Same content, but the names come out in alphabetical order, because the report is parsed and
  // then written again.
  EXPECT_EQ(sent(), (std::vector<std::string>{R"({"label":"Sao chép x","percent":40.5,"step":1,"type":"progress"})",
                                              R"({"exe":"/x","type":"done"})"}));
  // The same request that was ignored above now ends the loop, as "done" has cleared `installing`.
  native().fire(platform::window_event::CloseRequested{});
  platform.loop().pump();
  EXPECT_TRUE(ended());
  EXPECT_EQ(platform.loop().exit_code(), 0);
}

TEST_F(SetupWindowTest, AnErrorAllowsAnotherInstallAndAThreadThatCannotStartIsAnError) {
  open();
  page(R"({"cmd":"install"})");
  // Without this the second install would be ignored as a repeat.
  report(R"({"type":"error","message":"x"})");
  EXPECT_FALSE(state().installing);
  page(R"({"cmd":"install"})");
  EXPECT_EQ(jobs.size(), 2u);
  report(R"({"type":"error","message":"x"})");
  // Drops the two error reports, so that the check below sees only the handler's own message.
  sent();

  refuse_threads = true;
  page(R"({"cmd":"install"})");
  EXPECT_FALSE(state().installing);
  // No worker exists to report anything here, so the handler sends the error itself, in the same
  // form as a worker's.
  EXPECT_EQ(sent(), std::vector<std::string>{R"({"message":")" + std::string(kWorkerFailed) + R"(","type":"error"})"});
  // The window stays open, so the user can read the error and try again.
  EXPECT_FALSE(ended());
}

TEST_F(SetupWindowTest, AnUpdateKeepsTheDesktopChoiceAndAMoveNamesTheOldFolder) {
  fs::path old = root / "old/Talvo Browser";
  install_at(old);
  open();
  page(R"({"cmd":"install"})");
  EXPECT_FALSE(jobs.back().want_desktop);  // no desktop copy now
  // The chosen folder is the installed one, so nothing moves and there is no old folder to name.
  EXPECT_FALSE(jobs.back().previous_dir);
  // Ends the first install; until then both defaultDir and the next install would be ignored.
  report(R"({"type":"done"})");

  fs::create_directories(desktop_entry.parent_path());
  // The mere presence of this file is what makes an update ask for a desktop copy again. It is
  // looked up at each install, so creating it after open() is enough.
  testing::write_file(desktop_entry, "[Desktop Entry]\n");
  page(R"({"cmd":"defaultDir"})");
  // `moving` is true because the registry still names the old folder as the installed one.
  EXPECT_EQ(sent().back(), R"({"dir":")" + default_dir.string() + R"(","isDefault":true,"moving":true,"type":"dir"})");
  page(R"({"cmd":"install"})");
  EXPECT_TRUE(jobs.back().want_desktop);
  EXPECT_EQ(jobs.back().install_dir, default_dir);
  EXPECT_EQ(jobs.back().previous_dir, old);
}

TEST_F(SetupWindowTest, PickDirStartsAtTheParentAndKeepsTheChoiceOnARefusal) {
  open();
  // The default's parent does not exist: the dialog starts at the default.
  page(R"({"cmd":"pickDir"})");
  ASSERT_EQ(dialogs.folder_picks.size(), 1u);
  EXPECT_EQ(dialogs.folder_picks[0].title, "Chọn nơi cài Talvo Browser");
  EXPECT_EQ(dialogs.folder_picks[0].start_folder, default_dir.string());
  EXPECT_EQ(dialogs.folder_picks[0].owner, &native());
  EXPECT_TRUE(sent().empty());  // cancelled

  fs::create_directories(root / "apps");
  dialogs.pick_answer = (root / "apps").string();
  page(R"({"cmd":"pickDir"})");
  // The picked folder is taken as a parent: the product's own folder is added to it, so files
  // never land loose in `apps`.
  EXPECT_EQ(state().chosen_dir, root / "apps/Talvo Browser");
  EXPECT_EQ(sent(), std::vector<std::string>{R"({"dir":")" + (root / "apps/Talvo Browser").string() +
                                             R"(","isDefault":false,"moving":false,"type":"dir"})"});

  // The answer is still `apps`; this round is only for the start folder, which is now the parent
  // of the choice because that parent exists.
  page(R"({"cmd":"pickDir"})");
  EXPECT_EQ(dialogs.folder_picks.back().start_folder, (root / "apps").string());
  dialogs.pick_answer = (root / "missing").string();  // cannot be written
  page(R"({"cmd":"pickDir"})");
  // A refused folder leaves the last good choice in place, and the page gets a dirError instead of
  // a dir.
  EXPECT_EQ(state().chosen_dir, root / "apps/Talvo Browser");
  EXPECT_EQ(sent().back(), R"({"message":")" + std::string(kWriteTestRefusal) + R"(","type":"dirError"})");
}

TEST_F(SetupWindowTest, FinishStartsWhatItIsAskedAndEnds) {
  struct Case {
    const char* text;
    std::vector<std::vector<std::string>> spawned;
  };
  // Built by joining paths, so that the expected text has the separator that the platform uses.
  std::string exe = (fs::path("/opt/Talvo Browser") / "Talvo Browser.exe").string();
  std::vector<std::string> xdg{"xdg-settings", "set", "default-web-browser", "talvo-browser.desktop"};
  const Case cases[] = {
      {R"({"cmd":"finish"})", {}},
      {R"({"cmd":"finish","launch":true})", {{exe}}},
      {R"({"cmd":"finish","defaultBrowser":true})", {xdg}},
      {R"({"cmd":"finish","launch":true,"defaultBrowser":true})", {{exe}, xdg}},
  };
  for (const Case& c : cases) {
    // A new platform for each case, as a finish ends the loop and the window cannot be used again.
    FakePlatform p(clock);
    // The process list is shared by the cases, so the starts of the one before must go.
    processes.spawned.clear();
    SetupServices s;
    s.processes = &processes;
    s.default_dir = "/opt/Talvo Browser";
    auto w = SetupWindow::open(p, std::move(s)).value();
    p.loop().run(*w);
    p.web().views().at(0)->fire_message(c.text, std::string(kSource), std::string(kOrigin));
    p.loop().pump();
    EXPECT_EQ(p.loop().exit_code(), 0) << c.text;
    // The order counts too: the browser is started first, then the default is set.
    EXPECT_EQ(processes.spawned, c.spawned) << c.text;
  }
  // A number is not a boolean: nothing happens.
  open();
  page(R"({"cmd":"finish","launch":1})");
  EXPECT_FALSE(ended());
}

TEST_F(SetupWindowTest, TheLoopsEndRemovesTheViewDataFolder) {
  // No window is needed: end_loop works on the state alone, so a bare one with just the folder set
  // is enough.
  SetupState s;
  s.webview_data_dir = root / "TalvoSetup-1";
  fs::create_directories(*s.webview_data_dir);
  // Makes the folder non-empty, so that removing it has to take its content along.
  testing::write_file(*s.webview_data_dir / "a", "x");
  end_loop(s);
  EXPECT_FALSE(fs::exists(*s.webview_data_dir));
  s.webview_data_dir.reset();
  end_loop(s);  // nothing to remove
}

}  // namespace
}  // namespace talvo_browser::setup::ui
