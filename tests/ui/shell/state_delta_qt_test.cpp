// The shell page told only what changed ends where the whole state takes it: one page gets the
// deltas a push sends, another the whole state after each change, and the strips' markup, the
// page's classes and the model they hold must match at every step.
#include <gtest/gtest.h>

#include <functional>

#include "core/json/value.h"
#include "page_harness.h"
#include "shell_state.h"

namespace talvo_browser::testing::ui {
namespace {

using core::json::Value;
using core::tabs::Tab;

// What the user sees of the strip and what the page keeps of the state.
Value shell_of(PageHarness& page) {
  Value v = page.value(
      "(function(){var st=Object.assign({},window.Shell.S.st);delete st.seq;"
      "return {h:document.getElementById('tabs-h').outerHTML,v:document.getElementById('tabs-v').outerHTML,"
      "body:document.body.className,model:st};})()");
  return v;
}

// With many tabs only those near the view are elements: the same ones either way.
void deltas_and_whole(int count) {
  PageHarness deltas;
  PageHarness whole;
  ShellState s;
  s.settings.profile_spaces = false;
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < count; ++i)
    ids.push_back(s.open("https://site" + std::to_string(i) + ".example/", "Trang " + std::to_string(i)));
  s.tabs.activate(ids[0]);
  win::app::ShellSent sent;
  deltas.deliver(s.next(sent));
  whole.deliver(s.build());

  std::uint64_t opened = 0, priv = 0;
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Step> steps = {
      {"a title", [&] { s.edit(ids[3], [](Tab& t) { t.title = "Tiêu đề mới"; }); }},
      {"an unread count in a title", [&] { s.edit(ids[4], [](Tab& t) { t.title = "(3) Hộp thư"; }); }},
      {"an icon", [&] { s.edit(ids[2], [](Tab& t) { t.favicon = 2; }); }},
      {"loading", [&] { s.edit(ids[5], [](Tab& t) { t.loading = true; }); }},
      {"sound", [&] { s.edit(ids[6], [](Tab& t) { t.audible = true; }); }},
      {"the active tab", [&] { s.tabs.activate(ids[5]); }},
      {"the last tab active", [&] { s.tabs.activate(ids.back()); }},
      {"a title near the last tab", [&] { s.edit(ids[ids.size() - 2], [](Tab& t) { t.title = "Gần cuối"; }); }},
      {"back to the first tab", [&] { s.tabs.activate(ids[0]); }},
      {"a tab opened in the background", [&] { opened = s.open("https://new.example/", "Mới"); s.tabs.activate(ids[0]); }},
      {"a tab closed", [&] { s.tabs.close(ids[2]); }},
      {"a tab moved", [&] { s.tabs.move_tab(ids[7], ids[1], false); }},
      {"the active tab moved", [&] { s.tabs.move_tab(ids[0], ids[6], true); }},
      {"a tab pinned", [&] { s.tabs.set_pinned(ids[4], true); }},
      {"a group made", [&] { s.tabs.create_group(std::vector<std::uint64_t>{ids[5], ids[6]}, "Nhóm", std::nullopt); }},
      {"a grouped tab retitled", [&] { s.edit(ids[6], [](Tab& t) { t.title = "Trong nhóm"; }); }},
      {"the group's colour", [&] { s.tabs.update_group(s.tabs.groups().front().id, std::nullopt, "#D8746D", std::nullopt); }},
      {"the active tab closed", [&] { s.tabs.close(ids[0]); }},
      {"a private tab in the background", [&] { priv = s.open("https://private.example/", "Riêng", true); s.tabs.activate(ids[1]); }},
      {"one profile at a time", [&] { s.settings.profile_spaces = true; }},
      {"an unread count on a tab out of sight", [&] { s.edit(priv, [](Tab& t) { t.title = "(2) Chat"; }); }},
      {"sound on a tab out of sight", [&] { s.edit(priv, [](Tab& t) { t.audible = true; }); }},
      {"the vertical list", [&] { s.settings.tab_layout = core::settings::TabLayout::Vertical; }},
      {"a title in the vertical list", [&] { s.edit(opened, [](Tab& t) { t.title = "Dọc"; }); }},
      {"the active tab in the vertical list", [&] { s.tabs.activate(ids[4]); }},
      {"dark", [&] { s.settings.theme = core::settings::Theme::Dark; }},
  };
  for (const Step& step : steps) {
    step.change();
    deltas.deliver(s.next(sent));
    whole.deliver(s.build());
    deltas.advance(400);
    whole.advance(400);
    const Value a = shell_of(deltas), b = shell_of(whole);
    EXPECT_EQ(a["h"], b["h"]) << step.what;
    EXPECT_EQ(a["v"], b["v"]) << step.what;
    EXPECT_EQ(a["body"], b["body"]) << step.what;
    EXPECT_EQ(a["model"], b["model"]) << step.what;
  }
  EXPECT_EQ(deltas.take_commands("ready").size(), 1u) << "only the one on load: every delta applied";
}

TEST(ShellDelta, DeltasLeaveTheShellAsTheWholeStateDoes) {
  for (const int count : {8, 300}) {
    SCOPED_TRACE(count);
    deltas_and_whole(count);
  }
}

TEST(ShellDelta, ADeltaThatDoesNotFollowAsksForTheWholeStateOnce) {
  PageHarness page;
  page.take_commands();
  ShellState s;
  const std::uint64_t a = s.open("https://a.example/", "A");
  win::app::ShellSent sent;
  s.next(sent);  // the whole state, never delivered

  // No state yet.
  s.edit(a, [](Tab& t) { t.title = "A2"; });
  page.deliver(s.next(sent));
  EXPECT_EQ(page.take_commands("ready").size(), 1u);
  EXPECT_EQ(page.count("#tabs-h .tab"), 0);

  // A state, then a delta from a later base (one message missed): asked once, nothing drawn from it.
  sent.forget();
  page.deliver(s.next(sent));
  EXPECT_EQ(page.text("#tabs-h .tab .title"), "A2");
  s.edit(a, [](Tab& t) { t.title = "A3"; });
  s.next(sent);
  s.edit(a, [](Tab& t) { t.title = "A4"; });
  page.deliver(s.next(sent));
  s.edit(a, [](Tab& t) { t.title = "A5"; });
  page.deliver(s.next(sent));
  EXPECT_EQ(page.take_commands("ready").size(), 1u);
  EXPECT_EQ(page.text("#tabs-h .tab .title"), "A2");

  // The whole state the ready brings puts it right, and deltas apply again.
  sent.forget();
  page.deliver(s.next(sent));
  s.edit(a, [](Tab& t) { t.title = "A6"; });
  page.deliver(s.next(sent));
  EXPECT_EQ(page.text("#tabs-h .tab .title"), "A6");
  EXPECT_TRUE(page.take_commands("ready").empty());
}

}  // namespace
}  // namespace talvo_browser::testing::ui
