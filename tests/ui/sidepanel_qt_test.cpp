// The side panel's title bar in the real engine, with the test sending the panel's state: the
// buttons and what they send, badges, the row patched or rebuilt, icons that fail, the open
// app's state, the grip. "Look" tests write screenshots.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <string>
#include <vector>

#include "core/json/json.h"
#include "page_harness.h"
#include "win/state/state.h"

namespace talvo_browser::testing::ui {
namespace {

using core::json::Value;

// Builds one app entry with each field at its quiet default: loaded, no badge, no sound, not hung
// or crashed. The id also makes the url and host, so "zalo" gets the host "zalo.example". A test
// passes in extra only the fields it is about.
Value app(std::string id, std::string name, Value extra = Value::object()) {
  Value a{{"id", id},        {"name", name},    {"url", "https://" + id + ".example/"},
          {"host", id + ".example"}, {"icon", ""}, {"loaded", true},
          {"unread", 0},     {"dot", false},    {"loading", false},
          {"audible", false}, {"hung", false},  {"crashed", false},
          {"title", ""}};
  // Written after the defaults, so a key in extra wins and a key the defaults lack is added. This
  // is how a test empties the host that the id would otherwise supply.
  for (auto it = extra.begin(); it != extra.end(); ++it) a[it.key()] = it.value();
  return a;
}

// Wraps app entries in the message that the tests deliver to the page. A null open means that no
// app is open. Extra is applied last and can replace any field, such as width or accent.
Value state(Value apps, Value open = nullptr, Value extra = Value::object()) {
  Value s{{"type", "side"},  {"open", std::move(open)}, {"here", true},        {"width", 380},
          {"reserve", 386},  {"apps", std::move(apps)}, {"unread", 0},         {"dot", false},
          {"button", true},  {"accent", "#3A7BD5"},      {"motion", true}};
  for (auto it = extra.begin(); it != extra.end(); ++it) s[it.key()] = it.value();
  return s;
}

// The ready command name has to match the "cmd" of the message PanelPage expects at start-up.
PageOptions panel_options(double width = 380) {
  PageOptions o;
  o.url = "talvo://localhost/sidepanel";
  o.width = width;
  o.height = 44;
  o.ready_command = "sidePanel";
  return o;
}

// One loaded panel page per test. The width given here is that of the page itself; the width in a
// delivered state is separate and stays 380 unless a test overrides it, a difference the grip test
// depends on.
struct PanelPage {
  explicit PanelPage(double width = 380) : page(panel_options(width)) {
    // Taking the ready command here also clears it, so later take_commands checks compare against
    // exactly what the test itself caused.
    EXPECT_EQ(page.take_commands(), std::vector<Value>{Value({{"cmd", "sidePanel"}, {"action", "ready"}})});
  }
  std::string title(std::string_view selector) { return page.attribute(selector, "title"); }
  PageHarness page;
};

// A square PNG of one colour, as a page's icon.
std::vector<std::uint8_t> png(QColor colour) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  // The buffer writes straight into bytes, so bytes has to be declared first and outlive it.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // The two iterators select the range constructor, which converts each char to an unsigned byte.
  return {bytes.begin(), bytes.end()};
}

// Registers an image under the id that appears in a "/favicon/<id>" address. Call it before
// delivering a state that names the address, because an icon that fails once is not tried again at
// that address.
void put_icon(PageHarness& page, std::uint64_t id, QColor colour) {
  auto& images = page.images();
  // Held until the function returns, so the map is changed only under its lock.
  std::lock_guard lock(images.lock);
  images.favicons[id] = std::make_shared<const std::vector<std::uint8_t>>(png(colour));
}

TEST(SidePanelPage, ButtonsAndWhatTheySend) {
  PanelPage p;
  EXPECT_EQ(p.page.eval("document.title"), "\"Talvo — thanh bên\"");
  EXPECT_EQ(p.title("#grip"), "Kéo để đổi chiều rộng thanh bên — bấm đúp để về cỡ mặc định");
  EXPECT_EQ(p.title("#add"), "Thêm ứng dụng vào thanh bên");
  EXPECT_EQ(p.title("#pop"), "Mở tiếp trong một thẻ");
  EXPECT_EQ(p.title("#close"), "Đóng thanh bên (ứng dụng vẫn chạy nền)");
  EXPECT_TRUE(p.page.exists("#add svg.i"));
  EXPECT_EQ(p.page.count("#apps .app"), 0) << "nothing before a state";

  // Zalo is the open app, so the click on mail below asks for a switch to another one.
  p.page.deliver(state(Value::array({app("zalo", "Zalo"), app("mail", "Thư")}), "zalo"));
  const std::pair<const char*, Value> clicks[] = {
      {"#apps .app[data-app=mail]", Value{{"cmd", "sidePanel"}, {"action", "open"}, {"app", "mail"}}},
      {"#add", Value{{"cmd", "sidePanel"}, {"action", "settings"}}},
      {"#reload", Value{{"cmd", "sidePanel"}, {"action", "reload"}}},
      {"#pop", Value{{"cmd", "sidePanel"}, {"action", "popOut"}}},
      {"#width", Value{{"cmd", "sidePanel"}, {"action", "width"}}},
      {"#close", Value{{"cmd", "sidePanel"}, {"action", "close"}}},
  };
  // Comparing with a one-element list also fails on a second or stray command. No state is
  // delivered between the clicks, so they all act on the same row.
  for (const auto& [selector, want] : clicks) {
    p.page.click(selector);
    EXPECT_EQ(p.page.take_commands(), std::vector<Value>{want}) << selector;
  }
  // Button 1 with the buttons mask 4 is a middle press, and the mask drops to 0 on release. The
  // pair must send "unload" for that app and no "open" beside it.
  p.page.pointer("pointerdown", "#apps .app[data-app=zalo]", 0, 0, 1, 4);
  p.page.pointer("pointerup", "#apps .app[data-app=zalo]", 0, 0, 1, 0);
  EXPECT_EQ(p.page.take_commands(),
            std::vector<Value>{Value({{"cmd", "sidePanel"}, {"action", "unload"}, {"app", "zalo"}})});
  // The page's own context menu is suppressed.
  EXPECT_EQ(p.page.eval("!document.dispatchEvent(new MouseEvent('contextmenu',{cancelable:true}))"), "true");

  // Only "side" messages count.
  p.page.deliver(Value{{"type", "settings"}, {"apps", Value::array()}});
  // The message above carries an empty apps list, so a page that accepted it would now show no
  // buttons instead of 2.
  EXPECT_EQ(p.page.count("#apps .app"), 2);
}

TEST(SidePanelPage, WhatAnAppButtonShows) {
  PanelPage p;
  p.page.deliver(state(Value::array({
                           app("a", "Trò chuyện", Value{{"unread", 100}, {"audible", true}}),
                           app("b", "Thư", Value{{"unread", 0}, {"dot", true}, {"loaded", false}}),
                           app("c", "<b>Tin & \"bạn\"</b>'", Value{{"unread", 7}, {"host", ""}}),
                           app("d", "  ", Value{{"host", ""}, {"icon", "https://evil.example/x.png"}}),
                       }),
                       "a", Value{{"accent", "#E8668F"}, {"width", 460}}));
  // The badge caps 100 at "99+", while the tooltip checked below keeps the exact number.
  EXPECT_EQ(p.page.text(".app[data-app=a] .badge"), "99+");
  EXPECT_TRUE(p.page.exists(".app[data-app=a] .sound svg.i"));
  EXPECT_TRUE(p.page.has_class(".app[data-app=a]", "on"));
  EXPECT_EQ(p.title(".app[data-app=a]"), "Trò chuyện — 100 chưa đọc\nBấm chuột giữa để tắt ứng dụng");
  // With unread at 0, the dot flag alone still gives a badge, one without text.
  EXPECT_TRUE(p.page.has_class(".app[data-app=b] .badge", "dot"));
  EXPECT_EQ(p.page.text(".app[data-app=b] .badge"), "");
  EXPECT_FALSE(p.page.has_class(".app[data-app=b]", "loaded"));
  EXPECT_EQ(p.title(".app[data-app=b]"), "Thư (chưa mở)\nBấm chuột giữa để tắt ứng dụng");
  // Texts are escaped; without a host the name gives the letter and its colour.
  EXPECT_EQ(p.title(".app[data-app=c]"), "<b>Tin & \"bạn\"</b>' — 7 chưa đọc\nBấm chuột giữa để tắt ứng dụng");
  // The name holds a b tag, so an element found here would mean that the name was parsed as
  // markup.
  EXPECT_EQ(p.page.count(".app[data-app=c] b"), 0);
  EXPECT_EQ(p.page.text(".app[data-app=c] .letter"), "<");
  EXPECT_EQ(p.page.text(".app[data-app=a] .letter"), "T");
  // An address that is not one of the program's icon paths is never loaded.
  EXPECT_FALSE(p.page.exists(".app[data-app=d] img"));
  // The name is only spaces and the host is empty, which leaves nothing to take a letter from,
  // hence the question mark.
  EXPECT_EQ(p.page.text(".app[data-app=d] .letter"), "?");
  // Letter colours: the hash of the host over eight colours.
  EXPECT_EQ(p.page.eval("getComputedStyle(document.querySelector('.app[data-app=a] .letter')).backgroundColor"),
            "\"rgb(227, 160, 8)\"");
  EXPECT_EQ(p.page.eval("document.documentElement.style.getPropertyValue('--accent')"), "\"#E8668F\"");
  // The page is 380 wide here, so 460 can only come from the delivered state and not from a
  // measurement.
  EXPECT_EQ(p.title("#width"), "Đổi độ rộng bảng (đang 460px)");
  // This accent is not a plain colour. The page must refuse it and keep the previous one, yet
  // still apply the rest of the message, as the no-motion class shows.
  p.page.deliver(state(Value::array(), nullptr, Value{{"accent", "red;x:1"}, {"motion", false}}));
  EXPECT_EQ(p.page.eval("document.documentElement.style.getPropertyValue('--accent')"), "\"#E8668F\"");
  EXPECT_TRUE(p.page.has_class("html", "no-motion"));
}

TEST(SidePanelPage, TheRowIsPatchedForTheSameAppsAndRebuiltOtherwise) {
  PanelPage p;
  Value two = Value::array({app("zalo", "Zalo"), app("mail", "Thư")});
  p.page.deliver(state(two, "zalo"));
  EXPECT_TRUE(p.page.has_class("#apps", "fresh")) << "the first build grows in";
  // Keeps the node itself on window so that later checks can compare identity. The trailing true
  // makes the script return a plain value rather than an element.
  p.page.eval("window.__first = document.querySelector('.app[data-app=zalo]');true");
  p.page.deliver(state(two, "mail"));
  // Only the open app changed, so the button must be the very same node. A rebuilt row would look
  // alike but fail this comparison.
  EXPECT_EQ(p.page.eval("window.__first === document.querySelector('.app[data-app=zalo]')"), "true");
  EXPECT_FALSE(p.page.has_class(".app[data-app=zalo]", "on"));
  EXPECT_TRUE(p.page.has_class(".app[data-app=mail]", "on"));
  two.push_back(app("music", "Nhạc"));
  p.page.deliver(state(two, "mail"));
  // Adding one app replaces the whole row, including the button for zalo, whose own entry did not
  // change.
  EXPECT_EQ(p.page.eval("window.__first === document.querySelector('.app[data-app=zalo]')"), "false");
  EXPECT_FALSE(p.page.has_class("#apps", "fresh")) << "no grow-in after the first build";
  EXPECT_EQ(p.page.count("#apps .app"), 3);
}

TEST(SidePanelPage, AnIconThatFailsGivesWayToTheLetterForThatAddressOnly) {
  PanelPage p;
  put_icon(p.page, 281474976710657, QColor(40, 160, 90));
  p.page.deliver(state(Value::array({app("zalo", "Zalo", Value{{"icon", "/favicon/281474976710657?v=1"}}),
                                     app("mail", "Thư", Value{{"icon", "/site-icon/nowhere.example"}})})));
  // Gives both icons time to load or fail before the result is read.
  p.page.settle(300);
  EXPECT_TRUE(p.page.exists(".app[data-app=zalo] img"));
  EXPECT_FALSE(p.page.exists(".app[data-app=mail] img"));
  EXPECT_EQ(p.page.text(".app[data-app=mail] .letter"), "T");
  // The same state again keeps the letter; a new icon address is tried.
  p.page.deliver(state(Value::array({app("zalo", "Zalo", Value{{"icon", "/favicon/281474976710657?v=1"}}),
                                     app("mail", "Thư", Value{{"icon", "/site-icon/nowhere.example"}})})));
  // Checked without settling: a retry would put the img back at once, as the new address does
  // below.
  EXPECT_FALSE(p.page.exists(".app[data-app=mail] img"));
  p.page.deliver(state(Value::array({app("zalo", "Zalo", Value{{"icon", "/favicon/281474976710657?v=1"}}),
                                     app("mail", "Thư", Value{{"icon", "/favicon/281474976710657?v=2"}})})));
  // The changed query alone makes this a new address, so the earlier failure no longer applies.
  // Only the attempt is checked here, not whether the image loads.
  EXPECT_TRUE(p.page.exists(".app[data-app=mail] img"));
}

TEST(SidePanelPage, TheOpenAppsState) {
  PanelPage p;
  struct Case {
    Value extra;
    bool shown;
    std::string text, tip;
    bool warn, spinner;
  };
  // All cases run on one page in this order, so each must also undo what the one before it left.
  // The hung case keeps loading set to show that hung wins: the warning replaces the spinner.
  const Case cases[] = {
      {Value::object(), false, "", "Tải lại", false, false},
      {Value{{"loading", true}}, false, "", "Tải lại", false, true},
      {Value{{"hung", true}, {"loading", true}}, true, "Không phản hồi", "Mở lại ứng dụng này", true, false},
      {Value{{"crashed", true}}, true, "Đã dừng", "Mở lại ứng dụng này", true, false},
  };
  for (const Case& c : cases) {
    p.page.deliver(state(Value::array({app("zalo", "Zalo", c.extra)}), "zalo"));
    EXPECT_EQ(p.page.value("document.getElementById('state').hidden"), !c.shown) << c.extra.dump();
    // The text is compared only while the element is visible; what it holds when hidden is left
    // open.
    if (c.shown) {
      EXPECT_EQ(p.page.text("#state"), c.text);
    }
    EXPECT_EQ(p.title("#reload"), c.tip);
    EXPECT_EQ(p.page.has_class("#reload", "warn"), c.warn);
    EXPECT_EQ(p.page.exists("#reload .spinner"), c.spinner) << c.extra.dump();
  }
}

// The page is 400 wide while the state says 380, so the expected values show that a drag starts
// from the real page width.
TEST(SidePanelPage, TheGripResizesOncePerFrameAndEndsWithDone) {
  PanelPage p(400);
  p.page.deliver(state(Value::array({app("zalo", "Zalo")}), "zalo"));
  // A press that moves at most 1 px sends nothing.
  p.page.pointer("pointerdown", "#grip");
  p.page.pointer("pointermove", "#grip", -1, 0);
  // Lets frames pass, so a resize still waiting for its frame would be sent and caught by the
  // empty check below.
  p.page.advance(40);
  p.page.pointer("pointerup", "#grip", -1, 0);
  EXPECT_TRUE(p.page.take_commands().empty());
  EXPECT_FALSE(p.page.has_class("body", "resizing"));

  p.page.pointer("pointerdown", "#grip");
  EXPECT_TRUE(p.page.has_class("body", "resizing"));
  // Two moves fall within one frame and only the last counts: moving 30 left gives 400 + 30 = 430,
  // and no 410 is sent.
  p.page.pointer("pointermove", "#grip", -10, 0);
  p.page.pointer("pointermove", "#grip", -30, 0);
  p.page.advance(20);
  // Offsets count from the press, not from the previous move: 400 - 20.4 = 379.6, sent rounded as
  // 380. The release then repeats 380 with "done" to mark the end of the drag.
  p.page.pointer("pointermove", "#grip", 20.4, 0);
  p.page.advance(20);
  p.page.pointer("pointerup", "#grip", 20.4, 0);
  EXPECT_EQ(p.page.take_commands(),
            (std::vector<Value>{Value({{"cmd", "sidePanel"}, {"action", "resizeTo"}, {"value", 430}}),
                                Value({{"cmd", "sidePanel"}, {"action", "resizeTo"}, {"value", 380}}),
                                Value({{"cmd", "sidePanel"}, {"action", "resizeTo"}, {"value", 380}, {"app", "done"}})}));
  // A double click sends a single final resize, with no intermediate value before it.
  p.page.eval("document.getElementById('grip').dispatchEvent(new MouseEvent('dblclick',{bubbles:true}));true");
  EXPECT_EQ(p.page.take_commands(),
            std::vector<Value>{Value({{"cmd", "sidePanel"}, {"action", "resizeTo"}, {"value", 380}, {"app", "done"}})});
}

// Checks no appearance itself; it writes one image per scene and scheme, named like
// "sidepanel-badges-light".
TEST(SidePanelPage, Look) {
  struct Scene {
    const char* name;
    Value state;
  };
  Value badges = Value::array({
      app("zalo", "Zalo", Value{{"unread", 3}, {"icon", "/favicon/281474976710657?v=1"}}),
      app("messenger", "Messenger", Value{{"unread", 120}}),
      app("mail", "Gmail", Value{{"dot", true}}),
      app("spotify", "Spotify", Value{{"audible", true}, {"icon", "/favicon/281474976710658?v=1"}}),
      app("notion", "Notion", Value{{"loaded", false}}),
  });
  // Eight apps crowd the row, several with accented first letters. The differing hosts vary the
  // letter colours, which are derived from the host.
  Value long_names = Value::array({
      app("a", "Ứng dụng có cái tên rất dài để xem chữ cái đầu", Value{{"unread", 12}}),
      app("b", "Đọc báo mỗi sáng", Value{{"host", "docbao.example"}}),
      app("c", "Công việc", Value{{"host", "congviec.example"}}),
      app("d", "Lịch", Value{{"host", "lich.example"}}),
      app("e", "Ảnh", Value{{"host", "anh.example"}}),
      app("f", "Bản đồ", Value{{"host", "bando.example"}}),
      app("g", "Ghi chú", Value{{"host", "ghichu.example"}}),
      app("h", "Hội nhóm", Value{{"host", "hoinhom.example"}}),
  });
  const Scene scenes[] = {
      {"badges", state(badges, "zalo")},
      {"hung", state(Value::array({app("zalo", "Zalo", Value{{"hung", true}}), app("mail", "Gmail")}), "zalo")},
      {"loading", state(Value::array({app("zalo", "Zalo", Value{{"loading", true}})}), "zalo")},
      {"long-names", state(long_names, "c")},
      {"nothing-loaded",
       state(Value::array({app("zalo", "Zalo", Value{{"loaded", false}}), app("mail", "Gmail", Value{{"loaded", false}}),
                           app("spotify", "Spotify", Value{{"loaded", false}})}),
             nullptr)},
  };
  for (const char* scheme : {"light", "dark"}) {
    // A new page for each scheme, so its icons have to be registered again before the first scene,
    // which uses both. Within a scheme the scenes follow one another on the same page.
    PanelPage p;
    put_icon(p.page, 281474976710657, QColor(0, 104, 255));
    put_icon(p.page, 281474976710658, QColor(30, 215, 96));
    p.page.eval(std::string("document.documentElement.setAttribute('data-scheme','") + scheme + "');true");
    for (const Scene& s : scenes) {
      p.page.deliver(s.state);
      p.page.screenshot(std::string("sidepanel-") + s.name + "-" + scheme);
    }
  }
}

}  // namespace
}  // namespace talvo_browser::testing::ui
