// The shell page in the real engine, on states the program's builder makes: the frame (start,
// layouts, window buttons and edges, the content-area report) and the tab strip (what a tab
// shows, what pressing, clicking, dragging and hovering send). "Look" tests write screenshots.
#include <gtest/gtest.h>

#include <functional>

#include "core/json/json.h"
#include "win/state/state.h"
#include "page_harness.h"
#include "shell_state.h"
#include "tab_list_access.h"

namespace talvo_browser::testing::ui {
namespace {

namespace json = core::json;
using json::Value;

// Reduces captured commands to their cmd strings in the order the page sent them, so one
// comparison checks both which commands came and their sequence. A command whose cmd is not a
// string makes get throw.
std::vector<std::string> names(const std::vector<Value>& commands) {
  std::vector<std::string> out;
  for (const auto& c : commands) out.push_back(c["cmd"].get<std::string>());
  return out;
}

// The first drain happens before any state is delivered, so the one-element list proves two
// things: ready was sent, and no other command was sent with it. The tab count goes from 0 to 1
// through deliver() alone.
TEST(ShellPage, ReadyComesFirstAndAloneAndNothingIsDrawnBeforeAState) {
  PageHarness page;
  EXPECT_EQ(names(page.take_commands()), std::vector<std::string>{"ready"});
  EXPECT_EQ(page.count("#tabs-h .tab"), 0);
  EXPECT_EQ(page.attribute("html", "data-os"), "win10");
  EXPECT_TRUE(page.has_class("html", "on-linux"));
  ShellState s;
  s.open("https://example.com/", "Ví dụ");
  page.deliver(s.build());
  EXPECT_EQ(page.count("#tabs-h .tab"), 1);
  EXPECT_EQ(page.text("#tabs-h .tab .title"), "Ví dụ");
}

// Each step changes one input and then looks at what was queued. Because a report is sent on
// change only, the order matters: every expectation of an empty queue rests on the report taken in
// the step before it.
TEST(ShellPage, TheContentAreaReport) {
  PageHarness page;
  // Empties the queue of what the page sent on loading, so that the reports taken later come from
  // the delivered states.
  page.take_commands();
  ShellState s;
  s.open("https://example.com/");
  page.deliver(s.build());
  auto reports = page.take_commands("contentInsets");
  ASSERT_EQ(reports.size(), 1u);
  const Value& r = reports[0];
  EXPECT_EQ(r["left"], 6);
  EXPECT_EQ(r["right"], 6);
  EXPECT_EQ(r["bottom"], 6);
  EXPECT_EQ(r["top"], 96) << "strip 46 and toolbar 50";
  EXPECT_EQ(r["vw"], 1280);
  EXPECT_EQ(r["dpr"], page.value("window.devicePixelRatio"));

  page.deliver(s.build());
  EXPECT_TRUE(page.take_commands("contentInsets").empty()) << "only a change is reported";

  // The side panel's room ends the page area early, but the report leaves it out.
  s.side = Value{{"here", true}, {"reserve", 300}};
  // The reserve of 300 shows up in the element's own geometry: its right edge stands at 1280 - 306
  // = 974, which is the 300 plus the ordinary margin of 6. The reported right inset stays 6, so
  // nothing is sent.
  page.deliver(s.build());
  EXPECT_TRUE(page.take_commands("contentInsets").empty());
  EXPECT_EQ(page.value("Math.round(document.getElementById('content').getBoundingClientRect().right)"), 1280 - 306);
  EXPECT_FALSE(page.value("document.getElementById('panel-resizer').hidden").get<bool>());

  // Compact takes 10 pixels off the top, 96 to 86. That is a real change of the report, so exactly
  // one is sent.
  s.settings.compact = true;
  page.deliver(s.build());
  reports = page.take_commands("contentInsets");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]["top"], 86);

  page.resize(190, 300);
  page.deliver(s.build());
  EXPECT_TRUE(page.take_commands("contentInsets").empty()) << "too narrow to be laid out";
  page.resize(400, 90);
  page.deliver(s.build());
  EXPECT_TRUE(page.take_commands("contentInsets").empty()) << "too low to be laid out";
  // No state is delivered after this resize, so the report that follows is caused by the new size
  // alone. The two sizes before it sent nothing, and 400 by 300 is the first here that is both
  // wide and high enough.
  page.resize(400, 300);
  EXPECT_EQ(page.take_commands("contentInsets").size(), 1u);
}

// In the floating window the view ends where that window does, at the toolbar most of the
// time; the page lays out for the whole window all the same, from the height the state gives.
TEST(ShellPage, InTheFloatingWindowThePageIsAsTallAsTheWindow) {
  PageHarness page;
  page.take_commands();
  ShellState s;
  s.open("https://example.com/");
  s.in.window.float_window = true;
  page.deliver(s.build());
  auto reports = page.take_commands("contentInsets");
  ASSERT_EQ(reports.size(), 1u);
  // Kept as text so that the end of the test can compare the entire report, not just single
  // fields, after the window has gone to the main form and back.
  const std::string whole = reports[0].dump();
  EXPECT_EQ(reports[0]["top"], 96);
  EXPECT_EQ(reports[0]["bottom"], 0);
  // Reads the top of the resize edge for one direction, rounded to whole pixels. The dir string is
  // pasted into a quoted selector, so it must be a plain direction such as s or se.
  const auto edge_top = [&](const char* dir) {
    return page.value(std::string("Math.round(document.querySelector(\".rz[data-dir='") + dir +
                      "']\").getBoundingClientRect().top)");
  };
  const auto edge_height = [&](const char* dir) {
    return page.value(std::string("Math.round(document.querySelector(\".rz[data-dir='") + dir +
                      "']\").getBoundingClientRect().height)");
  };

  // Cut to the toolbar, and later grown to the whole window for the overview: the same report.
  for (double height : {96.0, 1.0, 800.0}) {
    // The height of 1 is the extreme case: the view shows almost nothing, yet the layout must
    // still be that of an 800 pixel window.
    page.resize(1280, height);
    page.deliver(s.build());
    EXPECT_TRUE(page.take_commands("contentInsets").empty()) << height;
    EXPECT_EQ(page.value("Math.round(document.getElementById('content').getBoundingClientRect().bottom)"), 800)
        << height;
    // With the window 800 tall, the bottom edge starts 4 pixels above its end and the corner 12
    // above it. The side edge is 776 high, which is 800 less 12 at either end. Any of these would
    // move if the layout followed the view's height.
    EXPECT_EQ(edge_top("s"), 796) << height;
    EXPECT_EQ(edge_top("se"), 788) << height;
    EXPECT_EQ(edge_height("e"), 776) << height;
  }

  // The window grows: the page follows the state, not its view.
  page.resize(1280, 96);
  // Only the state's height changes while the view stays at 96. The bottom edge moves by the same
  // 100 pixels, 796 to 896, and no report is due because none of the reported figures depends on
  // the window's height.
  s.in.layout.client.height = 900;
  page.deliver(s.build());
  EXPECT_TRUE(page.take_commands("contentInsets").empty());
  EXPECT_EQ(edge_top("s"), 896);
  // The page is now much taller than its view, so it could scroll; it has to stay at the top or
  // the toolbar would slide out of sight.
  EXPECT_EQ(page.value("window.scrollY"), 0);
  // The core learns the shell's zoom from the page's reports, so its figure may lag; the
  // window's shape holds all the same.
  s.in.layout.shell_scale = 1.25;
  page.deliver(s.build());
  EXPECT_TRUE(page.take_commands("contentInsets").empty());
  EXPECT_EQ(edge_top("s"), 896);
  s.in.layout.shell_scale = 1;

  // In the main window the view is the window again, as tall as it is.
  s.in.window.float_window = false;
  // The view gets its full size before the state is delivered, since outside the floating form the
  // page measures the view itself.
  page.resize(1280, 800);
  page.deliver(s.build());
  reports = page.take_commands("contentInsets");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]["bottom"], 6);
  // The state still says 900 at this point, so 796 shows that the view's 800 is what counts here.
  // The empty inline height checked next shows that the floating form's fixed height has been
  // taken off the root again.
  EXPECT_EQ(edge_top("s"), 796);
  EXPECT_EQ(page.value("document.documentElement.style.height"), "");
  s.in.window.float_window = true;
  page.deliver(s.build());
  // Uses at(0), which throws when no report came, where plain indexing of an empty vector would be
  // undefined. The match also holds with the state's height at 900 instead of the earlier 800.
  EXPECT_EQ(page.take_commands("contentInsets").at(0).dump(), whole) << "the same window, the same report";
}

// One page goes through all the cases while each case builds its state afresh. A class left over
// from the case before would therefore appear in the list and fail it, so removal of classes is
// tested as well as adding them.
TEST(ShellPage, BodyClassesAndRootProperties) {
  PageHarness page;
  struct Case {
    // Applied after a first tab is open and before the state is built; it changes only what the
    // case is about, and everything else keeps its default.
    std::function<void(ShellState&)> set;
    std::string classes;  // the layout and look classes of the body, sorted
    std::string scheme;
  } cases[] = {
      {[](ShellState&) {}, "glass-blur layout-h url-short", "light"},
      {[](ShellState& s) {
         s.settings.tab_layout = core::settings::TabLayout::Vertical;
         s.settings.sidebar_collapsed = true;
       },
       "glass-blur layout-v side-collapsed url-short", "light"},
      {[](ShellState& s) {
         s.settings.tab_layout = core::settings::TabLayout::Unified;
         // The full address is shown by the absence of a class: url-short drops out of the list
         // and nothing takes its place.
         s.settings.url_display = core::settings::UrlDisplay::Full;
       },
       "glass-blur layout-u", "light"},
      {[](ShellState& s) {
         // The kind of window outranks the tab layout: tab_layout is left alone here, yet the body
         // gets layout-c in place of layout-h. The Peek case below does the same.
         s.in.window.kind = win::app::WindowKind::Small;
         s.settings.compact = true;
       },
       "compact glass-blur layout-c url-short win-small", "light"},
      {[](ShellState& s) { s.in.window.kind = win::app::WindowKind::Peek; }, "glass-blur layout-c url-short win-peek",
       "light"},
      {[](ShellState& s) {
         s.settings.theme = core::settings::Theme::Dark;
         s.settings.glass = core::settings::GlassEffect::None;
         s.settings.motion = false;
       },
       "glass-none layout-h no-motion url-short", "dark"},
      {[](ShellState& s) {
         s.in.window.maximized = true;
         s.in.window.window_fullscreen = true;
         s.in.window.float_window = true;
       },
       "float-chrome fullscreen glass-blur layout-h maximized url-short", "light"},
      {[](ShellState& s) { s.open("https://a.example/", "", true); }, "glass-blur incog-active layout-h url-short",
       "light"},
  };
  for (const auto& c : cases) {
    ShellState s;
    s.open("https://example.com/");
    c.set(s);
    page.deliver(s.build());
    // Leaves out split-on and any class beginning with w-, which the cases do not describe, then
    // sorts the rest. The strings in the table must therefore be in alphabetical order too.
    EXPECT_EQ(page.value("Array.from(document.body.classList).filter(c => c !== 'split-on' && !/^w-/.test(c)).sort().join(' ')"),
              c.classes);
    EXPECT_EQ(page.attribute("html", "data-scheme"), c.scheme) << c.classes;
  }
  EXPECT_TRUE(page.has_class("html", "no-motion") == false);

  ShellState s;
  s.open("https://example.com/");
  s.settings.accent = "#E8668F";
  s.settings.sidebar_width = 300;
  page.deliver(s.build());
  EXPECT_EQ(page.value("document.documentElement.style.getPropertyValue('--accent')"), "#E8668F");
  // The soft accent is the same colour taken apart and given an alpha: E8 is 232, 66 is 102 and 8F
  // is 143.
  EXPECT_EQ(page.value("document.documentElement.style.getPropertyValue('--accent-soft')"),
            "rgba(232, 102, 143, 0.16)");
  EXPECT_EQ(page.value("document.documentElement.style.getPropertyValue('--sidebar-w')"), "300px");
  // A valid accent was set just before, so the empty result means that a bad value also removes
  // the old property; ignoring the bad value would have left #E8668F in place.
  s.settings.accent = "red;background:url(x)";
  page.deliver(s.build());
  EXPECT_EQ(page.value("document.documentElement.style.getPropertyValue('--accent')"), "")
      << "only # and six hexadecimal digits reach a style property";
}

TEST(ShellPage, WindowButtonsDragAreasAndEdges) {
  PageHarness page;
  ShellState s;
  s.open("https://example.com/");
  page.deliver(s.build());
  page.take_commands();

  // Nothing here changes the state the page holds: the clicks only send commands, and the window
  // counts as maximized only when a later state says so.
  page.click("#winctl-h .wb-minimize");
  page.click("#winctl-h .wb-maximize");
  page.click("#winctl-h .wb-close");
  page.pointer("pointerdown", ".drag-fill");
  // The second press comes 379 ms after the first and counts as a double press, so it sends
  // maximize. The third comes 400 ms later and is an ordinary press again, so it sends drag.
  page.advance(379);
  page.pointer("pointerdown", ".drag-fill");
  page.advance(400);
  page.pointer("pointerdown", ".drag-fill");
  page.pointer("pointerdown", ".drag-fill", 0, 0, 2, 2);  // not the primary button
  page.pointer("pointerdown", "#tabs-h .tab");            // a tab is not a drag area
  // Ends the press on the tab with no buttons held, so that no tab press is still pending when the
  // corner edge is pressed.
  page.pointer("pointerup", "#tabs-h .tab", 0, 0, 0, 0);
  page.pointer("pointerdown", ".rz[data-dir='se']");
  std::vector<std::string> got;
  // The commands are compared as JSON text. dump() writes an object's keys in alphabetical order,
  // which is why action stands before cmd in the expected strings.
  for (const auto& c : page.take_commands("window")) got.push_back(c.dump());
  EXPECT_EQ(got, (std::vector<std::string>{
                     R"({"action":"minimize","cmd":"window"})", R"({"action":"maximize","cmd":"window"})",
                     R"({"action":"close","cmd":"window"})", R"({"action":"drag","cmd":"window"})",
                     R"({"action":"maximize","cmd":"window"})", R"({"action":"drag","cmd":"window"})",
                     R"({"action":"resize","cmd":"window","dir":"se"})"}));

  s.in.window.maximized = true;
  page.deliver(s.build());
  EXPECT_EQ(page.attribute("#winctl-h .wb-maximize", "title"), "Khôi phục");
  // A maximized window offers no resize edges. They are taken out of display altogether, so they
  // cannot catch presses at the border either.
  EXPECT_EQ(page.value("getComputedStyle(document.querySelector('.rz')).display"), "none");

  struct Kind {
    win::app::WindowKind kind;
    bool minimize, maximize;
  } kinds[] = {{win::app::WindowKind::Normal, true, true},
               {win::app::WindowKind::Small, true, false},
               {win::app::WindowKind::Peek, false, false}};
  // The checks above read the buttons in #winctl-h; these read #winctl-v while the layout is still
  // horizontal. The hidden flags must thus be kept up to date in both sets, not only in the one on
  // view. The flags are negated because the table tells what is offered.
  for (const auto& k : kinds) {
    s.in.window.kind = k.kind;
    page.deliver(s.build());
    EXPECT_EQ(page.value("document.querySelector('#winctl-v .wb-minimize').hidden"), !k.minimize);
    EXPECT_EQ(page.value("document.querySelector('#winctl-v .wb-maximize').hidden"), !k.maximize);
  }
}

TEST(ShellPage, TheSidebarsButtons) {
  PageHarness page;
  ShellState s;
  s.settings.tab_layout = core::settings::TabLayout::Vertical;
  s.open("https://example.com/");
  page.deliver(s.build());
  page.take_commands();
  EXPECT_EQ(page.attribute("#v-collapse", "title"), "Thu gọn thanh bên");
  // No new state is delivered between the clicks, so each one acts on the same expanded, vertical
  // sidebar. That is why collapsing sends true and the layout button sends horizontal.
  page.click("#v-collapse");
  page.click("#v-layout");
  page.click("#v-settings");
  page.click("#v-newtab");
  page.click("#v-incog");
  // Moving the resizer sends nothing by itself. The position 150 leaves no trace, and the release
  // sends a single width from the last move, 333.4 rounded to 333.
  page.pointer("pointerdown", "#side-resizer");
  page.pointer_at("pointermove", 150, 300);
  page.pointer_at("pointermove", 333.4, 300);
  page.pointer("pointerup", "#side-resizer", 0, 0, 0, 0);
  std::vector<std::string> got;
  for (const auto& c : page.take_commands()) {
    if (c["cmd"] != "contentInsets") got.push_back(c.dump());  // the page area follows the sidebar
  }
  EXPECT_EQ(
      got, (std::vector<std::string>{R"({"cmd":"setSetting","key":"sidebarCollapsed","value":true})",
                                     R"({"cmd":"setSetting","key":"tabLayout","value":"horizontal"})",
                                     R"({"cmd":"shortcut","name":"settings"})", R"({"cmd":"newTab","incognito":false})",
                                     R"({"cmd":"newTab","incognito":true})",
                                     R"({"cmd":"setSetting","key":"sidebarWidth","value":333})"}));
  s.settings.sidebar_collapsed = true;
  page.deliver(s.build());
  EXPECT_EQ(page.attribute("#v-collapse", "title"), "Mở rộng thanh bên");
}

TEST(ShellPage, TextsFromTheStateAreTextAndColoursAreChecked) {
  PageHarness page;
  ShellState s;
  // These two settings together give the strip a section header carrying the profile's name, which
  // is one of the places where markup could get in.
  s.settings.group_by_profile = true;
  s.settings.profile_spaces = false;
  s.profiles.profiles[0].name = "<b>Hồ sơ</b>";
  const auto a = s.open("https://example.com/", "<img src=x onerror=\"window.__owned=1\">");
  const auto b = s.open("https://example.org/", "Nhóm");
  const auto g = s.tabs.create_group(std::vector<std::uint64_t>{a, b}, "<i>Đọc</i>", std::nullopt);
  ASSERT_TRUE(g);
  // The colour is written straight into the list's own group and not passed to create_group or
  // update_group, so what the page receives is this exact string and the page's own check is what
  // is tested.
  core::tabs::testing::TabListAccess::groups(s.tabs)[0].color = "red;background:url(x)";
  page.deliver(s.build());
  // Had the title become an element, its broken image would report an error only after the engine
  // had run for a while. Without this wait the look at __owned could come too early and pass for
  // the wrong reason.
  page.settle();
  EXPECT_EQ(page.text("#tabs-h .tab[data-key='t:" + std::to_string(a) + "'] .title"),
            "<img src=x onerror=\"window.__owned=1\">");
  EXPECT_EQ(page.count("#tabs-h .title img, #tabs-h .name b, #tabs-h .name i"), 0);
  EXPECT_EQ(page.text("#tabs-h .sec .name"), "<b>Hồ sơ</b>");
  EXPECT_EQ(page.text("#tabs-h .grp .name"), "<i>Đọc</i>");
  // eval gives the result as JSON text, hence the string to compare with; value gives it parsed.
  EXPECT_EQ(page.eval("window.__owned === undefined"), "true");
  EXPECT_EQ(page.value("document.querySelector('#tabs-h .grp').style.getPropertyValue('--group')"), "");
}

// Each tab stands for one rule of display. The count in brackets at the start of a title moves to
// the badge, an empty title falls back to the address or to a fixed name, and sound and theme
// colour turn into classes and tooltips.
TEST(ShellPage, WhatATabShows) {
  PageHarness page;
  ShellState s;
  const auto fb = s.open("https://www.facebook.com/", "(3) Facebook");
  const auto many = s.open("https://chat.example/", "(120) Tin nhắn");
  const auto plus = s.open("https://zalo.me/", "(12+) Zalo");
  const auto letter = s.open("https://www.example.com/", "");
  const auto internal = s.open("https://talvo.localhost/settings", "");
  const auto muted = s.open("https://music.example/", "Nhạc");
  s.edit(muted, [](core::tabs::Tab& t) {
    t.audible = true;
    t.muted = true;
  });
  const auto loud = s.open("https://video.example/", "Phim");
  s.edit(loud, [](core::tabs::Tab& t) {
    t.audible = true;
    t.theme = "#0b3d91";
  });
  page.deliver(s.build());
  // Tabs are found by their data-key, t: followed by the id, so the lookup does not depend on
  // their order in the strip.
  auto sel = [](std::uint64_t id, const char* part) {
    return "#tabs-h .tab[data-key='t:" + std::to_string(id) + "'] " + part;
  };
  EXPECT_EQ(page.text(sel(fb, ".title")), "Facebook");
  // A count is shown as it is up to a point: 3 stays 3 and loses its brackets in the title, 120
  // becomes 99+ with the wide class, and 12+ becomes 13, one more than the number given.
  EXPECT_EQ(page.text(sel(fb, ".badge")), "3");
  EXPECT_EQ(page.text(sel(many, ".badge")), "99+");
  EXPECT_TRUE(page.has_class(sel(many, ".badge"), "wide"));
  EXPECT_EQ(page.text(sel(plus, ".badge")), "13");
  EXPECT_EQ(page.text(sel(letter, ".letter")), "E");
  EXPECT_EQ(page.value("getComputedStyle(document.querySelector(\"" + sel(letter, ".letter") + "\")).backgroundColor"),
            "rgb(227, 160, 8)");
  EXPECT_EQ(page.text(sel(letter, ".title")), "https://www.example.com/");
  EXPECT_EQ(page.text(sel(internal, ".title")), "Tab mới");
  EXPECT_EQ(page.attribute(sel(internal, ".favicon"), "src"), "/ui/brand/logo.svg");
  // The tooltip names what a click would do, not how things stand: a muted tab offers to turn the
  // sound on, an audible one to turn it off. The muted tab is audible too, yet it does not count
  // as playing.
  EXPECT_EQ(page.attribute(sel(muted, ".snd"), "title"), "Bật tiếng");
  EXPECT_FALSE(page.has_class(sel(muted, ".snd"), "playing"));
  EXPECT_EQ(page.attribute(sel(loud, ".snd"), "title"), "Tắt tiếng");
  EXPECT_TRUE(page.has_class(sel(loud, ".snd"), "playing"));
  EXPECT_EQ(page.attribute(sel(loud, ".x"), "title"), "Đóng (Ctrl+W)");
  // The class is on the tab element itself, so the selector is built without the space that sel()
  // puts before a part inside the tab. The dark theme colour asks for light ink on top of it.
  EXPECT_TRUE(page.has_class("#tabs-h .tab[data-key='t:" + std::to_string(loud) + "']", "tinted"));
  EXPECT_TRUE(page.has_class("#tabs-h .tab[data-key='t:" + std::to_string(loud) + "']", "ink-light"));
  EXPECT_EQ(page.eval("typeof window.__talvoNotifOf + typeof window.__talvoTintOf"), "\"functionfunction\"");
  // White gives null, so a tab with that theme gets no tint at all.
  EXPECT_EQ(page.value("window.__talvoTintOf({theme: '#ffffff'})"), nullptr);

  // The element's title is the tab's title only while previews are off.
  EXPECT_EQ(page.attribute("#tabs-h .tab[data-key='t:" + std::to_string(fb) + "']", "title"), "");
  s.settings.tab_previews = false;
  page.deliver(s.build());
  EXPECT_EQ(page.attribute("#tabs-h .tab[data-key='t:" + std::to_string(fb) + "']", "title"), "Facebook");
}

// Common ground for the strip tests: n tabs, the first one active, and an empty command queue, so
// that a test sees only what its own input sends.
struct Strip {
  PageHarness page;
  ShellState s;
  std::vector<std::uint64_t> ids;
  explicit Strip(int n = 3) {
    for (int i = 0; i < n; ++i)
      ids.push_back(s.open("https://site" + std::to_string(i) + ".example/", "Trang " + std::to_string(i)));
    // With the first tab active, a press on any other tab is one that activates. The state is
    // built after this call, so the page never sees another tab active.
    s.tabs.activate(ids[0]);
    page.deliver(s.build());
    page.take_commands();
  }
  std::string tab(std::size_t i) const { return "#tabs-h .tab[data-key='t:" + std::to_string(ids[i]) + "']"; }
  // What the page sent, without the activations every press on another tab brings.
  std::vector<std::string> sent() {
    // Takes the whole queue and drops the activations for good. A test that wants to count those
    // has to take them by name before it calls this.
    std::vector<std::string> out;
    for (const auto& c : page.take_commands()) {
      if (c["cmd"] != "activateTab") out.push_back(c.dump());
    }
    return out;
  }
  double width(std::size_t i) {
    // The width as laid out, with its fractions; the drag tests use it to aim at a part of a tab.
    return page.value("document.querySelector(\"" + tab(i) + "\").getBoundingClientRect().width").get<double>();
  }
};

TEST(ShellPage, PressingAndClickingTabs) {
  Strip t;
  const std::string b = std::to_string(t.ids[1]);
  t.page.click(t.tab(1));
  t.page.click(t.tab(0) + " .x");
  t.page.pointer("pointerdown", t.tab(2) + " .x");    // a press on a button never activates
  t.page.pointer("pointerup", t.tab(1), 0, 0, 1, 0);  // the middle button
  // Taking by name leaves the other commands queued, which is why sent() still finds them next.
  // Only the click on the tab itself activates; neither button press nor the middle button's
  // release does.
  EXPECT_EQ(t.page.take_commands("activateTab").size(), 1u);
  EXPECT_EQ(t.sent(), (std::vector<std::string>{R"({"cmd":"focusContent"})",
                                                R"({"cmd":"closeTab","id":)" + std::to_string(t.ids[0]) + "}",
                                                R"({"cmd":"closeTab","id":)" + b + "}"}));
  // The sound button needs a tab that makes sound. It is not muted yet, so the click asks for
  // muted true.
  t.s.edit(t.ids[2], [](core::tabs::Tab& x) { x.audible = true; });
  t.page.deliver(t.s.build());
  t.page.click(t.tab(2) + " .snd");
  EXPECT_EQ(t.sent(),
            (std::vector<std::string>{R"({"cmd":"muteTab","id":)" + std::to_string(t.ids[2]) + R"(,"muted":true})"}));
  t.page.pointer("contextmenu", t.tab(1));
  const auto popups = t.page.take_commands("popup");
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0]["kind"], "menu");
  EXPECT_EQ(popups[0]["placement"], "below");
  EXPECT_EQ(popups[0]["focus"], false);
  // The anchor sent with the menu is the tab's own box, so the popup can be placed below the tab
  // that was pressed.
  EXPECT_EQ(popups[0]["anchor"]["w"], t.width(1));
}

TEST(ShellPage, DraggingTabs) {
  Strip t(4);
  const std::string id0 = std::to_string(t.ids[0]), id1 = std::to_string(t.ids[1]), id2 = std::to_string(t.ids[2]);
  // Taken from a tab that is not active and used for the offsets below. Offsets count from the
  // middle of the tab: -0.25 of the width is the point a quarter of the way in from its left, and
  // +0.3 is 80 % of the way, which drops after it.
  const double w = t.width(1);
  // A press that moves 5 pixels is a click; 6 starts a drag.
  t.page.pointer("pointerdown", t.tab(0));
  // The distance counts and not the single axes: 3 across and 4 down make 5.
  t.page.pointer("pointermove", t.tab(0), 3, 4);
  EXPECT_FALSE(t.page.has_class("body", "tab-dragging"));
  t.page.pointer("pointerup", t.tab(0), 3, 4, 0, 0);
  t.page.pointer("pointerdown", t.tab(0));
  t.page.pointer("pointermove", t.tab(0), 6, 0);
  EXPECT_TRUE(t.page.has_class("body", "tab-dragging"));
  // The middle of another tab merges; its first 30 % goes before it.
  t.page.pointer("pointermove", t.tab(1));
  EXPECT_TRUE(t.page.has_class(t.tab(1), "drop-merge"));
  t.page.pointer("pointermove", t.tab(1), -w * 0.25);
  EXPECT_TRUE(t.page.has_class(t.tab(1), "drop-before"));
  t.page.pointer("pointermove", t.tab(1), w * 0.3);
  t.page.pointer("pointerup", t.tab(1), w * 0.3, 0, 0, 0);
  EXPECT_FALSE(t.page.has_class("body", "tab-dragging"));
  // The click that follows the release, right after the drag: swallowed.
  t.page.eval("document.querySelector(\"" + t.tab(1) +
              "\").dispatchEvent(new MouseEvent('click', {bubbles: true})); true");
  // Lets the time run out in which a click after a drag is swallowed, so that it cannot affect the
  // next press.
  t.page.advance(301);
  EXPECT_EQ(t.sent(),
            (std::vector<std::string>{R"({"after":true,"cmd":"moveTab","id":)" + id0 + R"(,"target":)" + id1 + "}"}));

  // A merge makes a group of the two; a pinned tab is never merged into.
  t.page.pointer("pointerdown", t.tab(0));
  t.page.pointer("pointermove", t.tab(1));
  // The tab under the pointer comes first in the new group and the dragged one second. The group
  // is made with an empty name.
  t.page.pointer("pointerup", t.tab(1), 0, 0, 0, 0);
  EXPECT_EQ(t.sent(),
            (std::vector<std::string>{R"({"cmd":"createGroup","name":"","tabIds":[)" + id1 + "," + id0 + "]}"}));
  // The pin has to reach the page through a new state before the drag starts. The queue is emptied
  // afterwards so that only the drag's own commands are read.
  t.s.tabs.set_pinned(t.ids[2], true);
  t.page.deliver(t.s.build());
  t.page.advance(301);
  t.page.take_commands();
  t.page.pointer("pointerdown", t.tab(3));
  t.page.pointer("pointermove", t.tab(2), 1, 0);
  EXPECT_FALSE(t.page.has_class(t.tab(2), "drop-merge"));
  t.page.key("Escape");
  EXPECT_FALSE(t.page.has_class("body", "tab-dragging"));
  EXPECT_TRUE(t.sent().empty()) << "Escape ends the drag and drops nothing";

  // Where it cannot split, a tab pulled 40 pixels beyond the strip stays; one more and it leaves.
  t.s.settings.split_view = false;
  // With splitting on, a tab held over the page would ask for a split, as the next test shows.
  // Switching it off leaves leaving the strip as the only outcome of pulling down.
  t.page.deliver(t.s.build());
  const double bottom = t.page.value("document.getElementById('tabs-h').getBoundingClientRect().bottom").get<double>();
  t.page.advance(301);
  t.page.pointer("pointerdown", t.tab(3));
  t.page.pointer_at("pointermove", 600, bottom + 40);
  EXPECT_TRUE(t.sent().empty());
  // The tab leaves during the move, with no release needed, and the drag is over at once: the
  // class is gone from the body while the button is still down.
  t.page.pointer_at("pointermove", 600, bottom + 41);
  EXPECT_EQ(t.sent(), (std::vector<std::string>{R"({"cmd":"detachTab","id":)" + std::to_string(t.ids[3]) + "}"}));
  EXPECT_FALSE(t.page.has_class("body", "tab-dragging"));
  (void)id2;
}

// A split drag sends a command only when its side changes. The move from 300 to 310 stays on the
// left and adds nothing; going back over the toolbar sends a drag without a side, and the release
// sends a drop that names no side either.
TEST(ShellPage, DraggingATabOverThePageSplits) {
  Strip t(2);
  const std::string id = std::to_string(t.ids[1]);
  t.page.pointer("pointerdown", t.tab(1));
  t.page.pointer_at("pointermove", 300, 400);  // the left half of the drop area
  t.page.pointer_at("pointermove", 310, 400);
  t.page.pointer_at("pointermove", 900, 400);
  t.page.pointer_at("pointermove", 900, 60);  // back over the chrome
  t.page.pointer_at("pointermove", 200, 500);
  t.page.pointer_at("pointerup", 200, 500, 0, 0);
  EXPECT_EQ(t.sent(), (std::vector<std::string>{R"({"action":"drag","cmd":"split","id":)" + id + R"(,"side":"left"})",
                                                R"({"action":"drag","cmd":"split","id":)" + id + R"(,"side":"right"})",
                                                R"({"action":"drag","cmd":"split","id":)" + id + "}",
                                                R"({"action":"drag","cmd":"split","id":)" + id + R"(,"side":"left"})",
                                                R"({"action":"drop","cmd":"split","id":)" + id + "}"}));
  // Ending without a drop takes the preview back; outside the window the tab leaves.
  t.page.advance(301);
  t.page.pointer("pointerdown", t.tab(1));
  t.page.pointer_at("pointermove", 900, 400);
  // Escape after a side was announced sends a cancel, which carries no tab id. The press after it
  // starts from nothing, and a position of -1 is above the window, so the tab is detached on that
  // move.
  t.page.key("Escape");
  t.page.pointer("pointerdown", t.tab(1));
  t.page.pointer_at("pointermove", 600, -1);
  auto got = t.sent();
  EXPECT_EQ(got, (std::vector<std::string>{R"({"action":"drag","cmd":"split","id":)" + id + R"(,"side":"right"})",
                                           R"({"action":"cancel","cmd":"split"})",
                                           R"({"cmd":"detachTab","id":)" + id + "}"}));
}

// The test steps the clock to either side of each delay: a preview is asked for after 480 ms over
// a tab and ended 220 ms after the pointer has left it.
TEST(ShellPage, HoverPreviews) {
  Strip t;
  const std::string id = std::to_string(t.ids[1]);
  t.page.pointer("pointerover", t.tab(1));
  t.page.advance(479);
  EXPECT_TRUE(t.page.take_commands("hoverTab").empty());
  t.page.advance(1);
  auto shown = t.page.take_commands("hoverTab");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["id"], t.ids[1]);
  EXPECT_EQ(shown[0]["anchor"]["w"], t.width(1));
  // Moving to the next tab while it is open shows that one at once.
  t.page.pointer("pointerover", t.tab(2));
  EXPECT_EQ(t.page.take_commands("hoverTab").size(), 1u);
  t.page.pointer("pointerout", t.tab(2));
  t.page.advance(219);
  EXPECT_TRUE(t.page.take_commands("hoverEnd").empty());
  t.page.advance(1);
  EXPECT_EQ(t.page.take_commands("hoverEnd").size(), 1u);
  // Inside the preview it stays open; a press ends it and keeps it away until the pointer leaves.
  t.page.pointer("pointerover", t.tab(1));
  t.page.advance(480);
  EXPECT_EQ(t.page.take_commands("hoverTab").size(), 1u);
  t.page.pointer("pointerout", t.tab(1));
  // Leaving the tab started the countdown to the end; the word that the pointer is inside the
  // preview stops it, so even 500 ms later nothing ends. Leaving the preview ends it within 200
  // ms.
  t.page.deliver(R"({"type":"popupEvent","payload":{"t":"hover","inside":true}})");
  t.page.advance(500);
  EXPECT_TRUE(t.page.take_commands("hoverEnd").empty());
  t.page.deliver(R"({"type":"popupEvent","payload":{"t":"hover","inside":false}})");
  t.page.advance(200);
  EXPECT_EQ(t.page.take_commands("hoverEnd").size(), 1u);
  t.page.pointer("pointerover", t.tab(1));
  // The press comes before the 480 ms are over, so it has to call off a preview that is still
  // waiting, and the long wait afterwards shows that it does not come back.
  t.page.pointer("pointerdown", t.tab(1));
  t.page.pointer("pointerup", t.tab(1), 0, 0, 0, 0);
  t.page.advance(1000);
  EXPECT_TRUE(t.page.take_commands("hoverTab").empty());
  t.s.settings.tab_previews = false;
  t.page.deliver(t.s.build());
  // Another tab is used on purpose: the one just pressed would stay quiet anyway, and its silence
  // would say nothing about the setting.
  t.page.pointer("pointerover", t.tab(2));
  t.page.advance(1000);
  EXPECT_TRUE(t.page.take_commands("hoverTab").empty());
  (void)id;
}

// A click cannot act at once because a double click begins with one. It waits 200 ms, and a double
// click within that time cancels the collapse and opens the editor instead.
TEST(ShellPage, GroupsCollapseOnAClickAndEditOnADoubleClick) {
  PageHarness page;
  ShellState s;
  const auto a = s.open("https://a.example/");
  const auto b = s.open("https://b.example/");
  const auto g = s.tabs.create_group(std::vector<std::uint64_t>{a, b}, "Đọc", std::nullopt);
  ASSERT_TRUE(g);
  page.deliver(s.build());
  page.take_commands();
  page.click("#tabs-h .grp");
  page.advance(199);
  EXPECT_TRUE(page.take_commands("updateGroup").empty());
  page.advance(1);
  auto up = page.take_commands("updateGroup");
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].dump(), R"({"cmd":"updateGroup","collapsed":true,"id":)" + std::to_string(*g) + "}");
  // No state came back after the first click, so the page still holds the group as open. The wait
  // of 300 ms is longer than the delay, which shows that the collapse was cancelled and not merely
  // late.
  page.click("#tabs-h .grp");
  page.eval("document.querySelector('#tabs-h .grp').dispatchEvent(new MouseEvent('dblclick', {bubbles: true})); true");
  page.advance(300);
  EXPECT_TRUE(page.take_commands("updateGroup").empty());
  auto popups = page.take_commands("popup");
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0]["kind"], "group");
  EXPECT_EQ(page.attribute("#tabs-h .grp", "title"),
            "Đọc — bấm để thu gọn · kéo để di chuyển · chuột phải để đổi tên, màu");
}

// Thirty tabs in a strip less than 1280 wide leave under 43 pixels for each, too little for a
// title. The active tab is exempt and keeps at least 132.
TEST(ShellPage, NarrowTabsShowOnlyTheirIcon) {
  Strip t(30);
  t.page.advance(360);
  EXPECT_FALSE(t.page.has_class(t.tab(0), "narrow")) << "the active tab keeps its width";
  EXPECT_TRUE(t.page.has_class(t.tab(5), "narrow"));
  EXPECT_GE(t.width(0), 132);
}

TEST(ShellPage, AFullStripScrollsWithTheWheel) {
  Strip t(80);
  t.page.advance(360);
  const std::string box = "document.getElementById('tabs-h')";
  // Makes sure that the strip really overflows; otherwise the scroll positions below could not be
  // reached.
  ASSERT_GT(t.page.value(box + ".scrollWidth").get<double>(), t.page.value(box + ".clientWidth").get<double>());
  const auto wheel = [&](int dx, int dy) {
    // An event made by script has no scrolling of its own, so any change of scrollLeft is the work
    // of the page's handler. The answer pairs whether the handler claimed the event with the
    // position after it.
    return t.page.value("(function(){var e=new WheelEvent('wheel',{deltaX:" + std::to_string(dx) +
                        ",deltaY:" + std::to_string(dy) + ",bubbles:true,cancelable:true});" + box +
                        ".dispatchEvent(e);return [e.defaultPrevented, " + box + ".scrollLeft];})()");
  };
  // A downward turn of 120 moves the strip 120 to the right, and 40 back leaves it at 80. Both
  // events are claimed so that the engine does not scroll as well.
  EXPECT_EQ(wheel(0, 120), nlohmann::json::parse("[true,120]"));
  EXPECT_EQ(wheel(0, -40), nlohmann::json::parse("[true,80]"));
  // A sideways wheel keeps its own scrolling.
  EXPECT_EQ(wheel(60, 10)[0], false);
}

// ---- Many tabs: only those near the view are elements, the runs between stand as spacers of
// their length, so a tab's place along the strip is what it would be with every tab drawn.

struct Many : Strip {
  // Chooses the strip's element and the axis for all the helpers below, so that one test body can
  // run for both layouts.
  bool vertical;
  // The base always sets up the horizontal strip first; the vertical layout comes as a second
  // state, and its commands are dropped as well.
  explicit Many(bool vert, int n = 600) : Strip(n), vertical(vert) {
    if (vert) {
      s.settings.tab_layout = core::settings::TabLayout::Vertical;
      page.deliver(s.build());
      page.take_commands();
    }
    page.advance(360);
  }
  std::string box() const { return vertical ? "#tabs-v" : "#tabs-h"; }
  std::string tab_at(std::size_t i) const { return box() + " .tab[data-key='t:" + std::to_string(ids[i]) + "']"; }
  // From the strip's start, scrolled or not; null when the tab is no element.
  Value place(const std::string& selector) {
    // Adds the scroll offset to the distance from the box's edge, so the figures do not change
    // with scrolling: a tab 200 pixels into the view of a strip scrolled by 1000 is at 1200. The
    // seen flag checks both axes and allows half a pixel for rounding.
    return page.value("(function(){var b=document.querySelector('" + box() + "'),e=document.querySelector(\"" +
                      selector + "\");if(!e)return null;var r=e.getBoundingClientRect(),q=b.getBoundingClientRect();" +
                      (vertical ? "return {at:r.top-q.top+b.scrollTop,end:r.bottom-q.top+b.scrollTop,"
                                : "return {at:r.left-q.left+b.scrollLeft,end:r.right-q.left+b.scrollLeft,") +
                      "seen:r.left>=q.left-0.5&&r.right<=q.right+0.5&&r.top>=q.top-0.5&&r.bottom<=q.bottom+0.5};})()");
  }
  // Answers -1 for a tab that has no element. Drawn tabs have places from 0 up, so the tests read
  // a negative figure as not drawn.
  double at(std::size_t i) {
    const Value p = place(tab_at(i));
    return p.is_null() ? -1 : p["at"].get<double>();
  }
  void scroll_to(double offset) {
    page.eval("document.querySelector('" + box() + "')." + (vertical ? "scrollTop=" : "scrollLeft=") +
              std::to_string(offset) + ";true");
    page.settle();  // the engine's scroll event comes with its next frame
    page.advance(48);
  }
  int drawn() { return page.count(box() + " .tab"); }
};

TEST(ShellPage, ManyTabsAreDrawnNearTheViewOnly) {
  for (const bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    Many t(vertical);
    EXPECT_LT(t.drawn(), 300);
    EXPECT_GT(t.drawn(), 20);
    // Measured between the second and third tabs, because the first is active and may have another
    // width. The pitch is the step from one tab's start to the next, gap included.
    const double first = t.at(1), pitch = t.at(2) - first;
    ASSERT_GT(pitch, 30);
    // What the first tab gives back once it is no longer the active one.
    const Value a = t.place(t.tab_at(0)), b = t.place(t.tab_at(1));
    // How much longer the active tab is than an ordinary one along the strip; this is zero where
    // both have the same length.
    const double shift = (a["end"].get<double>() - a["at"].get<double>()) - (b["end"].get<double>() - b["at"].get<double>());
    // Scrolled far along, the tabs there are drawn, each where every tab drawn would put it.
    for (const std::size_t far : {300u, 599u}) {
      // Stops five tabs short of the target, so that the target and the tab three before it both
      // lie inside the view. For the last tab the engine limits the offset to the end of the
      // strip.
      t.scroll_to((static_cast<double>(far) - 5) * pitch);
      for (const std::size_t i : {far - 3, far}) {
        // Tab 297, for instance, must begin 296 steps after tab 1. An error in the spacer's length
        // would add up over hundreds of tabs and go far past the half pixel allowed.
        EXPECT_NEAR(t.at(i), first + static_cast<double>(i - 1) * pitch, 0.5) << i;
        EXPECT_TRUE(t.place(t.tab_at(i))["seen"].get<bool>()) << i;
      }
      EXPECT_LT(t.drawn(), 300);
    }
    // Back at the start, then a far tab made active (Ctrl+Tab, a search): drawn, in view, with
    // its neighbours.
    t.scroll_to(0);
    EXPECT_GE(t.at(3), 0);
    EXPECT_LT(t.at(400), 0) << "far out of sight: no element";
    t.s.tabs.activate(t.ids[450]);
    t.page.deliver(t.s.build());
    t.page.advance(48);
    ASSERT_TRUE(t.page.has_class(t.tab_at(450), "active"));
    EXPECT_TRUE(t.place(t.tab_at(450))["seen"].get<bool>());
    // The first tab is no longer active, so everything after it moves up by the shift. Tab 449
    // stands before the new active one, whose own extra length therefore does not enter the sum.
    EXPECT_NEAR(t.at(449), first - shift + 448 * pitch, 0.5);
    EXPECT_GE(t.at(460), 0);
    EXPECT_LT(t.drawn(), 300);
  }
}

// Scrolling a step at a time moves the window by the tabs coming in and going out alone: a tab
// that stays is never taken out of the strip and put in again (each such move has its style and
// layout made anew, so a frame of the scroll would cost as much as drawing every tab in it).
TEST(ShellPage, ScrollingKeepsTheTabsThatStay) {
  for (const bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    Many t(vertical);
    const double pitch = t.at(2) - t.at(1);
    // The observer's callback runs after the page's changes are finished. A removed tab that is
    // connected by then was put back and counts as moved; one that is not has gone out of the
    // window. Only direct children of the strip are watched.
    t.page.eval("window.__moved = 0; window.__left = 0; new MutationObserver(function (list) {"
                " list.forEach(function (m) { m.removedNodes.forEach(function (n) {"
                " if (n.classList && n.classList.contains('tab')) { if (n.isConnected) __moved++; else __left++; } }); });"
                "}).observe(document.querySelector('" + t.box() + "'), { childList: true }); true");
    for (int i = 1; i <= 16; ++i) t.scroll_to(i * 6 * pitch);
    t.page.settle();
    // Without tabs going out, the zero for moved ones would prove nothing.
    EXPECT_GT(t.page.value("__left").get<int>(), 0) << "the window moved";
    EXPECT_EQ(t.page.value("__moved").get<int>(), 0);
    // Goes back from 90 tabs along to 48, six at a time, as the way in from the other end must
    // spare the staying tabs too.
    for (int i = 1; i <= 8; ++i) t.scroll_to((96 - i * 6) * pitch);
    t.page.settle();
    EXPECT_EQ(t.page.value("__moved").get<int>(), 0) << "back up";
  }
}

TEST(ShellPage, ATabDraggedToAFarPlace) {
  Many t(false);
  const double pitch = t.at(2) - t.at(1);
  t.page.pointer("pointerdown", t.tab(1));
  t.page.pointer("pointermove", t.tab(1), 10, 0);
  ASSERT_TRUE(t.page.has_class("body", "tab-dragging"));
  // The wheel takes the strip far along while the tab is held: it stays, and the far tabs come.
  t.scroll_to(495 * pitch);
  // The held tab is now hundreds of tabs away from the view and would normally have no element. It
  // has to keep it, or the drag would lose its source.
  EXPECT_TRUE(t.page.has_class(t.tab(1), "dragging"));
  ASSERT_GE(t.at(500), 0);
  // Aims 0.4 of a step past the middle of the target, near its far edge, so the drop goes after it
  // and does not merge.
  t.page.pointer("pointermove", t.tab(500), pitch * 0.4);
  EXPECT_TRUE(t.page.has_class(t.tab(500), "drop-after"));
  t.page.pointer("pointerup", t.tab(500), pitch * 0.4, 0, 0, 0);
  EXPECT_EQ(t.sent(), (std::vector<std::string>{R"({"after":true,"cmd":"moveTab","id":)" + std::to_string(t.ids[1]) +
                                                R"(,"target":)" + std::to_string(t.ids[500]) + "}"}));
}

TEST(ShellPage, AGroupCollapsedFarAway) {
  for (const bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    Many t(vertical);
    const double pitch = t.at(2) - t.at(1);
    const auto g = t.s.tabs.create_group(std::vector<std::uint64_t>{t.ids[400], t.ids[401], t.ids[402]}, "Xa", std::nullopt);
    ASSERT_TRUE(g);
    // Only the collapsed flag is given. The page learns of the group and of its being collapsed in
    // one state, without ever having shown it open.
    t.s.tabs.update_group(*g, std::nullopt, std::nullopt, true);
    t.page.deliver(t.s.build());
    t.page.advance(360);
    const std::string chip = t.box() + " .grp[data-key='g:" + std::to_string(*g) + "']";
    ASSERT_TRUE(t.page.exists(chip)) << "a chip is always an element";
    // The name Xa holds no digit, so a 3 in the chip's text can only be the number of its members.
    EXPECT_NE(t.page.text(chip).find("3"), std::string::npos) << "its count";
    t.scroll_to(395 * pitch);
    // The members are out of the strip, the chip stands right after the tab before it, and the
    // tabs after the group follow the chip.
    EXPECT_LT(t.at(401), 0);
    // The negative place of tab 401 means folded away here, not far off: its neighbours 399 and
    // 403 are drawn and measured below.
    const Value c = t.place(chip);
    EXPECT_TRUE(c["seen"].get<bool>());
    EXPECT_NEAR(c["at"].get<double>(), t.at(399) + pitch, 0.5);
    // The space between two tabs is the step less the tab's own length. The condition keeps
    // place() from being indexed as null when tab 399 is not drawn.
    const double gap = pitch - (t.at(399) >= 0 ? t.place(t.tab_at(399))["end"].get<double>() - t.at(399) : 0);
    EXPECT_NEAR(t.at(403), c["end"].get<double>() + gap, 0.5);
    // From 403 to 430 are 27 steps, so the spacing after the chip is the ordinary one again.
    EXPECT_NEAR(t.at(430), t.at(403) + 27 * pitch, 0.5);
    t.page.click(chip);
    // The chip waits out the double-click time before it answers. As the group is collapsed, the
    // click asks for false.
    t.page.advance(200);
    EXPECT_EQ(t.sent(), (std::vector<std::string>{R"({"cmd":"updateGroup","collapsed":false,"id":)" + std::to_string(*g) + "}"}));
  }
}

// ---- What a developer looks at.

struct Scene {
  // Becomes part of the screenshot's name, so two scenes with the same name would ask for the same
  // picture.
  const char* name;
  // Runs after the theme is set on a fresh state, so a scene must leave the theme alone to be
  // drawn both light and dark.
  std::function<void(ShellState&)> set;
  double width = 1280, height = 800;
};

void long_titles(ShellState& s) {
  s.open("https://tuoitre.vn/", "Tin tức mới nhất, tin nhanh 24h — Báo Tuổi Trẻ");
  // Mixes a counted title, long titles with marks above and below the letters, and a tab of the
  // browser's own, to show how each is cut and aligned.
  const auto fb = s.open("https://www.facebook.com/", "(3) Facebook");
  s.open("https://mail.google.com/mail/u/0/", "Hộp thư đến (1.234) - ban@gmail.com - Gmail");
  s.open("https://talvo.localhost/settings", "Cài đặt");
  const auto yt = s.open("https://www.youtube.com/watch?v=1", "Nhạc Trịnh Công Sơn tuyển chọn hay nhất — YouTube");
  s.edit(yt, [](core::tabs::Tab& t) {
    t.audible = true;
    t.theme = "#c4302b";
  });
  s.open("https://vnexpress.net/", "Đường sắt cao tốc Bắc – Nam: những điều cần biết");
  // Brings the tab that plays sound and has a theme colour to the front, so the picture shows both
  // on the active tab.
  s.tabs.activate(yt);
  (void)fb;
}

void groups_and_sections(ShellState& s) {
  s.profiles.profiles.push_back({"p1", "Công việc", "#5BAA6F", 1});
  // Spaces off and grouping by profile on gives the sections with headers that this scene is
  // about.
  s.settings.profile_spaces = false;
  s.settings.group_by_profile = true;
  const auto a = s.open("https://docs.example/", "Tài liệu dự án");
  const auto b = s.open("https://sheet.example/", "Bảng tính quý 1");
  s.open("https://news.example/", "Tin tức");
  auto g = s.tabs.create_group(std::vector<std::uint64_t>{a, b}, "Dự án", std::nullopt);
  // create_group may give no group; the scene is then simply drawn without one, as a helper for
  // pictures makes no check of its own.
  if (g) s.tabs.update_group(*g, std::nullopt, "#E3A008", std::nullopt);
  const auto w = s.open("https://jira.example/", "(5) Việc cần làm", false, "p1");
  s.open("https://chat.example/", "Nhóm chat", false, "p1");
  s.open("https://private.example/", "Ẩn danh", true);
  // Activates a tab of the second profile, after the private tab was opened, so the picture does
  // not depend on which tab opening leaves active.
  s.tabs.activate(w);
}

TEST(ShellPageQt, Look) {
  const Scene scenes[] = {
      {"horizontal", long_titles},
      {"vertical",
       [](ShellState& s) {
         s.settings.tab_layout = core::settings::TabLayout::Vertical;
         long_titles(s);
       }},
      {"unified",
       [](ShellState& s) {
         s.settings.tab_layout = core::settings::TabLayout::Unified;
         long_titles(s);
       }},
      {"compact",
       [](ShellState& s) {
         s.settings.compact = true;
         long_titles(s);
       }},
      {"small-window",
       [](ShellState& s) {
         s.in.window.kind = win::app::WindowKind::Small;
         long_titles(s);
       },
       520, 420},
      {"private",
       [](ShellState& s) {
         long_titles(s);
         // Opened and activated in one step so that the private look covers the window and not
         // just one tab among others.
         s.tabs.activate(s.open("https://a.example/", "Trang ẩn danh", true));
       }},
      {"groups", groups_and_sections},
      {"groups-vertical",
       [](ShellState& s) {
         s.settings.tab_layout = core::settings::TabLayout::Vertical;
         groups_and_sections(s);
       }},
      {"many-tabs",
       [](ShellState& s) {
         for (int i = 0; i < 24; ++i) s.open("https://s" + std::to_string(i) + ".vn/", "Trang số " + std::to_string(i));
       }},
  };
  for (const auto& scene : scenes) {
    // Nine scenes in two schemes make eighteen pictures, each from a new page and a new state, so
    // nothing carries over from one to the next.
    for (bool dark : {false, true}) {
      PageOptions o;
      o.width = scene.width;
      o.height = scene.height;
      PageHarness page(o);
      ShellState s;
      s.settings.theme = dark ? core::settings::Theme::Dark : core::settings::Theme::Light;
      scene.set(s);
      page.deliver(s.build());
      // Gives delayed work and transitions time to finish, so the picture shows the settled page.
      page.advance(400);
      page.screenshot(std::string("shell-") + scene.name + (dark ? "-dark" : "-light"));
      // Catches a scene that drew no tabs at all; the look itself is for a person to judge. The
      // narrow window is not asked to show a tab element.
      EXPECT_GE(page.count(".tab"), scene.width < 600 ? 0 : 1) << scene.name;
    }
  }
}

}  // namespace
}  // namespace talvo_browser::testing::ui
