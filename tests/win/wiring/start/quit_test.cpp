/*
 * Runs quit() against a temporary data folder with fake dialogs and processes, and checks what it
 * leaves behind. Seen from outside, a quit is a question if downloads still run, the saving of
 * state and files, a new process on a restart, and the loop's exit. A refusal withdraws the
 * request and leaves the program running. state.quitting stays set once a quit goes through and
 * makes a later call end early, so tests that loop over cases on one state clear it between them.
 */
#include "win/wiring/start/quit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_state_fixture.h"
#include "core/bookmarks/bookmarks.h"
#include "core/paths/paths.h"
#include "core/runstate.h"
#include "core/settings/store.h"
#include "core/tabs/session.h"
#include "test_support.h"
#include "win/state/state.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::app {
namespace {

namespace fs = std::filesystem;
using platform::MessageAnswer;

struct Quit : ::testing::Test, testing::AppStateFixture {
  talvo_browser::testing::TempDir data;
  talvo_browser::testing::LogCapture log;
  platform::LoopControl control;

  Quit() {
    state.data_dir = data.path();
    state.window.tabs.open("default", false, "https://a.example/", std::nullopt, true);
    state.bookmarks.emplace("default", core::bookmarks::load_for_profile(data.path(), "default"));
    // Seeds the record of a run still under way with values that are not the defaults, so that the
    // cleared fields read back later can only come from quit().
    core::runstate::save(core::runstate::path(data.path()), {.running = true, .risk = "tab", .unclean = 2});
    state.quit = true;
  }
  void download(std::uint64_t id, std::string_view word) {
    state.downloads.add(id, "https://d.example/f" + std::to_string(id), "/tmp/f", 100, 1);
    // A newly added entry already counts as running, so only the other words need set_state.
    if (word != core::downloads::kProgress) state.downloads.set_state(id, word, 0, "", 2);
  }
  // Looks the names up in a fixed order, so the result does not depend on the order in which they
  // were written. run-state.json is there from the constructor on.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const char* name : {"run-state.json", "session.json", "settings.json", "stats.json", "downloads.json"}) {
      if (fs::exists(data / name)) out.push_back(name);
    }
    if (fs::exists(core::paths::profile_dir(data.path(), "default") / "bookmarks.json")) out.push_back("bookmarks.json");
    return out;
  }
  std::vector<std::string> infos() const {
    std::vector<std::string> out;
    for (const auto& l : log.lines()) {
      if (l.level == core::log::Level::Info) out.push_back(l.target + " " + l.message);
    }
    return out;
  }
};

TEST_F(Quit, WithoutDownloadsSavesEverythingAndEnds) {
  quit(state, control);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(files(), (std::vector<std::string>{"run-state.json", "session.json", "settings.json", "stats.json",
                                               "downloads.json", "bookmarks.json"}));
  const core::runstate::RunState run = core::runstate::load(core::runstate::path(data.path()));
  EXPECT_FALSE(run.running);
  EXPECT_EQ(run.risk, "");
  EXPECT_EQ(run.unclean, 0u);
  EXPECT_EQ(core::tabs::load_session(core::tabs::session_file(data.path())).tabs.size(), 1u);
  EXPECT_EQ(control.mode(), platform::LoopControl::Mode::Exit);
  EXPECT_EQ(control.exit_code(), 0);
  ASSERT_FALSE(infos().empty());
  EXPECT_EQ(infos().back(), "talvo_browser::win::app Talvo thoát");
  EXPECT_TRUE(state.window.views.empty());
  EXPECT_EQ(state.watchdog->window.load(), 0u);
  EXPECT_TRUE(processes.spawned.empty());

  // Once quitting, a further quit ends at once and writes nothing.
  fs::remove(data / "session.json");
  // A second control, because the first already stands at Exit and would prove nothing.
  platform::LoopControl again;
  quit(state, again);
  EXPECT_EQ(again.mode(), platform::LoopControl::Mode::Exit);
  EXPECT_FALSE(fs::exists(data / "session.json"));
}

TEST_F(Quit, RunningDownloadsAskFirst) {
  struct Case {
    const char* name;
    std::vector<const char*> states;
    bool restart;
    MessageAnswer answer;
    bool system;  // the system asked to end
    // The number of files named in the question; 0 means that no box may appear.
    std::size_t asked;
    bool ends;
  };
  // A paused download counts as running, so the third case asks about 1 of its 4. A closed box
  // means the same as No, and a system request ends the program despite the queued No.
  const Case cases[] = {
      {"two running, No", {"progress", "progress"}, false, MessageAnswer::No, false, 2, false},
      {"closed box stays", {"progress"}, false, MessageAnswer::Closed, false, 1, false},
      {"paused counts, finished do not", {"paused", "done", "failed", "cancelled"}, true, MessageAnswer::Yes, false, 1,
       true},
      {"system request never asks", {"progress"}, false, MessageAnswer::No, true, 0, true},
  };
  for (const Case& c : cases) {
    state.downloads = {};
    std::uint64_t id = 1;
    for (const char* s : c.states) download(id++, s);
    dialogs.boxes.clear();
    dialogs.answers = {c.answer};
    log.clear();
    state.quit = true;
    state.restart = c.restart;
    state.system_quit = c.system;
    // Removed so that its presence afterwards shows a save made by this case and not by an earlier
    // one.
    fs::remove(data / "session.json");
    platform::LoopControl control;
    quit(state, control);

    EXPECT_EQ(control.mode() == platform::LoopControl::Mode::Exit, c.ends) << c.name;
    EXPECT_EQ(state.quitting, c.ends) << c.name;
    EXPECT_EQ(fs::exists(data / "session.json"), c.ends) << c.name;
    // Staying must withdraw the restart as well as the quit, or the old request would still stand.
    if (!c.ends) {
      EXPECT_FALSE(state.quit || state.restart) << c.name;
    }
    ASSERT_EQ(dialogs.boxes.size(), c.asked ? 1u : 0u) << c.name;
    if (c.asked) {
      EXPECT_EQ(dialogs.boxes[0].caption, "Đang tải tệp — Talvo Browser") << c.name;
      EXPECT_EQ(dialogs.boxes[0].text, quit_question(c.asked, c.restart)) << c.name;
      EXPECT_TRUE(dialogs.boxes[0].default_no) << c.name;
      const std::string line = fmt::format("talvo_browser::win::downloads thoát khi đang tải {} tệp: {}", c.asked,
                                           c.answer == MessageAnswer::Yes ? "đồng ý" : "ở lại");
      ASSERT_FALSE(infos().empty()) << c.name;
      // The answer is logged before anything else at Info level, so it is the first line here.
      EXPECT_EQ(infos().front(), line) << c.name;
    }
    // Without this the case after an ended one would return early and write no session file.
    state.quitting = false;
  }
}

TEST_F(Quit, QuestionWording) {
  EXPECT_EQ(quit_question(2, false),
            "Talvo đang tải 2 tệp.\n\nThoát bây giờ thì việc tải sẽ dừng lại. Lần mở sau, các tệp dở dang nằm trong "
            "trang Tải xuống (Ctrl+J) với nút “Tải lại”.\n\nVẫn thoát Talvo?");
  // The count appears as a plain number, and a restart changes the wording twice: in the warning
  // and in the closing question.
  EXPECT_EQ(quit_question(1, true),
            "Talvo đang tải 1 tệp.\n\nKhởi động lại bây giờ thì việc tải sẽ dừng lại. Lần mở sau, các tệp dở dang "
            "nằm trong trang Tải xuống (Ctrl+J) với nút “Tải lại”.\n\nVẫn khởi động lại Talvo?");
}

TEST_F(Quit, PlacementOfTheMainWindow) {
  const core::settings::WindowState before{10, 20, 900, 600, false};
  struct Case {
    const char* name;
    bool from_small;
    bool maximized;
    core::settings::WindowState expected;
  };
  // The size is stored in logical units and the position as it is: 1500 x 1050 at scale 1.5 gives
  // 1000 x 700, still at 100, 80. A maximized window keeps the old rectangle and only sets the
  // flag.
  const Case cases[] = {
      {"normal window at 1.5", false, false, {100, 80, 1000, 700, false}},
      {"small window over a maximized one", true, true, {10, 20, 900, 600, true}},
  };
  for (const Case& c : cases) {
    state.quitting = false;
    state.settings.window = before;
    platform::fake::FakeWindow& main = native(state.window);
    main.set_scale_factor(1.5);
    main.set_client_rect({100, 80, 1500, 1050});
    main.set_maximized(c.maximized);
    if (c.from_small) {
      const WindowId small = park_window(WindowKind::Small);
      (void)multiwin::activate_window(state, small);
      // After the switch state.window is the small window, while main still refers to the first
      // one. This rectangle must not reach the settings.
      native(state.window).set_client_rect({5, 5, 400, 300});
    }
    platform::LoopControl control;
    quit(state, control);
    EXPECT_EQ(state.settings.window, c.expected) << c.name;
    EXPECT_EQ(core::settings::load(data.path()).window, c.expected) << c.name;
    EXPECT_EQ(state.window.window_kind, WindowKind::Normal) << c.name;
  }
}

TEST_F(Quit, RestartStartsTheProgramWithItsTwoArguments) {
  struct Case {
    std::optional<fs::path> installed;
    std::optional<fs::path> own;
    std::vector<std::vector<std::string>> spawned;
  };
  // An installed program wins over the running one; with neither, nothing is spawned and the loop
  // still exits.
  const Case cases[] = {
      {std::nullopt, "/opt/talvo/talvo-browser", {{"/opt/talvo/talvo-browser", "--restarted=100", "--restore-session"}}},
      {"/opt/talvo/new/talvo-browser", "/opt/talvo/talvo-browser",
       {{"/opt/talvo/new/talvo-browser", "--restarted=100", "--restore-session"}}},
      {std::nullopt, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    state.quitting = false;
    state.restart = true;
    state.restart_program = c.installed;
    processes.program = c.own;
    processes.spawned.clear();
    platform::LoopControl control;
    quit(state, control);
    EXPECT_EQ(processes.spawned, c.spawned);
    EXPECT_EQ(control.mode(), platform::LoopControl::Mode::Exit);
  }
}

}  // namespace
}  // namespace talvo_browser::win::app
