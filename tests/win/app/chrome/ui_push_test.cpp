// Pushing the shell's state on the fake platform: the script that runs in the current window's
// shell view, byte for byte, and that parked windows get nothing.
#include <gtest/gtest.h>

#include "core/ipc/cmd.h"
#include "core/json/json.h"
#include "tabs_fixture.h"
#include "win/app/chrome/ui_state.h"
#include "win/commands/commands.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {
namespace {

using testing::TabsFixture;

TEST(UiPush, TheScriptCarriesTheWholeStateIntoTheCurrentShellOnly) {
  TabsFixture f;
  const app::WindowId parked = f.park_window();
  const std::uint64_t id = f.open("https://example.com/a");
  // A title from a page: markup stays text for the shell to escape, broken UTF-8 is mended.
  f.state.window.tabs.update_tab(id, [](core::tabs::Tab& t) { t.title = "<b>Ví dụ</b>\xff"; });
  const std::size_t before = TabsFixture::fake(*f.state.window.shell_view).scripts_run().size();
  push_ui_state(f.state);
  const auto& scripts = TabsFixture::fake(*f.state.window.shell_view).scripts_run();
  ASSERT_EQ(scripts.size(), before + 1);
  const std::string& s = scripts.back();
  const std::string head = "try{window.__talvoReceive && window.__talvoReceive(";
  const std::string tail =
      ");}catch(e){window.__talvoReport && window.__talvoReport('receive: '+(e && e.stack || e));}";
  // Keys in byte order: the active tab's id comes first.
  ASSERT_TRUE(s.starts_with(head + "{\"active\":" + std::to_string(id) + ",")) << s.substr(0, 200);
  ASSERT_TRUE(s.ends_with("}" + tail)) << s.substr(s.size() - 200);
  EXPECT_EQ(s.find("\": "), std::string::npos) << "written compact";
  auto message = core::json::parse(std::string_view(s).substr(head.size(), s.size() - head.size() - tail.size()));
  ASSERT_TRUE(message) << s;
  const core::json::Value& state = *message;
  EXPECT_EQ(state.at("type"), core::json::Value("state"));
  bool found = false;
  for (const core::json::Value& tab : state.at("tabs")) {
    if (tab.at("id") == core::json::Value(id)) {
      found = true;
      EXPECT_EQ(tab.at("title"), core::json::Value("<b>Ví dụ</b>\xef\xbf\xbd"));
    }
  }
  EXPECT_TRUE(found) << s;
  for (const app::BrowserWindow& w : f.state.windows) {
    if (w.window_id == parked) {
      EXPECT_TRUE(TabsFixture::fake(*w.shell_view).scripts_run().empty());
    }
  }
}

// The type of each message the shell was sent since `from`.
std::vector<std::string> types_sent(TabsFixture& f, std::size_t from) {
  std::vector<std::string> out;
  const auto& scripts = TabsFixture::fake(*f.state.window.shell_view).scripts_run();
  for (std::size_t i = from; i < scripts.size(); ++i) {
    const std::string& s = scripts[i];
    const auto at = s.find("\"type\":\"");
    if (at != std::string::npos) out.push_back(s.substr(at + 8, s.find('"', at + 8) - at - 8));
  }
  return out;
}

TEST(UiPush, AfterTheWholeStateOnlyDeltasUntilTheShellSaysReadyAgain) {
  TabsFixture f;
  const std::uint64_t id = f.open("https://example.com/a");
  const std::size_t from = TabsFixture::fake(*f.state.window.shell_view).scripts_run().size();
  push_ui_state(f.state);
  f.state.window.tabs.update_tab(id, [](core::tabs::Tab& t) { t.title = "A"; });
  push_ui_state(f.state);
  // A page that loaded again (or lost track) says ready.
  commands::handle_cmd(f.state, core::ipc::decode_cmd(R"({"cmd":"ready"})").value(), commands::CmdSource::Shell);
  push_ui_state(f.state);
  EXPECT_FALSE(push_ui_state(f.state)) << "nothing changed since";
  f.state.window.tabs.update_tab(id, [](core::tabs::Tab& t) { t.title = "B"; });
  push_ui_state(f.state);
  EXPECT_EQ(types_sent(f, from), (std::vector<std::string>{"state", "stateDelta", "state", "stateDelta"}));
}

}  // namespace
}  // namespace talvo_browser::win::app
