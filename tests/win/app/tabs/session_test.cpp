/*
 * Checks what save_session writes to disk: which window becomes the root of the saved session,
 * which ones follow it and what rectangle they get. The tests fill the window records in state,
 * save, and read the file back through saved(). The current window sits in state.window and the
 * others in state.windows, and the root need not be the current one. A failed write shows in the
 * dirty mark and the log.
 */
#include "win/app/tabs/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_state_fixture.h"
#include "core/tabs/session.h"
#include "test_support.h"
#include "win/state/state.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::app {
namespace {

using core::settings::WindowState;

struct SessionSave : ::testing::Test, testing::AppStateFixture {
  talvo_browser::testing::TempDir data;

  // Saving and saved() both go through state.data_dir, so pointing it at the temporary folder
  // keeps them on the same file.
  SessionSave() { state.data_dir = data.path(); }

  // Activating a window changes which record sits in state.window, so a window has to be looked up
  // by its id in both places. An unknown id throws and ends the test.
  BrowserWindow& record(WindowId id) {
    if (state.window.window_id == id) return state.window;
    for (BrowserWindow& w : state.windows) {
      if (w.window_id == id) return w;
    }
    throw std::runtime_error("no window");
  }
  void add_tab(WindowId id, const std::string& url, bool incognito = false) {
    record(id).tabs.open("default", incognito, url, std::nullopt, true);
  }
  static std::vector<std::string> urls(const std::vector<core::tabs::SavedTab>& tabs) {
    std::vector<std::string> out;
    for (const auto& t : tabs) out.push_back(t.url);
    return out;
  }
  core::tabs::SavedSession saved() { return core::tabs::load_session(core::tabs::session_file(state.data_dir)); }
};

// Window one becomes the root: it had the focus before the small window, which does not count.
// Zero and two follow by id, then the kept window. The small window is left out for its kind and
// the hidden one because its single tab is private.
TEST_F(SessionSave, MainWindowIsTheRootAndTheOthersFollowByIdWithoutEmptyOnes) {
  add_tab(0, "https://zero.example/");
  const WindowId one = park_window();
  add_tab(one, "https://one.example/");
  const WindowId two = park_window();
  add_tab(two, "https://two.example/");
  const WindowId small = park_window(WindowKind::Small);
  add_tab(small, "https://small.example/");
  const WindowId hidden = park_window();
  add_tab(hidden, "https://private.example/", true);
  // The middle window was focused last, then a small window: the small one is never saved.
  multiwin::note_focus(state, one);
  state.last_focused = small;
  (void)multiwin::activate_window(state, two);
  state.kept_windows.push_back({.tabs = {{.profile = "default", .url = "https://kept.example/"}}});
  // Set by hand, so that the check at the end proves that a successful save clears it.
  state.session_dirty = true;

  save_session(state);

  const core::tabs::SavedSession s = saved();
  EXPECT_EQ(urls(s.tabs), std::vector<std::string>{"https://one.example/"});
  ASSERT_EQ(s.windows.size(), 3u);
  EXPECT_EQ(urls(s.windows[0].tabs), std::vector<std::string>{"https://zero.example/"});
  EXPECT_EQ(urls(s.windows[1].tabs), std::vector<std::string>{"https://two.example/"});
  EXPECT_EQ(urls(s.windows[2].tabs), std::vector<std::string>{"https://kept.example/"});
  EXPECT_FALSE(state.session_dirty);
}

TEST_F(SessionSave, RootWithoutNormalOrSavedTabs) {
  struct Case {
    const char* name;
    WindowKind main_kind;
    bool main_private;
    std::size_t windows;
  };
  const Case cases[] = {
      {"only small and peek windows", WindowKind::Small, false, 0},
      {"main window private only", WindowKind::Normal, true, 1},
  };
  for (const Case& c : cases) {
    state.windows.clear();
    // A new list drops the tab the previous row put into the main window, which stays in place
    // when the others are cleared.
    state.window.tabs = core::tabs::TabList(clock, first_tab_id(0), 0);
    state.window.window_kind = c.main_kind;
    add_tab(0, "https://main.example/", c.main_private);
    // The second window is a peek in the first row, so nothing at all is saved. In the second row
    // it is a normal one and is saved under windows, while the root stays empty and does not take
    // its tab.
    const WindowId other = park_window(c.main_kind == WindowKind::Normal ? WindowKind::Normal : WindowKind::Peek);
    add_tab(other, "https://other.example/");
    save_session(state);
    const core::tabs::SavedSession s = saved();
    EXPECT_TRUE(s.tabs.empty()) << c.name;
    EXPECT_EQ(s.windows.size(), c.windows) << c.name;
  }
}

// The position is kept as read, while the client size is divided by the scale and rounded down:
// 1500 x 900 at 1.5 gives 1000 x 600, and 1001 / 2 gives 500. Where no usable rectangle exists,
// -1, -1, 0, 0 stands for none; maximized is still recorded, even if the window is minimized too.
TEST_F(SessionSave, MeasuresTheRectangleOfEachState) {
  struct Case {
    const char* name;
    WindowReads reads;
    WindowState expected;
  };
  const Case cases[] = {
      {"150 %", {.outer = {-40, 100}, .client = {1500, 900}, .scale = 1.5}, {-40, 100, 1000, 600, false}},
      {"fractions dropped", {.outer = {3, 4}, .client = {1001, 701}, .scale = 2.0}, {3, 4, 500, 350, false}},
      {"maximized", {.maximized = true, .minimized = true, .client = {10, 10}}, {-1, -1, 0, 0, true}},
      {"minimised", {.minimized = true, .client = {10, 10}}, {-1, -1, 0, 0, false}},
      {"full screen", {.fullscreen = true, .client = {10, 10}}, {-1, -1, 0, 0, false}},
      {"no scale", {.outer = {3, 4}, .client = {10, 10}, .scale = 0}, {-1, -1, 0, 0, false}},
      {"bad size", {.outer = {3, 4}, .client = {-5, 10}, .scale = 1}, {-1, -1, 0, 0, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(measure(c.reads), c.expected) << c.name;

  // A parked window's rectangle as the native window reports it.
  add_tab(0, "https://zero.example/");
  const WindowId other = park_window();
  add_tab(other, "https://other.example/");
  platform::fake::FakeWindow& w = native(record(other));
  w.set_scale_factor(1.5);
  w.set_client_rect({200, 50, 1500, 900});
  save_session(state);
  core::tabs::SavedSession s = saved();
  ASSERT_EQ(s.windows.size(), 1u);
  EXPECT_EQ(WindowState(s.windows[0].x, s.windows[0].y, s.windows[0].width, s.windows[0].height, s.windows[0].maximized),
            (WindowState{200, 50, 1000, 600, false}));
  // The client rectangle is unchanged, yet it must no longer be saved, as it is not the size to
  // return to after maximizing.
  w.set_maximized(true);
  save_session(state);
  s = saved();
  ASSERT_EQ(s.windows.size(), 1u);
  EXPECT_EQ(WindowState(s.windows[0].x, s.windows[0].y, s.windows[0].width, s.windows[0].height, s.windows[0].maximized),
            (WindowState{-1, -1, 0, 0, true}));
}

TEST_F(SessionSave, FailedWriteIsLoggedAndKeepsTheMark) {
  add_tab(0, "https://zero.example/");
  // A plain file stands where the data folder's parent should be, so the write has to fail. The
  // mark must survive, or the unsaved change would be forgotten.
  talvo_browser::testing::write_file(data / "blocker", "x");
  state.data_dir = data / "blocker" / "data";
  talvo_browser::testing::LogCapture log;
  state.session_dirty = true;
  save_session(state);
  EXPECT_TRUE(state.session_dirty);
  int errors = 0;
  for (const auto& line : log.lines()) {
    if (line.level == core::log::Level::Error && line.message.starts_with("lưu phiên thất bại: ")) ++errors;
  }
  EXPECT_EQ(errors, 1);
}

}  // namespace
}  // namespace talvo_browser::win::app
