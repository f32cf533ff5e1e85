// The mini player's page and the player card in the real engine, with the test sending the
// program's media state: what a card shows and sends, the bar between reports, the dots, the
// accent, escaping of what pages report, and where a press moves the window. "Look" tests
// write screenshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.h"
#include "page_harness.h"

namespace talvo_browser::testing::ui {
namespace {

using core::json::Value;

// The id of the lone source in most tests. Commands sent by the card must carry it back, so the
// expected commands below are built from it too.
constexpr std::uint64_t kTab = 7;

// By default a source plays at 10 of 200 seconds, reported at the moment the harness clock starts,
// so the card reads 0:10 until a test advances the clock. A case lists only what differs from
// this.
Value source(std::uint64_t id, std::string title, std::string artist = "", Value extra = Value::object()) {
  Value s{{"id", id},           {"kind", "tab"},        {"name", "127.0.0.1"}, {"host", "127.0.0.1"},
          {"favicon", nullptr}, {"muted", false},       {"playing", true},     {"title", title},
          {"artist", artist},   {"album", ""},          {"artwork", ""},       {"position", 10},
          {"duration", 200},    {"rate", 1},            {"at", kClockStartMs}, {"video", false},
          {"canPrev", false},   {"canNext", false},     {"pip", false}};
  // Each key of extra replaces the default of the same name or is added, so an empty extra leaves
  // the defaults as they are.
  for (auto it = extra.begin(); it != extra.end(); ++it) s[it.key()] = it.value();
  return s;
}

// Builds the whole message the program would send. The first source is the current one, which is
// what a card falls back to when the user has picked nothing.
Value state(Value sources, std::string accent = "#3A7BD5", bool motion = true) {
  // The id is copied out before the list is moved into the message below; the other way round it
  // would be read from a moved-from value. An empty list gives null.
  Value current = sources.empty() ? Value(nullptr) : sources[0]["id"];
  // "now" stays at the clock's start even after a test has advanced the clock, so a source that
  // keeps the default "at" is a report of age zero.
  return Value{{"type", "media"}, {"sources", std::move(sources)}, {"current", std::move(current)},
               {"mini", true},    {"now", kClockStartMs},         {"accent", std::move(accent)},
               {"motion", motion}};
}

// The ready command makes the harness constructor wait until the page has posted it, so a test
// never delivers state to a page that is not listening yet.
PageOptions mini_options() {
  PageOptions o;
  o.url = "talvo://localhost/mini";
  o.width = 384;
  o.height = 132;
  o.ready_command = "miniPlayer";
  return o;
}

// Takes the ready command while it is built, which checks that it was sent exactly once so far and
// leaves every test with an empty command list.
struct MiniPage {
  MiniPage() : page(mini_options()) {
    auto first = page.take_commands();
    EXPECT_EQ(first, std::vector<Value>{Value({{"cmd", "miniPlayer"}, {"action", "ready"}})});
  }
  // Gives an empty string both for a missing element and for a missing title, so a wrong selector
  // shows up as a text mismatch.
  std::string title(std::string_view selector) { return page.attribute(selector, "title"); }
  PageHarness page;
};

TEST(MiniPlayerPage, EmptyThenOneSourceAndReadyOnlyOnce) {
  MiniPage m;
  // eval() returns the result as JSON text, hence the quotes inside the expected string; value()
  // and text() give it parsed.
  EXPECT_EQ(m.page.eval("document.title"), "\"Talvo — Đang phát\"");
  EXPECT_EQ(m.page.text("#card .np-title"), "Chưa có gì đang phát");
  EXPECT_EQ(m.page.text("#card .np-sub"), "Mở nhạc hoặc video trong Talvo, nút điều khiển sẽ hiện ở đây.");
  EXPECT_EQ(m.title("#close"), "Đóng trình phát nổi");
  EXPECT_EQ(m.page.count("#dots .dot"), 0);

  m.page.deliver(state(Value::array({source(kTab, "Bài hát", "Ca sĩ")})));
  EXPECT_EQ(m.page.text("#card .np-title"), "Bài hát");
  EXPECT_EQ(m.page.text("#card .np-sub"), "Ca sĩ — 127.0.0.1");
  EXPECT_TRUE(m.page.has_class("#card .np-card", "playing"));
  EXPECT_EQ(m.title(".np-pic"), "Tới trang đang phát");
  EXPECT_EQ(m.title(".np-bar"), "Bấm để tua");
  EXPECT_EQ(m.page.count("#dots .dot"), 0) << "one source, no dots";
  // Going back to an empty list must clear the card again, not leave the last source standing.
  m.page.deliver(state(Value::array()));
  EXPECT_EQ(m.page.text("#card .np-title"), "Chưa có gì đang phát");
  // take_commands() first waits for everything the page has posted, so a second ready caused by
  // the deliveries above would be seen here.
  EXPECT_TRUE(m.page.take_commands().empty()) << "ready is sent once";
}

// One page serves all the cases in turn, so each delivery must also replace whatever the case
// before it left on the card.
TEST(MiniPlayerPage, WhatTheCardShowsAndSends) {
  MiniPage m;
  struct Case {
    const char* name;
    Value extra;
    std::string title, sub;
    std::vector<std::string> buttons;  // the control row's tooltips, in order
  };
  // With neither canPrev nor canNext the outer buttons jump 10 seconds; with both they change
  // track. The subtitle is "artist — name": without an artist only the name is left, without a
  // name the host stands in, and an empty title falls back to the name and then to a fixed text.
  const Case cases[] = {
      {"playing, no tracks", Value::object(), "Bài hát", "Ca sĩ — 127.0.0.1",
       {"Lùi 10 giây", "Tạm dừng", "Tới 10 giây", "Tắt tiếng"}},
      {"paused with tracks, muted",
       Value{{"playing", false}, {"canPrev", true}, {"canNext", true}, {"muted", true}},
       "Bài hát",
       "Ca sĩ — 127.0.0.1",
       {"Bài trước", "Phát", "Bài tiếp", "Bật tiếng"}},
      // No picture-in-picture on this engine: a video has no control for it.
      {"a video", Value{{"video", true}, {"pip", true}}, "Bài hát", "Ca sĩ — 127.0.0.1",
       {"Lùi 10 giây", "Tạm dừng", "Tới 10 giây", "Tắt tiếng"}},
      {"a side app without a title", Value{{"kind", "side"}, {"name", "Zalo"}, {"title", ""}, {"artist", ""}},
       "Zalo · thanh bên", "Zalo · thanh bên", {"Lùi 10 giây", "Tạm dừng", "Tới 10 giây", "Tắt tiếng"}},
      {"a tab without a name", Value{{"name", ""}, {"host", "b.vn"}, {"artist", ""}}, "Bài hát", "b.vn",
       {"Lùi 10 giây", "Tạm dừng", "Tới 10 giây", "Tắt tiếng"}},
      {"nothing at all", Value{{"name", ""}, {"host", ""}, {"title", ""}, {"artist", ""}}, "Đang phát", "",
       {"Lùi 10 giây", "Tạm dừng", "Tới 10 giây", "Tắt tiếng"}},
  };
  for (const Case& c : cases) {
    m.page.deliver(state(Value::array({source(kTab, "Bài hát", "Ca sĩ", c.extra)})));
    EXPECT_EQ(m.page.text(".np-title"), c.title) << c.name;
    EXPECT_EQ(m.page.text(".np-sub"), c.sub) << c.name;
    // The tooltips are compared as one list, so a missing, extra or misplaced button fails as well
    // as a wrong word.
    EXPECT_EQ(m.page.value("[...document.querySelectorAll('.np-ctl button')].map(b => b.title)"), Value(c.buttons))
        << c.name;
  }
  // The cases check only the mute button's tooltip; this checks that its pressed look follows the
  // muted flag.
  m.page.deliver(state(Value::array({source(kTab, "Bài hát", "", Value{{"muted", true}})})));
  EXPECT_TRUE(m.page.has_class(".np-ctl button:last-child", "on"));
}

// Clicks each control of a source without tracks. The outer buttons still send prev and next here,
// though their tooltips speak of 10 seconds: the page sends the same action either way.
TEST(MiniPlayerPage, ControlsPictureAndCloseSendTheirCommands) {
  MiniPage m;
  m.page.deliver(state(Value::array({source(kTab, "Bài hát", "Ca sĩ")})));
  const std::pair<std::string, Value> clicks[] = {
      {".np-ctl button:nth-child(1)", Value{{"cmd", "media"}, {"action", "prev"}, {"id", kTab}}},
      {".np-ctl .np-main", Value{{"cmd", "media"}, {"action", "toggle"}, {"id", kTab}}},
      {".np-ctl button:nth-child(3)", Value{{"cmd", "media"}, {"action", "next"}, {"id", kTab}}},
      {".np-ctl button:last-child", Value{{"cmd", "media"}, {"action", "mute"}, {"id", kTab}}},
      {".np-pic", Value{{"cmd", "media"}, {"action", "focus"}, {"id", kTab}}},
      {"#close", Value{{"cmd", "miniPlayer"}, {"action", "close"}}},
  };
  for (const auto& [selector, want] : clicks) {
    m.page.click(selector);
    // Comparing with a list of one proves that a click sends a single command. Taking the commands
    // also empties the list for the next selector.
    EXPECT_EQ(m.page.take_commands(), std::vector<Value>{want}) << selector;
  }
}

// A primary press on the text, the body or the background posts one miniPlayer command; a press
// with the secondary button or on a control must not.
TEST(MiniPlayerPage, PressesThatMoveTheWindow) {
  MiniPage m;
  m.page.deliver(state(Value::array({source(kTab, "Bài hát", "Ca sĩ")})));
  // The last row presses the svg inside a button, so the page has to look at the ancestors of the
  // pressed element and not only at the element itself.
  const struct {
    const char* selector;
    int button;
    bool drags;
  } cases[] = {
      {".np-title", 0, true}, {".np-body", 0, true},  {"#mini", 0, true},      {".np-title", 2, false},
      {"#close", 0, false},   {".np-main", 0, false}, {".np-bar", 0, false},   {".np-pic", 0, false},
      {".np-ctl button:last-child svg", 0, false},
  };
  for (const auto& c : cases) {
    // The last argument is the mask of held buttons, where the primary is 1 and the secondary is
    // 2. The harness adds no click event to a press, so "#close" posts no close command here.
    m.page.pointer("pointerdown", c.selector, 0, 0, c.button, c.button == 0 ? 1 : 2);
    m.page.pointer("pointerup", c.selector, 0, 0, c.button);
    EXPECT_EQ(m.page.take_commands("miniPlayer").size(), c.drags ? 1u : 0u) << c.selector << " " << c.button;
    // Drops what the press posted under other names, so that it does not pile up over the cases.
    m.page.take_commands();
  }
}

// The page works out the position itself between reports: the reported position plus the time
// since "at", held within the duration. Time comes from the harness clock, so the numbers are
// exact.
TEST(MiniPlayerPage, TheBarBetweenReports) {
  MiniPage m;
  // The fill's width is a percentage of the duration: 10 of 200 seconds gives 5.
  auto fill = [&] { return m.page.value("parseFloat(document.querySelector('.np-fill').style.width)"); };
  m.page.deliver(state(Value::array({source(kTab, "Bài hát")})));
  EXPECT_EQ(m.page.text(".np-cur"), "0:10");
  EXPECT_EQ(m.page.text(".np-dur"), "3:20");
  EXPECT_EQ(fill(), 5);
  // Five seconds without a new report: 10 + 5 = 15 of 200 seconds, which is 7.5 percent.
  m.page.advance(5000);
  EXPECT_EQ(m.page.text(".np-cur"), "0:15");
  EXPECT_EQ(fill(), 7.5);

  // Past the end is the end; paused stands still.
  m.page.deliver(state(Value::array({source(kTab, "Bài hát", "", Value{{"position", 250}})})));
  EXPECT_EQ(m.page.text(".np-cur"), "3:20");
  EXPECT_EQ(fill(), 100);
  // An "at" of 0 makes the report decades old. If the page added elapsed time to a paused source,
  // the bar would jump to the end instead of staying at 0:10.
  m.page.deliver(state(Value::array({source(kTab, "Khác", "", Value{{"playing", false}, {"at", 0}})})));
  m.page.advance(3000);
  EXPECT_EQ(m.page.text(".np-cur"), "0:10");

  // A live stream has no bar: "Trực tiếp" while it plays, an empty row when paused.
  m.page.deliver(state(Value::array({source(kTab, "Trực tiếp 24/7", "", Value{{"duration", 0}})})));
  EXPECT_FALSE(m.page.exists(".np-bar"));
  EXPECT_EQ(m.page.text(".np-live"), "Trực tiếp");
  m.page.deliver(state(Value::array({source(kTab, "Trực tiếp 24/7", "", Value{{"duration", 0}, {"playing", false}})})));
  // Checked before the text because text() reports a failure for a missing element; here the row
  // must exist and be empty.
  EXPECT_TRUE(m.page.exists(".np-live"));
  EXPECT_EQ(m.page.text(".np-live"), "");

  // Seeking: both ends of the bar, and a click on it.
  m.page.deliver(state(Value::array({source(kTab, "Bài hát", "", Value{{"duration", 187.26}})})));
  // Asks for the value at the left edge, the right edge and 40 pixels beyond it. The last is held
  // to the end, and 187.26 is rounded to one decimal, 187.3.
  EXPECT_EQ(m.page.value("(function(){var b=document.querySelector('.np-bar'),r=b.getBoundingClientRect();"
                         "return [TalvoNP.seekAt(b,{clientX:r.left}),TalvoNP.seekAt(b,{clientX:r.right}),"
                         "TalvoNP.seekAt(b,{clientX:r.right+40})];})()"),
            Value::array({Value{{"id", kTab}, {"value", 0}}, Value{{"id", kTab}, {"value", 187.3}},
                          Value{{"id", kTab}, {"value", 187.3}}}));
  // The harness clicks the middle of the element: half of 187.26 is 93.63, sent as about 93.6. The
  // tolerance of one second allows for the bar's width in pixels.
  m.page.click(".np-bar");
  auto seeks = m.page.take_commands("media");
  ASSERT_EQ(seeks.size(), 1u);
  EXPECT_EQ(seeks[0]["action"], "seek");
  EXPECT_EQ(seeks[0]["id"], kTab);
  EXPECT_NEAR(seeks[0]["value"].get<double>(), 93.6, 1.0);
  // A duration of 0 leaves nothing to seek in, so the answer is null and not a division by zero. A
  // plain object stands in for the bar, since the page draws none for such a source.
  EXPECT_EQ(m.page.value("TalvoNP.seekAt({dataset:{dur:'0'},getBoundingClientRect:()=>({width:10})},{clientX:1})"),
            nullptr);
}

TEST(MiniPlayerPage, DotsPickASourceUntilItIsGone) {
  MiniPage m;
  // The second source has no title, so its dot must take the name as its tooltip.
  Value three = Value::array({source(1, "Một"), source(2, "", "", Value{{"name", "zing.vn"}}), source(3, "Ba")});
  m.page.deliver(state(three));
  EXPECT_EQ(m.page.count("#dots .dot"), 3);
  EXPECT_EQ(m.page.value("[...document.querySelectorAll('#dots .dot')].map(d => d.title)"),
            Value::array({"Một", "zing.vn", "Ba"}));
  EXPECT_TRUE(m.page.has_class("#dots .dot:nth-child(1)", "on"));
  // The pick is the page's own: the card changes at once, with no new state from the program.
  m.page.click("#dots .dot:nth-child(3)");
  EXPECT_EQ(m.page.text(".np-title"), "Ba");
  EXPECT_TRUE(m.page.has_class("#dots .dot:nth-child(3)", "on"));
  // This state still names source 1 as current, so only the remembered pick can keep source 3 on
  // the card.
  m.page.deliver(state(three));
  EXPECT_EQ(m.page.text(".np-title"), "Ba") << "the pick holds while the source is listed";
  // Source 3 is gone, so the card goes back to the current one, source 1.
  m.page.deliver(state(Value::array({source(1, "Một"), source(2, "Hai")})));
  EXPECT_EQ(m.page.text(".np-title"), "Một");
  EXPECT_TRUE(m.page.has_class("#dots .dot:nth-child(1)", "on"));
  // Picking a dot sends nothing to the program.
  EXPECT_TRUE(m.page.take_commands().empty());
}

// Each delivery after the first is one the page must refuse in part or in full, and the last good
// accent has to survive it.
TEST(MiniPlayerPage, AccentMotionAndMessagesOfOtherKinds) {
  MiniPage m;
  auto accent = [&] { return m.page.eval("document.documentElement.style.getPropertyValue('--accent')"); };
  m.page.deliver(state(Value::array({source(kTab, "Bài hát")}), "#E8668F", false));
  EXPECT_EQ(accent(), "\"#E8668F\"");
  EXPECT_TRUE(m.page.has_class("html", "no-motion"));
  // Motion defaults to true here, so no-motion is lifted although the accent of the same message
  // is refused: the two are taken separately.
  m.page.deliver(state(Value::array({source(kTab, "Bài hát")}), "#12345"));
  EXPECT_EQ(accent(), "\"#E8668F\"") << "five digits are no colour";
  EXPECT_FALSE(m.page.has_class("html", "no-motion"));
  m.page.deliver(state(Value::array({source(kTab, "Bài hát")}), "red;x:url(y)"));
  EXPECT_EQ(accent(), "\"#E8668F\"");
  // This message carries an empty source list, which would blank the card if the page did not
  // check the type first.
  m.page.deliver(Value{{"type", "ui"}, {"sources", Value::array()}});
  m.page.deliver("null");
  EXPECT_EQ(m.page.text(".np-title"), "Bài hát");
}

TEST(MiniPlayerPage, WhatPagesReportIsShownAsText) {
  MiniPage m;
  // Holds a tag, both kinds of quotes and an entity. Had the page parsed it as HTML, the tag would
  // vanish from the text and the entity would turn into a bare ampersand, so the equality below
  // fails on either.
  const std::string evil = R"(<img src=x onerror="window.__owned=1">&amp;')";
  // The artwork tries to close its attribute with a quote, and the favicon is a script address;
  // the card must show neither.
  m.page.deliver(state(Value::array({source(kTab, evil, evil,
                                            Value{{"name", evil},
                                                  {"artwork", R"(https://a.vn/x.png" onerror="window.__owned=1)"},
                                                  {"favicon", "javascript:window.__owned=1"}})})));
  EXPECT_EQ(m.page.text(".np-title"), evil);
  EXPECT_EQ(m.title(".np-title"), evil);
  EXPECT_EQ(m.page.text(".np-sub"), evil + " — " + evil);
  EXPECT_EQ(m.page.count("#card img"), 0) << "neither picture is one the program vetted";
  EXPECT_TRUE(m.page.exists(".np-pic svg"));
  // An injected handler would run only after its image had failed to load, which takes real time,
  // so the check waits before it looks.
  m.page.settle(100);
  EXPECT_EQ(m.page.value("window.__owned === undefined"), true);
  // The program's own icon path is used (the store here has no icon, so it would fall back).
  EXPECT_EQ(m.page.value("TalvoNP.card({id:7,favicon:'/favicon/7?v=3'},function(){return '';})"
                         ".indexOf('<img class=\"np-fav\" src=\"/favicon/7?v=3\"')>0"),
            true);
}

TEST(MiniPlayerPage, ABrokenArtworkFallsBackToTheMusicIcon) {
  MiniPage m;
  // Neither picture is expected to load: the address gives no image and the harness's store holds
  // no icon.
  m.page.deliver(state(Value::array(
      {source(kTab, "Bài hát", "", Value{{"artwork", "http://127.0.0.1:9/none.jpg"}, {"favicon", "/favicon/7?v=1"}})})));
  // Loading runs in real time, which the fake clock does not move, so this polls for up to 40 × 50
  // ms, about two seconds, and stops as soon as the images are gone.
  for (int i = 0; i < 40 && m.page.exists("#card img"); ++i) m.page.settle(50);
  EXPECT_FALSE(m.page.exists("#card img"));
  EXPECT_EQ(m.page.count(".np-pic svg"), 1);
  // Failed loads may be logged as console errors. They are expected here and must be taken, or the
  // harness would report them as failures when it is destroyed.
  m.page.take_errors();
}

// Has no expectations of its own: without a screenshot folder it still draws every scene, and an
// error of the page fails it through the harness.
TEST(MiniPlayerPage, Look) {
  struct Scene {
    const char* name;
    Value sources;
  };
  const Scene scenes[] = {
      {"empty", Value::array()},
      {"one", Value::array({source(kTab, "Nơi này có anh", "Sơn Tùng M-TP",
                                   Value{{"canPrev", true}, {"canNext", true}, {"position", 74}})})},
      {"three", Value::array({source(1, "Chạy ngay đi", "Sơn Tùng M-TP", Value{{"position", 130}}),
                              source(2, "Bản tin thời sự", "", Value{{"playing", false}, {"name", "vtv.vn"}}),
                              source(3, "", "", Value{{"kind", "side"}, {"name", "Zalo"}})})},
      {"video", Value::array({source(kTab, "Hướng dẫn nấu phở bò Hà Nội chuẩn vị — phần một rất dài",
                                     "Bếp Nhà Mình", Value{{"video", true}, {"muted", true}, {"position", 3725},
                                                            {"duration", 5400}, {"name", "www.youtube.com"}})})},
      {"live", Value::array({source(kTab, "VTV1 trực tiếp", "", Value{{"duration", 0}, {"name", "vtv.vn"}})})},
  };
  // Each scheme gets a new page, and the scenes follow one another on it. The scheme is part of
  // the file name, so the two sets do not overwrite each other.
  for (const char* scheme : {"light", "dark"}) {
    MiniPage m;
    m.page.eval(std::string("document.documentElement.setAttribute('data-scheme','") + scheme + "');true");
    for (const Scene& s : scenes) {
      m.page.deliver(state(s.sources));
      m.page.screenshot(std::string("mini-") + s.name + "-" + scheme);
    }
  }
}

}  // namespace
}  // namespace talvo_browser::testing::ui
