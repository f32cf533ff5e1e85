// The shell's popups in the real engine: opening, toggling with its guard, keeping the open
// popup current, closing on a press elsewhere, the menus' data and the editors and offers
// that wait for the strip or the first state.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "page_harness.h"
#include "shell_state.h"

namespace talvo_browser::testing::ui {
namespace {

namespace json = core::json;
using json::Value;

std::vector<std::string> labels(const Value& data) {
  std::vector<std::string> out;
  for (const auto& i : data["items"]) {
    if (i.contains("sep")) out.push_back("-");
    else if (i.contains("header")) out.push_back("#" + i["header"].get<std::string>());
    else if (i.contains("type")) out.push_back("[" + i["type"].get<std::string>() + "]");
    else out.push_back(i["label"].get<std::string>());
  }
  return out;
}

struct Shell {
  PageHarness page;
  ShellState s;
  std::uint64_t tab = 0;
  Shell() {
    tab = s.open("https://www.example.com/a", "Ví dụ");
    page.deliver(s.build());
    page.take_commands();
  }
  void closed(const std::string& kind) { page.deliver(Value{{"type", "popupClosed"}, {"kind", kind}}); }
  void press(const std::string& selector) {
    page.eval("document.querySelector(" + Value(selector).dump() +
              ").dispatchEvent(new MouseEvent('mousedown', {bubbles: true, cancelable: true})); true");
  }
  std::vector<Value> opened() { return page.take_commands("popup"); }
};

TEST(ShellPopups, ToggleGuardAndPressesElsewhere) {
  Shell b;
  b.page.click("#b-downloads");
  auto o = b.opened();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0]["kind"], "downloads");
  EXPECT_EQ(o[0]["placement"], "below-end");
  EXPECT_EQ(o[0]["focus"], false);
  EXPECT_EQ(o[0]["data"].dump(), R"({"items":[]})");
  EXPECT_GT(o[0]["anchor"]["w"].get<double>(), 0);

  // The anchor's own press keeps it; its click toggles it shut.
  b.press("#b-downloads");
  EXPECT_TRUE(b.page.take_commands("popupClose").empty());
  b.page.click("#b-downloads");
  EXPECT_EQ(b.page.take_commands("popupClose").size(), 1u);
  b.closed("downloads");

  // Closed by a press elsewhere: the click that follows on the button within 350 ms does not
  // reopen it.
  b.page.click("#b-downloads");
  EXPECT_TRUE(b.opened().empty()) << "closed just now";
  b.page.advance(351);
  b.page.click("#b-downloads");
  b.opened();
  b.press("#content");
  EXPECT_EQ(b.page.take_commands("popupClose").size(), 1u);
  b.closed("downloads");
  b.page.advance(200);
  b.page.click("#b-downloads");
  EXPECT_TRUE(b.opened().empty());
  b.page.advance(151);
  b.page.click("#b-downloads");
  EXPECT_EQ(b.opened().size(), 1u);
  b.closed("downloads");

  // The address bar keeps its suggestions; the shield tip closes on any press.
  b.page.eval("window.Shell.popups.openPopup('suggest', document.getElementById('omnibox'), {items: []}); true");
  b.opened();
  b.press("#o-input");
  EXPECT_TRUE(b.page.take_commands("popupClose").empty());
  b.closed("suggest");
  b.page.eval("window.Shell.popups.openPopup('shield', document.getElementById('b-shield'), {}); true");
  b.press("#b-shield");
  EXPECT_EQ(b.page.take_commands("popupClose").size(), 1u);
  b.closed("shield");
  // A preview is the strip's: presses leave it.
  b.page.eval("window.Shell.S.popup = 'preview'; true");
  b.press("#content");
  EXPECT_TRUE(b.page.take_commands("popupClose").empty());
  b.closed("preview");
}

TEST(ShellPopups, TheOpenPanelFollowsTheState) {
  Shell b;
  b.page.click("#b-downloads");
  b.opened();
  b.page.deliver(b.s.build());
  EXPECT_TRUE(b.page.take_commands("popupUpdate").empty()) << "nothing it shows changed";
  Value st = b.s.build();
  st["downloads"] = Value::array({Value{{"id", 1}, {"file", "a.pdf"}, {"state", "progress"}}});
  b.page.deliver(st);
  auto up = b.page.take_commands("popupUpdate");
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0]["data"]["items"][0]["file"], "a.pdf");
  b.page.deliver(st);
  EXPECT_TRUE(b.page.take_commands("popupUpdate").empty());
  b.closed("downloads");

  // Suggestions are the address bar's to keep current.
  b.page.eval("window.Shell.popups.openPopup('suggest', document.getElementById('omnibox'), function () { return {n: Date.now()}; }); true");
  b.opened();
  b.page.advance(10);
  b.page.deliver(st);
  EXPECT_TRUE(b.page.take_commands("popupUpdate").empty());
  b.closed("suggest");

  // The main menu: its entries follow the state while it is open.
  b.page.click("#b-menu");
  auto o = b.opened();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0]["kind"], "menu");
  const auto first = labels(o[0]["data"]);
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(first[0], "Tab mới");
  st["update"] = {{"phase", "ready"}, {"version", "3.2.0"}};
  b.page.deliver(st);
  up = b.page.take_commands("popupUpdate");
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(labels(up[0]["data"])[0], "Khởi động lại để cập nhật Talvo 3.2.0");
}

TEST(ShellPopups, MenusOfTheStripAndPanels) {
  Shell b;
  const auto second = b.s.open("https://news.example/", "Tin");
  b.s.tabs.activate(b.tab);
  b.page.deliver(b.s.build());
  b.page.eval("document.querySelector('#tabs-h .tab[data-key=\"t:" + std::to_string(second) +
              "\"]').dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true})); true");
  auto o = b.opened();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0]["kind"], "menu");
  const auto l = labels(o[0]["data"]);
  EXPECT_EQ(l.front(), "Tab mới");
  EXPECT_EQ(l.back(), "Đóng các tab bên phải");
  EXPECT_NE(std::find(l.begin(), l.end(), "Chuyển sang cửa sổ mới"), l.end());
  b.closed("menu");

  // The site panel and the boost panel opened by the program.
  Value st = b.s.build();
  st["page"]["raw"] = "https://www.example.com/a";
  st["settings"]["boosts"] = {{"example.com", {{"font", "serif"}}}};
  b.page.deliver(st);
  b.page.click("#o-site");
  o = b.opened();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0]["kind"], "site");
  EXPECT_EQ(o[0]["data"]["boosted"], true);
  EXPECT_EQ(o[0]["data"]["tabId"], b.tab);
  b.closed("site");
  b.page.deliver(Value{{"type", "openBoost"}});
  o = b.opened();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0]["kind"], "boost");
  EXPECT_EQ(o[0]["data"].dump(), R"({"boost":{"font":"serif"},"host":"example.com","saved":true})");
  b.closed("boost");
  st["page"]["raw"] = "talvo://settings";
  b.page.deliver(st);
  b.page.deliver(Value{{"type", "openBoost"}});
  EXPECT_TRUE(b.opened().empty()) << "no key, no panel";
}

TEST(ShellPopups, PendingSpaceEditorAndRestoreOffer) {
  Shell b;
  Value st = b.s.build();
  st["settings"]["spaces"] = Value::array({Value{{"id", 1}, {"profile", "default"}, {"name", "Học"}, {"color", "#5291DE"}}});
  b.page.deliver(st);
  b.opened();

  // A fresh space waits until it is the one shown, then opens 60 ms later at its chip.
  b.page.deliver(Value{{"type", "editSpace"}, {"profile", "default"}, {"id", 1}, {"fresh", true}});
  b.page.advance(100);
  EXPECT_TRUE(b.opened().empty());
  st["spaceShown"] = {{"default", 1}};
  st["tabs"][0]["space"] = 1;
  b.page.deliver(st);
  b.page.advance(59);
  EXPECT_TRUE(b.opened().empty());
  b.page.advance(2);
  auto o = b.opened();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0]["kind"], "space");
  EXPECT_EQ(o[0]["data"]["space"]["id"], 1);
  EXPECT_EQ(o[0]["data"]["fresh"], true);
  b.closed("space");

  // An entry older than 2500 ms is dropped.
  st["spaceShown"] = {{"default", 0}};
  st["tabs"][0]["space"] = 0;
  b.page.deliver(st);
  b.page.deliver(Value{{"type", "editSpace"}, {"profile", "default"}, {"id", 1}, {"fresh", true}});
  b.page.advance(2501);
  st["spaceShown"] = {{"default", 1}};
  st["tabs"][0]["space"] = 1;
  b.page.deliver(st);
  b.page.advance(100);
  EXPECT_TRUE(b.opened().empty());
  // Editing an existing space opens wherever it is shown.
  b.page.deliver(Value{{"type", "editSpace"}, {"profile", "default"}, {"id", 0}});
  b.page.advance(61);
  o = b.opened();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0]["data"]["own"], true);
  b.closed("space");

  // The crash-restore offer, once, 700 ms after the first state that has tabs to restore.
  Shell c;
  Value cs = c.s.build();
  cs["crashRestore"] = 3;
  c.page.deliver(cs);
  c.page.advance(699);
  EXPECT_TRUE(c.opened().empty());
  c.page.advance(2);
  o = c.opened();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0]["kind"], "restore");
  EXPECT_EQ(o[0]["placement"], "below-end");
  EXPECT_EQ(o[0]["data"].dump(), R"({"tabs":3})");
  c.closed("restore");
  c.page.deliver(cs);
  c.page.advance(800);
  EXPECT_TRUE(c.opened().empty());
}

}  // namespace
}  // namespace talvo_browser::testing::ui
