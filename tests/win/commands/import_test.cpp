/*
 * Sends scan and import commands as JSON through the real decoder and handle_cmd, then checks what
 * reached the asking page, which threads started and which settings changed. The fixture lays out
 * browser profiles in a temporary home and opens two pages with fake web views. An import asked
 * for by a page depends on an earlier scan from that same page, so the tests scan first unless the
 * refusal is the point. The fake thread list stands for the outcome: a started "import" means the
 * request was let through.
 */
#include <gtest/gtest.h>

#include <string>

#include "app_state_fixture.h"
#include "core/ipc/cmd.h"
#include "core/ipc/scripts.h"
#include "core/json/json.h"
#include "test_support.h"
#include "win/commands/commands.h"

namespace talvo_browser::win::commands {
namespace {

namespace fs = std::filesystem;
using core::json::Value;
using talvo_browser::testing::TempDir;
using talvo_browser::testing::write_file;

// Two internal pages and, under a temporary home, a Chrome profile and a Firefox one.
struct ImportCommands : ::testing::Test {
  testing::AppStateFixture f;
  TempDir home;
  std::uint64_t page = 0;
  std::uint64_t other_page = 0;
  std::string chrome_default;

  void SetUp() override {
    f.state.profiles = core::profiles::ProfileStore::make_default();
    page = open_page("https://talvo.localhost/settings");
    other_page = open_page("https://talvo.localhost/history");
    fs::create_directories(home / ".config/google-chrome/Default");
    // One byte of content is enough for the scan to report history. No bookmarks file is written
    // beside it, so the expected answer has hasBookmarks false for this profile.
    write_file(home / ".config/google-chrome/Default/History", "x");
    chrome_default = (home / ".config/google-chrome/Default").string();
    fs::create_directories(home / ".mozilla/firefox/p");
    // Firefox keeps bookmarks and history in this one file, so its presence sets both flags in the
    // expected answer.
    write_file(home / ".mozilla/firefox/p/places.sqlite", "x");
    // Path is relative to the folder of profiles.ini, so "p" must come back as the full path of
    // the folder made above. The name is not ASCII and must arrive unchanged.
    write_file(home / ".mozilla/firefox/profiles.ini", "[Profile0]\nName=Của tôi\nPath=p\n");
    // The scan takes its folders from the desktop fake, which keeps it inside the temporary home
    // and away from the real user's browsers.
    f.desktop.folders = platform::UserFolders{home / ".config", home.path()};
  }

  // The view is stored under the id of its tab, because scripts() looks it up by that id and at()
  // throws when there is none.
  std::uint64_t open_page(const std::string& url) {
    std::uint64_t tab = f.state.window.tabs.open("default", false, url, std::nullopt, false);
    auto view = f.state.environment->create_view(*f.state.window.main_window, {.url = url}).value();
    f.state.window.views[tab] = content::ContentView{tab, std::move(view)};
    return tab;
  }
  std::vector<std::string> scripts(std::uint64_t tab) {
    return dynamic_cast<platform::fake::FakeWebView*>(f.state.window.views.at(tab).web.get())->scripts_run();
  }
  void run(const std::string& json, CmdSource source) { handle_cmd(f.state, core::ipc::decode_cmd(json).value(), source); }
  // The path is dumped as a JSON value so that quotes and backslashes in it are escaped. The
  // browser id goes in raw, and extra must begin with its own comma.
  std::string import_json(const std::string& browser, const std::string& path, const std::string& extra = "") {
    return R"({"cmd":"importRun","browser":")" + browser + R"(","path":)" + Value(path).dump() +
           R"(,"bookmarks":true,"history":true)" + extra + "}";
  }
};

TEST_F(ImportCommands, TheScanAnswersThePageThatAsked) {
  run(R"({"cmd":"importScan"})", CmdSource::Shell);
  EXPECT_TRUE(scripts(page).empty()) << "only a page may scan";

  run(R"({"cmd":"importScan"})", CmdSource::page(page));
  ASSERT_EQ(scripts(page).size(), 1u);
  Value expected{{"type", "importSources"},
                 {"browsers",
                  {{{"id", "chrome"}, {"name", "Google Chrome"}, {"engine", "chromium"},
                    {"profiles", {{{"name", "Default"}, {"path", chrome_default}, {"hasBookmarks", false},
                                   {"hasHistory", true}}}}},
                   {{"id", "firefox"}, {"name", "Mozilla Firefox"}, {"engine", "firefox"},
                    {"profiles", {{{"name", "Của tôi"}, {"path", (home / ".mozilla/firefox/p").string()},
                                   {"hasBookmarks", true}, {"hasHistory", true}}}}}}}};
  EXPECT_EQ(scripts(page)[0], core::ipc::page_call_script<core::ipc::PageFunction::Receive>(expected));
  EXPECT_TRUE(scripts(other_page).empty());

  // With no user folders known the page is still answered, with an empty browser list.
  f.desktop.folders.reset();
  run(R"({"cmd":"importScan"})", CmdSource::page(page));
  ASSERT_EQ(scripts(page).size(), 2u);
  EXPECT_EQ(scripts(page)[1], core::ipc::page_call_script<core::ipc::PageFunction::Receive>(
                                  Value{{"browsers", Value::array()}, {"type", "importSources"}}));
}

TEST_F(ImportCommands, APageImportsOnlyWhatItsLastScanOffered) {
  const std::vector<std::string> started{"import"};
  run(import_json("chrome", chrome_default), CmdSource::page(page));
  EXPECT_TRUE(f.threads.names().empty()) << "no scan yet";

  run(R"({"cmd":"importScan"})", CmdSource::page(page));
  // Each of these three differs from the offer in one part only: the page, the browser id or the
  // path. A check that left out one part would let one of them start a thread.
  run(import_json("chrome", chrome_default), CmdSource::page(other_page));
  run(import_json("edge", chrome_default), CmdSource::page(page));
  run(import_json("chrome", "/etc"), CmdSource::page(page));
  EXPECT_TRUE(f.threads.names().empty()) << "another page, another browser, another path";

  run(import_json("chrome", chrome_default), CmdSource::page(page));
  EXPECT_EQ(f.threads.names(), started);

  // A later scan that no longer finds the profile takes the offer back.
  fs::remove_all(home / ".config/google-chrome");
  run(R"({"cmd":"importScan"})", CmdSource::page(page));
  run(import_json("chrome", chrome_default), CmdSource::page(page));
  // The list of names only grows here, so it still holds the single import from before; a second
  // start would make it two entries.
  EXPECT_EQ(f.threads.names(), started);
}

TEST_F(ImportCommands, RememberingKeepsTheResolvedTargetProfile) {
  run(R"({"cmd":"importScan"})", CmdSource::page(page));
  // The unknown profile falls back to "default", and that resolved id is what the sync source
  // stores. Remembering also turns on automatic sync and marks the settings as changed.
  run(import_json("chrome", chrome_default, R"(,"profile":"no-such-profile","remember":true)"),
      CmdSource::page(page));
  ASSERT_TRUE(f.state.settings.sync_source.has_value());
  EXPECT_EQ(*f.state.settings.sync_source, (core::settings::SyncSource{"chrome", chrome_default, "default", true, true}));
  EXPECT_TRUE(f.state.settings.auto_sync);
  EXPECT_TRUE(f.state.settings_dirty);

  // The program's own request (no page) needs no scan and answers no one.
  f.threads.started.clear();
  // No scan ever offered "/x", yet the thread starts, because the offer check applies to pages and
  // not to the shell. The list was cleared first so that the name can only come from this request.
  run(import_json("firefox", "/x"), CmdSource::Shell);
  EXPECT_EQ(f.threads.names(), std::vector<std::string>{"import"});
}

}  // namespace
}  // namespace talvo_browser::win::commands
