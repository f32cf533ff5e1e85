// The popup layer page in the real engine, with the test playing the program: it sets the
// root's attributes and calls the page functions as the program does, and answers the size
// reports with "placed" (or, where a test says so, never). "Look" tests write screenshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.h"
#include "page_harness.h"

namespace talvo_browser::testing::ui {
namespace {

namespace json = core::json;
using json::Value;

// Broken JSON marks the test as failed and prints the text, but the test goes on with a default
// Value, so further failures may follow from the same typo.
Value parse(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : Value();
}

// Commands are compared as exact text. The dump writes object keys in alphabetical order, so
// expected strings must list them that way: action, cmd, keepOpen.
std::vector<std::string> dumps(const std::vector<Value>& commands) {
  std::vector<std::string> out;
  for (const auto& c : commands) out.push_back(c.dump());
  return out;
}

// Plays the program for the popup page. A render gets a new number, the page reports its size
// under that number, and the handler set in the constructor replies that the window is placed,
// which lets the page show itself. Tests then read what the page posted, and most of these readers
// also empty the queue they read.
struct Popup {
  PageHarness page;
  // Number of the latest render; the first one is 1. Updates and placements carry it so that the
  // page can tell calls for the present drawing from stale ones.
  std::int64_t seq = 0;
  // Looked at for each size report, not once at the start, so a test can switch it off after
  // construction. While it is off, the page waits until the test calls placed().
  bool auto_place = true;
  // This and the next field are written to the root element by each render, so a change takes
  // effect with the next render and not before.
  std::string os = "win10";
  std::string place = "below";

  // Static because the constructor calls it to build the page member, at a time when the other
  // members have not been set yet.
  static PageOptions options(double w, double h) {
    PageOptions o;
    o.url = "talvo://localhost/popup";
    o.ready_command = "popupReady";
    o.width = w;
    o.height = h;
    return o;
  }
  // The handler keeps a pointer to this object, so a Popup must stay where it was built and not be
  // copied or moved. Taking the ready command first keeps it out of what sent() returns later.
  explicit Popup(double w = 420, double h = 760) : page(options(w, h)) {
    page.take_commands("popupReady");
    page.answer("popupSize", [this](const Value& c) {
      // Replies with the number found in the report rather than with the member seq, so a report
      // is answered for the drawing it belongs to even if another render has begun since.
      if (auto_place) page.view().execute_script("window.__popupPlaced(" + c["seq"].dump() + ")");
    });
  }
  // Sets the root's attributes in the same script as the draw and ahead of it, so the page finds
  // them in place when it starts. The short settle then gives the size report and its reply time
  // to pass before the test looks at the page.
  void render(std::string_view kind, const Value& data, bool motion = true) {
    ++seq;
    page.eval("document.documentElement.dataset.os='" + os + "';document.documentElement.dataset.motion='" +
              (motion ? "on" : "off") + "';document.documentElement.dataset.place='" + place +
              "';window.__popupRender(" + std::to_string(seq) + "," + Value(std::string(kind)).dump() + "," +
              data.dump() + ");true");
    page.settle(20);
  }
  // Lets tests write the data as JSON text. Without this overload a literal would turn into a
  // Value holding one string, and the page would get text instead of an object.
  void render(std::string_view kind, const char* data, bool motion = true) { render(kind, parse(data), motion); }
  // Uses the number of the latest render unless told otherwise; passing an older number plays a
  // late update. Unlike render it neither raises the number nor touches the root's attributes.
  void update(const Value& data, std::int64_t at = -1) {
    page.eval("window.__popupUpdate(" + std::to_string(at < 0 ? seq : at) + "," + data.dump() + ");true");
  }
  void placed(std::int64_t at) { page.eval("window.__popupPlaced(" + std::to_string(at) + ");true"); }
  // The route for keys that the program passes on to the page. It is separate from the harness's
  // key(), which presses a key in the page itself, where focus decides who gets it.
  void key(const std::string& k) { page.eval("window.__popupKey(" + Value(k).dump() + ");true"); }
  // textContent runs neighbouring elements together without spaces and includes text that styles
  // hide, so finding a string here does not prove that it can be seen.
  std::string root_text() { return page.value("document.getElementById('root').textContent").get<std::string>(); }
  // Takes the actions off the queue: a second call returns just what was posted since the first.
  std::vector<Value> actions() { return page.take_commands("popupAction"); }
  // What the page posted, size reports left out.
  std::vector<Value> sent() {
    // Empties the queue of every command and throws the size reports away. A test that needs those
    // has to take them before calling this.
    std::vector<Value> out;
    for (auto& c : page.take_commands()) {
      if (c["cmd"] != "popupSize") out.push_back(std::move(c));
    }
    return out;
  }
  // The one action a click on the selector posts, as {action, keepOpen} text.
  std::string clicked(const std::string& selector) {
    // Drops actions left from earlier steps so that the count below belongs to this click alone.
    // Any count but one comes back as "posted N", which a test can also expect on purpose, as
    // "posted 0" for a disabled row.
    page.take_commands("popupAction");
    page.click(selector);
    auto got = actions();
    if (got.size() != 1) return "posted " + std::to_string(got.size());
    return Value{{"action", got[0]["action"]}, {"keepOpen", got[0]["keepOpen"]}}.dump();
  }
};

// Of these six items the arrow keys stop at two, the first and the fifth; the disabled row,
// separator, header and zoom row are passed over. The fifth is also addressed by its index 4 when
// a test changes its label, so the order matters.
Value menu_items() {
  return parse(R"({"items":[
    {"label":"Tab mới","icon":"plus","hint":"Ctrl+T","act":{"cmd":"newTab"}},
    {"label":"Không dùng được","disabled":true,"act":{"cmd":"find"}},
    {"sep":true},
    {"header":"Nhóm"},
    {"label":"Giữ mở","act":{"cmd":"muteTab","id":3,"muted":true},"keep":true},
    {"type":"zoom","zoom":1.25}]})");
}

// ---- The protocol.

TEST(PopupPage, SizeRevealAndStaleCalls) {
  Popup p;
  // Without the automatic reply the page stays in its hidden "pre" state, which the checks below
  // need to see before they place it by hand.
  p.auto_place = false;
  p.render("menu", menu_items());
  auto sizes = p.page.take_commands("popupSize");
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0]["seq"], 1);
  EXPECT_EQ(sizes[0]["width"], 316);
  EXPECT_GT(sizes[0]["height"].get<int>(), 150);
  EXPECT_EQ(sizes[0]["dpr"], p.page.value("window.devicePixelRatio"));
  EXPECT_TRUE(p.page.has_class("#root", "pre"));
  EXPECT_TRUE(p.page.has_class("#root", "pop-menu"));

  // Number 0 is older than the first render, which has 1.
  p.placed(0);
  EXPECT_TRUE(p.page.has_class("#root", "pre")) << "a stale placed changes nothing";
  EXPECT_FALSE(p.page.has_class("#root", "placed"));
  p.placed(1);
  EXPECT_TRUE(p.page.has_class("#root", "placed"));
  EXPECT_FALSE(p.page.has_class("#root", "pre"));
  EXPECT_TRUE(p.page.has_class("#root", "enter"));
  // 559 and then 2 more milliseconds bracket the end of the entrance: the class is still there at
  // 559 and gone at 561.
  p.page.advance(559);
  EXPECT_TRUE(p.page.has_class("#root", "enter"));
  p.page.advance(2);
  EXPECT_FALSE(p.page.has_class("#root", "enter"));

  // An older update is ignored; the same markup sends nothing and keeps every element.
  const std::string before = p.root_text();
  // The update has different content but the old number 0, so the unchanged text shows that the
  // number alone made the page ignore it.
  p.update(parse(R"({"items":[{"label":"Cũ"}]})"), 0);
  EXPECT_EQ(p.root_text(), before);
  // A property set from script lives on the element object and is lost if the element is built
  // again. Finding it after an update proves that the row was kept and not redrawn with the same
  // look.
  p.page.eval("document.querySelector('#root .mi').__mark = 1; true");
  p.update(menu_items());
  EXPECT_TRUE(p.page.take_commands("popupSize").empty());
  EXPECT_EQ(p.page.value("document.querySelector('#root .mi').__mark"), 1);

  // Only texts change: the row is patched, the others stay, the size is not sent again.
  Value changed = menu_items();
  // The marked row is the first one and the changed row is another, so the mark shows that a new
  // label leaves its neighbours alone.
  changed["items"][4]["label"] = "Vẫn giữ mở";
  p.update(changed);
  EXPECT_TRUE(p.page.take_commands("popupSize").empty());
  EXPECT_EQ(p.page.value("document.querySelector('#root .mi').__mark"), 1);
  EXPECT_NE(p.root_text().find("Vẫn giữ mở"), std::string::npos);
  // More rows: a new size.
  changed["items"].push_back({{"label", "Thêm"}, {"act", {{"cmd", "print"}}}});
  // The extra row makes the panel taller, so a report is due. It still has number 1, because an
  // update belongs to the render it changes.
  p.update(changed);
  sizes = p.page.take_commands("popupSize");
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0]["seq"], 1);

  // A lost "placed": visible anyway 450 ms after drawing.
  p.render("restore", R"({"tabs":3})");
  EXPECT_TRUE(p.page.has_class("#root", "pre"));
  // The two steps bracket the 450 ms limit at 449 and 451. The 20 ms that render() settles must
  // not count on this clock, or the limit would already have passed at the first check.
  p.page.advance(449);
  EXPECT_TRUE(p.page.has_class("#root", "pre"));
  p.page.advance(2);
  EXPECT_FALSE(p.page.has_class("#root", "pre"));
  EXPECT_TRUE(p.page.has_class("#root", "enter"));

  // Leaving and clearing.
  p.page.eval("window.__popupLeave(); true");
  EXPECT_TRUE(p.page.has_class("#root", "leave"));
  EXPECT_FALSE(p.page.has_class("#root", "enter"));
  p.page.eval("window.__popupClear(); true");
  EXPECT_EQ(p.page.value("document.getElementById('root').className"), "");
  EXPECT_EQ(p.page.count("#root *"), 0);
  // The root was emptied just before, so this shows that an unknown kind draws nothing rather than
  // leaving an old panel standing.
  p.render("noSuchKind", "{}");
  EXPECT_EQ(p.page.count("#root *"), 0);
}

TEST(PopupPage, PreviewsSwapInPlace) {
  Popup p;
  p.render("preview", R"({"id":1,"title":"Tin tức","host":"tin.vn","security":"secure"})");
  EXPECT_EQ(p.page.take_commands("popupSize").size(), 1u);
  EXPECT_TRUE(p.page.has_class("#root", "placed"));
  // Moves past the entrance of the first preview, so that the classes seen after the next render
  // come from the swap alone.
  p.page.advance(600);
  p.render("preview", R"({"id":2,"title":"Thể thao","host":"the-thao.vn","security":"secure"})");
  EXPECT_TRUE(p.page.has_class("#root", "swap"));
  EXPECT_TRUE(p.page.has_class("#root", "placed"));
  EXPECT_FALSE(p.page.has_class("#root", "pre"));
  // The panel has not changed its width, yet the program must hear of number 2 to be able to
  // answer it; suppressing equal sizes, as updates do, would leave the new render without a reply.
  auto sizes = p.page.take_commands("popupSize");
  ASSERT_EQ(sizes.size(), 1u) << "reported again though the size is the same";
  EXPECT_EQ(sizes[0]["seq"], 2);
  p.page.advance(381);
  EXPECT_FALSE(p.page.has_class("#root", "swap"));
  // The shell keeps a preview open while the pointer is on it.
  p.page.eval("document.documentElement.dispatchEvent(new MouseEvent('mouseenter'));"
              "document.documentElement.dispatchEvent(new MouseEvent('mouseleave')); true");
  // Two reports, one for entering and one for leaving, in that order. They travel inside a toShell
  // command, so the payload is what the shell receives.
  EXPECT_EQ(dumps(p.page.take_commands("toShell")),
            (std::vector<std::string>{R"({"cmd":"toShell","payload":{"inside":true,"t":"hover"}})",
                                      R"({"cmd":"toShell","payload":{"inside":false,"t":"hover"}})"}));
  // Without motion nothing animates; a menu after a preview enters anew.
  p.render("preview", R"({"id":3,"title":"Ba"})", false);
  // Motion is switched off for this one render. The next call leaves the argument out, which turns
  // it on again and lets the menu enter.
  EXPECT_FALSE(p.page.has_class("#root", "swap"));
  p.render("menu", menu_items());
  EXPECT_TRUE(p.page.has_class("#root", "enter"));
  // Suggestions have no entrance.
  p.render("suggest", R"({"items":[{"kind":"url","input":"a.vn","title":"a.vn"}],"sel":0,"width":0})");
  // Neither class may be there: the list is visible at once and does not wait hidden for its
  // placement.
  EXPECT_FALSE(p.page.has_class("#root", "enter"));
  EXPECT_FALSE(p.page.has_class("#root", "pre"));
}

// Covers both fixed widths and the one taken from the data. For suggestions 640.4 is rounded to
// 640, 200 is raised to the minimum of 360, and a missing width falls back to 480.
TEST(PopupPage, WidthsByKind) {
  Popup p;
  p.auto_place = false;
  struct Case {
    const char* kind;
    const char* data;
    int width;
  } cases[] = {
      {"context", R"({"items":[{"label":"Sao chép"}]})", 284}, {"downloads", "{}", 380}, {"hung", "{}", 372},
      {"suggest", R"({"items":[{"title":"a"}],"width":640.4})", 640},
      {"suggest", R"({"items":[{"title":"a"}],"width":200})", 360}, {"suggest", R"({"items":[{"title":"a"}]})", 480}, {"group", R"({"group":null})", 270},
  };
  for (const auto& c : cases) {
    p.render(c.kind, c.data);
    auto sizes = p.page.take_commands("popupSize");
    // Each render has to report exactly once, including those that follow another of the same
    // kind.
    ASSERT_EQ(sizes.size(), 1u) << c.kind;
    EXPECT_EQ(sizes[0]["width"], c.width) << c.kind << " " << c.data;
  }
}

// ---- Keys and the pointer.

TEST(PopupPage, KeysWalkTheEnabledRows) {
  Popup p;
  p.render("menu", menu_items());
  p.key("Enter");
  EXPECT_TRUE(p.actions().empty()) << "nothing selected";
  // With nothing selected, going up starts from the end of the list. The zoom controls come after
  // this row in the data but are no stop for the keys.
  p.key("ArrowUp");
  EXPECT_EQ(p.page.count("#root .mi.sel"), 1);
  EXPECT_EQ(p.page.text("#root .mi.sel .mi-label"), "Giữ mở") << "the last row";
  // From the last row down leads back to the first, and the next step jumps over the disabled row,
  // the separator and the header.
  p.key("ArrowDown");
  EXPECT_EQ(p.page.text("#root .mi.sel .mi-label"), "Tab mới") << "wraps to the first";
  p.key("ArrowDown");
  EXPECT_EQ(p.page.text("#root .mi.sel .mi-label"), "Giữ mở") << "skips the disabled row";
  p.key("Enter");
  // keepOpen comes from the item's own "keep" flag; the row without that flag posts false when it
  // is clicked in the pointer test.
  EXPECT_EQ(dumps(p.actions()),
            std::vector<std::string>{R"({"action":{"cmd":"muteTab","id":3,"muted":true},"cmd":"popupAction","keepOpen":true})"});
  p.key("Escape");
  EXPECT_EQ(dumps(p.sent()), std::vector<std::string>{R"({"cmd":"popupClose"})"});

  // The page's own key presses, and a field that keeps its keys but Escape.
  p.render("profiles", R"({"mode":"new","profiles":[{"id":"a","name":"An","count":2}]})");
  // Takes the focus out of any field, so that the key press reaches the page's own handler and
  // moves the selection.
  p.page.eval("document.body.focus(); true");
  p.page.key("ArrowDown");
  EXPECT_EQ(p.page.count("#root .mi.sel"), 1);
  // Inside the field the arrow must not move the selection, and Enter belongs to the field: it
  // neither runs the selected row nor sends the empty name.
  p.page.eval("document.querySelector('[data-field=profile]').focus(); true");
  p.page.key("ArrowDown");
  p.page.key("Enter");
  EXPECT_EQ(p.page.text("#root .mi.sel .mi-label"), "An");
  EXPECT_TRUE(p.actions().empty()) << "an empty name is not sent";
  p.page.key("Escape");
  EXPECT_EQ(p.page.take_commands("popupClose").size(), 1u);
}

TEST(PopupPage, PointerRunsActions) {
  Popup p;
  p.render("menu", menu_items());
  // The string compared here leaves out the outer "cmd", which is popupAction for all of these.
  EXPECT_EQ(p.clicked("#root .mi"), R"({"action":{"cmd":"newTab"},"keepOpen":false})");
  EXPECT_EQ(p.clicked("#root .mz button[title='Phóng to']"), R"({"action":{"cmd":"zoom","delta":0.1},"keepOpen":true})");
  EXPECT_EQ(p.clicked("#root .mz button[title='Thu nhỏ']"), R"({"action":{"cmd":"zoom","delta":-0.1},"keepOpen":true})");
  EXPECT_EQ(p.clicked("#root .mz-full"), R"({"action":{"action":"fullscreen","cmd":"window"},"keepOpen":false})");
  // Still the value from the data after both zoom clicks: the page posts the step and leaves the
  // number alone until the program sends new data.
  EXPECT_EQ(p.page.text("#root .mz-val"), "125%");
  EXPECT_EQ(p.clicked("#root .mi.disabled"), "posted 0");

  // A broken attribute is dropped.
  p.page.eval("document.querySelector('#root .mi').setAttribute('data-act', '{oops'); true");
  // The attribute no longer holds valid JSON, so the click posts nothing at all instead of a
  // half-read action.
  EXPECT_EQ(p.clicked("#root .mi"), "posted 0");

  // Suggestions act on the press, before any click.
  p.render("suggest", R"({"items":[{"kind":"tab","tabId":7,"title":"Hộp thư","detail":"mail.vn"},
                                  {"kind":"search","input":"thời tiết","title":"thời tiết"}],"sel":1,"width":500})");
  // "sel" counts from 0 while nth-child counts from 1, so 1 in the data is the second row.
  EXPECT_TRUE(p.page.has_class("#root .sg:nth-child(2)", "sel"));
  // Just the press is sent and no click follows, which proves that the press is enough. A tab
  // suggestion becomes activateTab with its tabId as the id; the search row below becomes navigate
  // with its input.
  p.page.eval("document.querySelector('#root .sg').dispatchEvent(new MouseEvent('mousedown', {bubbles: true, cancelable: true})); true");
  EXPECT_EQ(dumps(p.actions()),
            std::vector<std::string>{R"({"action":{"cmd":"activateTab","id":7,"replaceBlank":true},"cmd":"popupAction","keepOpen":false})"});
  p.page.eval("document.querySelectorAll('#root .sg')[1].dispatchEvent(new MouseEvent('mousedown', {bubbles: true})); true");
  EXPECT_EQ(p.actions()[0]["action"].dump(), R"({"cmd":"navigate","input":"thời tiết"})");
  EXPECT_NE(p.root_text().find("Chuyển tab"), std::string::npos);
}

TEST(PopupPage, BookmarkFoldersOpenInPlace) {
  Popup p;
  p.render("bookmarks", R"({"title":"Tin","items":[
      {"title":"Báo","children":[{"title":"VnE","url":"https://vne.vn/"},{"title":"Sub","children":[]}]},
      {"title":"","url":"https://www.tuoitre.vn/x"}]})");
  EXPECT_EQ(p.page.text("#root .hdr"), "Tin");
  EXPECT_EQ(p.page.text("#root .bm-link .mi-label"), "tuoitre.vn") << "the host stands in for a missing title";
  // No site icon is stored here: the picture becomes the globe.
  EXPECT_TRUE(p.page.exists("#root .bm-link .mi-ico svg"));
  EXPECT_FALSE(p.page.exists("#root .bm-link img"));
  // Lets the first entrance finish and empties the queue. An "enter" class or an action seen after
  // the click must then come from opening the folder.
  p.page.advance(600);
  p.page.take_commands();
  // Opening a folder posts no action, because the children arrived with the render and the page
  // can draw them by itself.
  p.page.click("#root .bm-folder");
  EXPECT_TRUE(p.actions().empty());
  EXPECT_EQ(p.page.text("#root .bm-back"), "Báo");
  EXPECT_FALSE(p.page.has_class("#root", "enter")) << "no second entrance";
  EXPECT_FALSE(p.page.has_class("#root", "pre"));
  // Inside the first folder the selector matches the inner one, which has no children. Two steps
  // back are then needed, one for each level.
  p.page.click("#root .bm-folder");
  EXPECT_EQ(p.page.text("#root .empty"), "Thư mục trống");
  p.page.click("#root .bm-back");
  p.page.click("#root .bm-back");
  EXPECT_EQ(p.page.text("#root .hdr"), "Tin");
  p.page.click("#root .bm-folder");
  EXPECT_EQ(p.clicked("#root .bm-link"), R"({"action":{"cmd":"openUrl","url":"https://vne.vn/"},"keepOpen":false})");
  // With Ctrl held the same link opens a background tab and the panel stays open, whereas the
  // plain click above opens the address and lets the panel close.
  p.page.eval("document.querySelector('#root .bm-link').dispatchEvent(new MouseEvent('click', {bubbles: true, ctrlKey: true})); true");
  EXPECT_EQ(dumps(p.actions()),
            std::vector<std::string>{R"({"action":{"background":true,"cmd":"newTab","url":"https://vne.vn/"},"cmd":"popupAction","keepOpen":true})"});
  EXPECT_EQ(p.clicked("#root .mi:last-child"),
            R"({"action":{"cmd":"openUrl","newTab":true,"url":"talvo://bookmarks"},"keepOpen":false})");
  // A new render starts at the top.
  p.render("bookmarks", R"({"title":"Tin","items":[{"title":"Báo","children":[]}]})");
  // The page must forget which folder was open: its position belongs to the old data and may not
  // exist in the new.
  EXPECT_FALSE(p.page.exists("#root .bm-back"));
}

// ---- Forms.

TEST(PopupPage, NameFieldsKeepFocusAcrossUpdates) {
  Popup p;
  const char* data = R"({"space":{"profile":"default","id":2,"name":"Việc","color":"#5291DE"},
      "colors":["#8A94A6","#5291DE"],"count":3,"own":false,"ownName":"Chung","fresh":true})";
  p.render("space", data);
  // The focus arrives a moment after drawing, so the clock has to move before the field can be
  // checked.
  p.page.advance(30);
  EXPECT_EQ(p.page.value("document.activeElement.dataset.field"), "space") << "a fresh space takes the focus";
  // The selection spans all 4 characters of "Việc", so that typing replaces the name given to a
  // fresh space.
  EXPECT_EQ(p.page.value("document.activeElement.selectionEnd - document.activeElement.selectionStart"), 4);
  EXPECT_TRUE(p.page.has_class("#root .swatch:nth-child(2)", "on"));
  // Setting the value from script fires no input or change event, so nothing has been sent yet.
  // The caret is put in the middle because a field that was rebuilt or refilled would not keep it
  // at 3.
  p.page.eval("var f = document.activeElement; f.value = 'Việc nhà'; f.setSelectionRange(3, 3); true");
  Value more = parse(data);
  more["count"] = 4;
  // The new count makes the page redraw around a field in use. Focus, unsaved text and caret must
  // all survive, though the data still holds the old name.
  p.update(more);
  EXPECT_EQ(p.page.value("document.activeElement.dataset.field"), "space");
  EXPECT_EQ(p.page.value("document.activeElement.value"), "Việc nhà");
  EXPECT_EQ(p.page.value("document.activeElement.selectionStart"), 3);
  EXPECT_NE(p.root_text().find("4 tab"), std::string::npos);

  // Enter sends the name first and closes second; the name would be lost if the panel closed
  // before sending.
  p.page.key("Enter");
  EXPECT_EQ(dumps(p.sent()),
            (std::vector<std::string>{
                R"({"action":{"cmd":"spaceUpdate","id":2,"name":"Việc nhà","profile":"default"},"cmd":"popupAction","keepOpen":true})",
                R"({"cmd":"popupClose"})"}));
  // A field can still fire its change event after Enter has sent the name. The page has to
  // remember what it sent, or the program would get the same rename twice.
  p.page.eval("document.activeElement.dispatchEvent(new Event('change')); true");
  EXPECT_TRUE(p.actions().empty()) << "sent once";

  // Only spaces, or the same name: nothing. A name longer than 32 characters is cut.
  for (const char* typed : {"   ", "Việc"}) {
    // Draws anew for each name, so that the remembered name from the round before cannot be the
    // reason that nothing is sent.
    p.render("space", data);
    p.page.eval(std::string("var f = document.querySelector('[data-field=space]'); f.value = ") + Value(typed).dump() +
                "; f.dispatchEvent(new Event('change')); true");
    EXPECT_TRUE(p.actions().empty()) << typed;
  }
  // Fires input as well as change, as typing would. Of the 40 letters, 32 must arrive.
  p.page.eval("var f = document.querySelector('[data-field=space]'); f.value = '" + std::string(40, 'x') +
              "'; f.dispatchEvent(new Event('input')); f.dispatchEvent(new Event('change')); true");
  auto sent = p.actions();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["action"]["name"], std::string(32, 'x'));

  // A group name may be emptied; a group without a name takes the focus.
  p.render("group", R"({"group":{"id":9,"name":"Đọc","color":"#5291DE","collapsed":false},"colors":["#5291DE"],"count":2})");
  // An empty name is a valid value for a group and is sent as such, while the space above refuses
  // one of blanks.
  p.page.eval("var f = document.querySelector('[data-field=group]'); f.value = ''; f.dispatchEvent(new Event('change')); true");
  EXPECT_EQ(dumps(p.actions()),
            std::vector<std::string>{R"({"action":{"cmd":"updateGroup","id":9,"name":""},"cmd":"popupAction","keepOpen":true})"});
  p.render("group", R"({"group":{"id":9,"name":"","color":"#5291DE","collapsed":true},"colors":["#5291DE"],"count":2})");
  // No "fresh" flag is given here; the empty name is the reason for the focus.
  p.page.advance(30);
  EXPECT_EQ(p.page.value("document.activeElement.dataset.field"), "group");

  // A profile name: trimmed, at most 40 characters, by the button or Enter.
  p.render("profiles", R"({"mode":"new","profiles":[]})");
  // No event is fired, so the button must read the field at the moment of the click. The blanks
  // around the name are cut, the one inside it stays.
  p.page.eval("document.querySelector('[data-field=profile]').value = '  Gia đình  '; true");
  EXPECT_EQ(p.clicked("#root .pf-create"), R"({"action":{"cmd":"createProfile","name":"Gia đình"},"keepOpen":false})");
}

// ---- What each kind shows and sends.

struct KindCase {
  const char* kind;
  const char* data;
  // An empty list checks nothing here; the panel then just has to draw without errors.
  std::vector<std::string> texts;                            // found in the panel's text, in order
  // The selectors are relative to #root and each click hits the first match. The wanted text may
  // also be "posted 0" for a row that must do nothing.
  std::vector<std::pair<std::string, std::string>> clicks;  // selector -> {action, keepOpen}
};

// Draws one panel and checks texts, clicks and errors in that order. The clicks share one drawing:
// the test never closes the panel or sends new data, so an action with keepOpen false leaves it
// there for the next selector.
void check_kind(Popup& p, const KindCase& c) {
  p.render(c.kind, c.data);
  const std::string text = p.root_text();
  std::size_t at = 0;
  for (const auto& t : c.texts) {
    const std::size_t found = text.find(t, at);
    EXPECT_NE(found, std::string::npos) << c.kind << ": '" << t << "' after " << at << " in: " << text;
    // The next search starts behind the text just found, which enforces the order and makes a
    // repeated text need a second occurrence. After a miss the position stays, so one missing text
    // does not fail all those after it.
    if (found != std::string::npos) at = found + t.size();
  }
  for (const auto& [selector, want] : c.clicks) EXPECT_EQ(p.clicked("#root " + selector), want) << c.kind << " " << selector;
  // Taking the errors also clears them, so a fault is reported under the kind that caused it and
  // not again under the next.
  EXPECT_TRUE(p.page.take_errors().empty()) << c.kind;
}

TEST(PopupKinds, PanelsShowTheirTextsAndSendTheirCommands) {
  // All cases run in one page, so a panel must not depend on what was drawn before it.
  Popup p;
  // Many expected texts are computed from the data. With 1536 of 4096 bytes at 512 per second,
  // 2560 remain and take 5 seconds. A limit of 5400 with 3600 used leaves 1800 seconds, 30
  // minutes. 1572864 of 10485760 bytes is 15%, and 3725 seconds reads 1:02:05. Negative received
  // bytes count as 0, 120 unread shows as 99+, and seven lines of notes become five and a count of
  // 2.
  const KindCase cases[] = {
      {"downloads", R"({"items":[
          {"id":1,"file":"bao-cao.pdf","state":"progress","received":1536,"total":4096,"speed":512},
          {"id":2,"file":"anh.jpeg","state":"done","total":1572864},
          {"id":3,"file":"x.tar","state":"paused","received":1024},
          {"id":4,"file":"y","state":"cancelled"},
          {"id":5,"file":"z.exe","state":"failed","error":"Mạng lỗi"},
          {"id":6,"file":"w.iso","state":"progress","received":10,"total":10},
          {"id":7,"file":"v.bin","state":"progress","received":-4,"total":0,"speed":0}]})",
       {"Tải xuống", "PDF", "bao-cao.pdf", "2 KB / 4 KB · 512 B/giây · còn 5 giây", "JPEG", "1,5 MB · Xong",
        "Đã tạm dừng · 1 KB", "TỆP", "Đã huỷ", "EXE", "Mạng lỗi", "10 B · đang hoàn tất…", "0 B · đang tải…",
        "Tất cả tệp đã tải", "Ctrl+J"},
       {{".dl-progress .ib[title='Tạm dừng']", R"({"action":{"action":"pause","cmd":"downloadAction","id":1},"keepOpen":true})"},
        {".dl-done .dl-main", R"({"action":{"action":"open","cmd":"downloadAction","id":2},"keepOpen":false})"},
        {".dl-done .ib", R"({"action":{"action":"show","cmd":"downloadAction","id":2},"keepOpen":false})"},
        {".dl-paused .ib", R"({"action":{"action":"resume","cmd":"downloadAction","id":3},"keepOpen":true})"},
        {".dl-cancelled .ib[title='Xoá khỏi danh sách']", R"({"action":{"action":"remove","cmd":"downloadAction","id":4},"keepOpen":true})"},
        {".dl-failed .ib", R"({"action":{"action":"retry","cmd":"downloadAction","id":5},"keepOpen":false})"},
        {".ib[title^='Dọn']", R"({"action":{"action":"clear","cmd":"downloadsMenu"},"keepOpen":true})"},
        {".ib[title='Mở thư mục Tải xuống']", R"({"action":{"action":"folder","cmd":"downloadsMenu"},"keepOpen":false})"}}},
      {"downloads", "{}", {"Chưa có tệp nào được tải từ lúc mở Talvo"}, {}},
      {"limit", R"({"limit":{"host":"youtube.com","state":"ok","used":3600,"allowed":5400}})",
       {"Giới hạn thời gian", "youtube.com", "1 giờ", "/ 1 giờ 30 phút hôm nay", "Còn 30 phút", "Bỏ qua giới hạn hôm nay",
        "Cài đặt giới hạn thời gian"},
       {{".btn", R"({"action":{"action":"extend5","cmd":"limitAction","host":"youtube.com"},"keepOpen":true})"},
        {".mi", R"({"action":{"action":"skip","cmd":"limitAction","host":"youtube.com"},"keepOpen":true})"}}},
      {"limit", R"({"limit":{"host":"a.vn","state":"over","used":4000,"allowed":3600}})",
       {"Hết thời gian hôm nay", "Đã hết thời gian hôm nay", "Trang này đang được che lại.", "Thêm 5 phút", "Thêm 15 phút"}, {}},
      {"limit", R"({"limit":{"host":"a.vn","state":"warning","used":3000,"allowed":3600}})", {"Sắp hết — còn 10 phút"}, {}},
      {"popups", R"({"host":"www.quang-cao.vn","urls":["https://www.ads.example/pop?id=1","https://x.example/"],"allowed":false})",
       {"Đã chặn cửa sổ bật lên", "2 cửa sổ quảng cáo hoặc tự bật trên www.quang-cao.vn", "ads.example/pop?id=1", "Mở",
        "x.example", "Luôn cho phép trên www.quang-cao.vn", "Không chặn cửa sổ bật lên của trang này nữa"},
       {{".btn", R"({"action":{"cmd":"openBlockedPopup","url":"https://www.ads.example/pop?id=1"},"keepOpen":false})"},
        {".mi.tg", R"({"action":{"allow":true,"cmd":"allowPopups","host":"www.quang-cao.vn"},"keepOpen":true})"}}},
      {"hung", R"({"id":4,"title":"Bảng tính","state":"hung"})",
       {"Trang không phản hồi", "Bảng tính", "Trang này đang quá bận hoặc đã treo.", "Chờ thêm", "Dừng trang",
        "Dừng và tải lại", "Đóng thẻ này", "Mở trình quản lý tác vụ", "Shift+Esc"},
       {{".btn.primary", R"({"action":{"cmd":"stopTab","id":4,"reload":true},"keepOpen":false})"},
        {".mi:last-child", R"({"action":{"cmd":"shortcut","name":"taskManager"},"keepOpen":false})"}}},
      {"hung", R"({"id":4,"title":"","state":"stopped","byTalvo":true})",
       {"Trang đã dừng", "Trang này", "Trang này đã làm cửa sổ Talvo bị đứng nên Talvo tự dừng nó để bạn dùng tiếp. Các thẻ khác",
        "Đóng thẻ", "Tải lại"},
       {{".btn.primary", R"({"action":{"cmd":"reloadTab","id":4},"keepOpen":false})"}}},
      {"mediadl", R"({"tab":3,"files":[{"name":"Bài hát","kind":"audio","duration":245,"url":"https://m.vn/a.mp3"},
          {"name":"Phim","kind":"video","duration":3725,"variants":[{"url":"https://m.vn/720","label":"720p"},{"url":"https://m.vn/x"}]}]})",
       {"Tệp trang đang phát", "Bài hát", "Âm thanh · 4:05", "Tải về", "Phim", "Video · 1:02:05 · 2 chất lượng", "720p", "Bản 2",
        "Chỉ tải được tệp trang phát trực tiếp;"},
       {{".md .btn.primary", R"({"action":{"cmd":"downloadMedia","tab":3,"url":"https://m.vn/a.mp3"},"keepOpen":false})"},
        {".md:nth-of-type(3) .btn:not(.primary)", R"({"action":{"cmd":"downloadMedia","tab":3,"url":"https://m.vn/x"},"keepOpen":false})"}}},
      {"restore", R"({"tabs":5})",
       {"Talvo đã bị đóng đột ngột", "Có thể do lỗi, mất điện hoặc tắt máy ngang.", "5 tab của lần trước chưa được mở lại.",
        "Để sau", "Khôi phục 5 tab"},
       {{".btn.primary", R"({"action":{"cmd":"restoreCrashedSession"},"keepOpen":false})"},
        {".btn", R"({"action":{"cmd":"popupClose"},"keepOpen":false})"}}},
      {"update", R"({"update":{"phase":"available","version":"3.3.0","current":"3.2.1",
          "notes":"- Một\n• Hai\n\n* Ba\nBốn\nNăm\nSáu\nBảy"},"snoozed":true})",
       {"Đã có Talvo 3.3.0", "Bạn đang dùng 3.2.1", "Một", "Hai", "Ba", "Bốn", "Năm", "và 2 thay đổi khác",
        "Tự động cập nhật đang tắt", "Đóng", "Tải và cài đặt"},
       {{".btn:last-child", R"({"action":{"cmd":"checkUpdate"},"keepOpen":true})"},
        {".btn", R"({"action":{"cmd":"updateSnooze"},"keepOpen":false})"}}},
      {"update", R"({"update":{"phase":"downloading","version":"3.3.0","received":1572864,"total":10485760}})",
       {"Đang tải Talvo 3.3.0", "1,5 / 10 MB · 15%", "Talvo tải và cài bản mới trong nền"}, {}},
      {"update", R"({"update":{"phase":"ready","version":"3.3.0"}})",
       {"Talvo 3.3.0 đã sẵn sàng", "Bản mới đã được cài trong nền.", "Để sau", "Khởi động lại"},
       {{".btn.primary", R"({"action":{"cmd":"restart"},"keepOpen":false})"}}},
      {"extInstall", R"({"ext":{"name":"Dịch nhanh"},"url":"https://chromewebstore.google.com/detail/abc"})",
       {"Thêm tiện ích vào Talvo?", "Dịch nhanh", "Tiện ích có thể đọc và thay đổi", "Huỷ", "Thêm vào Talvo"},
       {{".btn.primary", R"({"action":{"cmd":"extInstallStore","input":"https://chromewebstore.google.com/detail/abc"},"keepOpen":false})"}}},
      {"extInstall", R"({"ext":{"name":"X"},"result":{"ok":true,"text":"Đã cài “X”"}})",
       {"Đã thêm vào Talvo", "Đã cài “X”", "Tải lại các trang đang mở (F5)", "Quản lý tiện ích"}, {}},
      {"extInstall", R"({"result":{"ok":false,"text":"Tệp hỏng"}})", {"Chưa cài được tiện ích", "Tệp hỏng"}, {}},
      {"extInstall", R"({"ext":{"busy":true}})", {"Đang tải và cài…"}, {}},
      {"extInstall", R"({"ext":{"installed":true}})", {"Đã có trong Talvo", "Tiện ích này"}, {}},
      {"extensions", R"({"items":[{"name":"Chặn phiền","dir":"a","hasPopup":true,"hasOptions":true,"icon":"/ext-icon/a/16"},
          {"name":"Ẩn","dir":"b"}]})",
       {"Tiện ích", "Chặn phiền", "Ẩn", "Quản lý tiện ích", "Thêm từ Chrome Web Store"},
       {{".mi.ex", R"({"action":{"cmd":"extOpen","dir":"a","page":"popup"},"keepOpen":false})"},
        {".ex-opt", R"({"action":{"cmd":"extOpen","dir":"a","page":"options"},"keepOpen":false})"},
        {".mi.ex.disabled", "posted 0"},
        {".mi:last-child", R"({"action":{"cmd":"openUrl","newTab":true,"url":"https://chromewebstore.google.com/category/extensions"},"keepOpen":false})"}}},
      {"extensions", "{}", {"Chưa có tiện ích nào đang bật."}, {}},
      {"shield", R"({"web":true,"global":true,"site":true,"on":true,"host":"bao.vn","ads":1234,"cookies":5,
          "totalAds":1234567,"totalCookies":0})",
       {"Chặn quảng cáo đang bật", "bao.vn", "1.234", "Quảng cáo & theo dõi", "5", "Cookie bên thứ ba", "Tổng đã chặn",
        "1.234.567 quảng cáo", "0 cookie", "Bấm để tắt", "Chuột phải: tuỳ chọn trang"}, {}},
      {"shield", R"({"web":true,"global":true,"site":false,"host":"bao.vn"})",
       {"Đã tắt cho trang này", "bao.vn được hiển thị quảng cáo.", "0 quảng cáo", "Bấm để bật lại cho trang này"}, {}},
      {"shield", R"({"web":false,"global":false})",
       {"Chặn quảng cáo đang tắt", "Quảng cáo và trình theo dõi được hiển thị trên mọi trang.", "Bấm để bật lại"}, {}},
      {"media", R"({"sources":[],"mini":false,"youtubeBackground":false})",
       {"Chưa có gì đang phát", "Mở nhạc hoặc video ở một thẻ", "Mở trình phát nổi", "luôn ở trên",
        "Phát YouTube trong nền đang tắt (Cài đặt › Đa phương tiện)"},
       {{".mi", R"({"action":{"action":"toggle","cmd":"miniPlayer"},"keepOpen":false})"}}},
      {"media", R"({"sources":[{"id":5,"title":"Lofi","name":"YouTube","playing":true,"duration":200,"position":10,"at":1767603600000}],
          "mini":true,"youtubeBackground":true})",
       {"Lofi", "YouTube", "Đóng trình phát nổi", "YouTube vẫn phát khi bạn chuyển tab hoặc thu nhỏ cửa sổ"},
       {{".np-main", R"({"action":{"action":"toggle","cmd":"media","id":5},"keepOpen":true})"},
        {".np-pic", R"({"action":{"action":"focus","cmd":"media","id":5},"keepOpen":false})"}}},
      {"profiles", R"({"mode":"switch","profiles":[
          {"id":"a","name":"  công việc","color":"#D47A4F","count":0,"unread":120,"sound":true,"current":true}],
          "incognito":false,"incognitoCount":2})",
       {"Chuyển hồ sơ", "C", "công việc", "99+", "chưa mở tab", "Ẩn danh", "2 tab", "Quản lý hồ sơ"},
       {{".mi.pf", R"({"action":{"cmd":"switchSpace","profile":"a"},"keepOpen":false})"},
        {".mi.pf.incog", R"({"action":{"cmd":"switchSpace","incognito":true},"keepOpen":false})"}}},
      {"profiles", R"({"mode":"new","profiles":[{"id":"a","name":"An","count":0}]})", {"Mở tab mới trong", "0 tab"},
       {{".mi.pf", R"({"action":{"cmd":"newTab","profile":"a"},"keepOpen":false})"}}},
      {"space", R"({"space":{"profile":"p","id":0,"name":"Chung","color":"#8a94a6"},"colors":["#8A94A6","#5291DE"],
          "count":2,"own":true,"ownName":"Chung"})",
       {"Mở space này", "2 tab", "Space chính của hồ sơ — đổi tên được, không xoá được."},
       {{".swatch:nth-child(2)", R"({"action":{"cmd":"spaceUpdate","color":"#5291DE","id":0,"profile":"p"},"keepOpen":true})"},
        {".mi", R"({"action":{"cmd":"spaceGo","id":0,"profile":"p"},"keepOpen":false})"}}},
      {"space", R"({"space":{"profile":"p","id":3,"name":"Học"},"count":0,"own":false,"ownName":"Chung"})",
       {"Xoá space", "tab về “Chung”"},
       {{".mi.danger", R"({"action":{"cmd":"spaceDelete","id":3,"profile":"p"},"keepOpen":false})"}}},
      {"space", R"({"space":null})", {"Space không còn tồn tại"}, {}},
      {"group", R"({"group":{"id":9,"name":"Đọc","color":"#5291DE","collapsed":true},"colors":["#5291DE","#4DA6A1"],"count":3})",
       {"Tab mới", "Mở rộng nhóm", "3 tab", "Bỏ nhóm", "Đóng nhóm"},
       {{".swatch:nth-child(2)", R"({"action":{"cmd":"updateGroup","color":"#4DA6A1","id":9},"keepOpen":true})"},
        {".mi:nth-child(4)", R"({"action":{"cmd":"updateGroup","collapsed":false,"id":9},"keepOpen":false})"},
        {".mi.danger", R"({"action":{"cmd":"closeGroup","id":9},"keepOpen":false})"}}},
      {"group", R"({"group":null})", {"Nhóm không còn tồn tại"}, {}},
      {"boost", R"({"host":"bao.vn","boost":{"font":"serif","css":"p{}"},"saved":true})",
       {"Tuỳ chỉnh trang", "bao.vn", "Phông chữ", "Của trang", "Không chân", "Có chân", "Đơn cách", "Màu sắc", "Tối", "Ấm", "Xám",
        "Ẩn phần tử trên trang…", "CSS riêng", "Ctrl + Enter để áp dụng", "Áp dụng", "Bỏ mọi tuỳ chỉnh của trang này"},
       {{".seg-b.on", R"({"action":{"boost":{"css":"p{}","font":"serif","look":"","on":true},"cmd":"setBoost","host":"bao.vn"},"keepOpen":true})"},
        {".sw-btn", R"({"action":{"boost":{"css":"p{}","font":"serif","look":"","on":false},"cmd":"setBoost","host":"bao.vn"},"keepOpen":true})"},
        {".bs-row:nth-of-type(3) .seg-b:nth-child(2)", R"({"action":{"boost":{"css":"p{}","font":"serif","look":"dark","on":true},"cmd":"setBoost","host":"bao.vn"},"keepOpen":true})"},
        {".bs-apply", R"({"action":{"boost":{"css":"p{}","font":"serif","look":"","on":true},"cmd":"setBoost","host":"bao.vn"},"keepOpen":true})"},
        {".mi.danger", R"({"action":{"cmd":"removeBoost","host":"bao.vn"},"keepOpen":true})"}}},
      {"site", R"({"tabId":4,"host":"ngan-hang.vn","url":"https://ngan-hang.vn/","security":{"level":"secure","subject":"ngan-hang.vn",
          "issuer":"CA Việt","validTo":1767603600,"protocol":"TLS 1.3","cipher":"AES_128_GCM","keyExchange":"X25519"},
          "shieldsUp":true,"blocked":1234,"cookies":2,"hidden":3,"boosted":true})",
       {"Kết nối an toàn", "ngan-hang.vn", "Dữ liệu giữa bạn và trang này được mã hoá bằng HTTPS", "Cấp cho", "Cấp bởi", "CA Việt",
        "Hết hạn", "05/01/2026", "Giao thức", "TLS 1.3 · AES_128_GCM", "Trao đổi khoá", "X25519", "Tuỳ chỉnh giao diện trang",
        "Đang dùng phông chữ, màu sắc hoặc CSS riêng", "Lá chắn Talvo", "1.234", "Quảng cáo & theo dõi đã chặn",
        "Hiện lại 3 phần tử đã ẩn", "Xoá cookie & dữ liệu trang", "Cài đặt quyền riêng tư"},
       {{".mi.tg", R"({"action":{"cmd":"openBoost"},"keepOpen":false})"},
        {".mi.tg:nth-child(6)", R"({"action":{"cmd":"toggleShield","host":"ngan-hang.vn"},"keepOpen":false})"},
        {".btn", R"({"action":{"cmd":"clearSiteData","id":4},"keepOpen":false})"},
        {".mi:last-child", R"({"action":{"cmd":"openUrl","newTab":true,"url":"talvo://settings#privacy"},"keepOpen":false})"}}},
      {"site", R"({"host":"x.vn","security":{"level":"dangerous","certError":"hết hạn"}})",
       {"Trang nguy hiểm", "Chứng chỉ có vấn đề: hết hạn."}, {}},
      {"site", R"({"internal":true,"url":"talvo://settings"})",
       {"Trang của Talvo", "Trang nội bộ an toàn, không kết nối mạng.", "Cài đặt quyền riêng tư"}, {}},
      {"site", R"({"host":"a.vn","security":{"level":"unknown","subject":"a.vn","validTo":0}})",
       {"Thông tin trang", "Chưa xác định được trạng thái bảo mật.", "Hết hạn", "—"}, {}},
      {"link", R"({"image":"/linkimg/3","site":"VnExpress","title":"Tin nóng","description":"Mô tả","display":"vnexpress.net/a"})",
       {"VnExpress", "Tin nóng", "Mô tả", "vnexpress.net/a"}, {}},
      {"preview", R"({"id":8,"title":"Hộp thư","host":"mail.vn","security":"warning","memoryMb":420,"blocked":12,"incognito":true,
          "media":{"title":"Podcast","playing":true}})",
       {"Hộp thư", "Podcast", "mail.vn", "Chưa an toàn", "Bộ nhớ", "420 MB", "Đã chặn quảng cáo & theo dõi", "12", "Tab ẩn danh"},
       {{".pv-pic", R"({"action":{"cmd":"activateTab","id":8},"keepOpen":false})"},
        {".pv-mb.main", R"({"action":{"action":"toggle","cmd":"media","id":8},"keepOpen":true})"}}},
      {"preview", R"({"id":8,"title":"Ngủ","sleeping":true,"thumb":"/thumb/8","audible":true})",
       {"Tab đang ngủ — bấm để đánh thức", "Ngủ", "—", "Đang ngủ", "0 MB", "Đang phát âm thanh"}, {}},
  };
  for (const auto& c : cases) check_kind(p, c);
}

TEST(PopupKinds, DataStaysTextAndPicturesStayHome) {
  Popup p;
  // The first characters close a quoted attribute and its tag; the image after them cannot load
  // and would run its handler. This catches data pasted into an attribute as well as data pasted
  // between tags.
  const std::string evil = R"("><img src=x onerror="window.__pwned=1">)";
  const Value title = evil;
  struct Case {
    std::string kind;
    // The text goes into names, addresses, colours and states alike, since each of them may end up
    // in a different place of the markup. Pictures point to outside hosts, and one colour tries to
    // add a second style rule.
    Value data;
  } cases[] = {
      {"menu", Value{{"items", Value::array({Value{{"label", title}, {"hint", title}, {"swatch", title}}, Value{{"header", title}}})}}},
      {"preview", Value{{"title", title}, {"host", title}, {"thumb", "https://tracker.example/t.png"}, {"favicon", title}}},
      {"link", Value{{"title", title}, {"image", "https://tracker.example/i.png"}, {"site", title}}},
      {"downloads", Value{{"items", Value::array({Value{{"file", title}, {"path", title}, {"error", title}, {"state", "x"}}})}}},
      {"site", Value{{"host", title}, {"security", {{"level", title}, {"subject", title}, {"issuer", title}}}}},
      {"extensions", Value{{"items", Value::array({Value{{"name", title}, {"icon", "https://tracker.example/e.png"}}})}}},
      {"update", Value{{"update", {{"phase", "ready"}, {"version", title}, {"notes", title}}}}},
      {"profiles", Value{{"profiles", Value::array({Value{{"name", title}, {"color", "red;background:url(x)"}}})}}},
      {"space", Value{{"space", {{"name", title}, {"color", title}}}, {"ownName", title}, {"colors", Value::array({title})}}},
      {"bookmarks", Value{{"title", title}, {"items", Value::array({Value{{"title", title}, {"url", title}}})}}},
      {"popups", Value{{"host", title}, {"urls", Value::array({title})}}},
      {"suggest", Value{{"items", Value::array({Value{{"title", title}, {"detail", title}, {"input", title}}})}}},
      {"media", Value{{"sources", Value::array({Value{{"title", title}, {"artwork", "https://a.example/x y.png"}}})}}},
  };
  for (const auto& c : cases) {
    p.render(c.kind, c.data);
    // An image fails some time after it is inserted, so its handler needs a moment to run before
    // the checks mean anything.
    p.page.settle(30);
    EXPECT_EQ(p.page.count("#root img[src='x'], #root [onerror]"), 0) << c.kind;
    // Covers full addresses and those that begin with two slashes, which would also lead to
    // another host.
    EXPECT_EQ(p.page.count("#root img[src^='http'], #root img[src^='//']"), 0) << c.kind;
    // A colour is written into a style attribute, where url() could fetch a picture; no such value
    // may get through.
    EXPECT_EQ(p.page.count("#root [style*='url']"), 0) << c.kind;
    // The comparison is made inside the page so that a plain boolean comes back instead of
    // undefined.
    EXPECT_EQ(p.page.value("window.__pwned === undefined"), true) << c.kind;
  }
  p.render("menu", Value{{"items", Value::array({Value{{"label", title}}})}});
  // The text must come out letter for letter, so removing the suspicious part would fail as much
  // as running it would.
  EXPECT_EQ(p.page.text("#root .mi-label"), evil);
  p.render("preview", Value{{"id", 1}, {"thumb", "/thumb/1"}});
  // The path is local and allowed, but no picture is stored under it here. The broken image goes
  // while its frame stays, and the frame is what the user clicks.
  EXPECT_EQ(p.page.count("#root img.pv-thumb"), 0) << "a picture that fails is removed";
  EXPECT_TRUE(p.page.exists("#root .pv-pic"));
}

// ---- The look.

struct LookCase {
  // Becomes part of the screenshot's name and has to be unique, because several cases draw the
  // same kind with different data.
  const char* name;
  const char* kind;
  const char* data;
  // Passed to the page as the root's place attribute, which tells it where the panel sits relative
  // to its anchor.
  const char* place;
};

// Walks each panel through the real sequence: draw, read the reported size, resize the view,
// confirm the placement. The pictures are not compared with anything here; what can fail is the
// size report, a height of 10 or less, or an error on the page.
TEST(PopupKindsQt, Look) {
  const LookCase cases[] = {
      {"menu", "menu", R"({"items":[
          {"label":"Khởi động lại để cập nhật Talvo 3.2.0","icon":"sync","accent":true,"act":{"cmd":"restart"}},{"sep":true},
          {"label":"Tab mới","icon":"plus","hint":"Ctrl+T","act":{"cmd":"newTab"}},
          {"label":"Cửa sổ mới","icon":"layoutH","hint":"Ctrl+N","act":{"cmd":"newWindow"}},
          {"label":"Tab ẩn danh mới","icon":"incognito","hint":"Ctrl+Shift+N","act":{"cmd":"newTab"}},{"sep":true},
          {"type":"zoom","zoom":1.1},
          {"label":"Chế độ đọc","icon":"reader","hint":"F9","disabled":true},
          {"label":"Trình quản lý tác vụ","icon":"activity","hint":"Shift+Esc","act":{"cmd":"x"}},{"sep":true},
          {"header":"Nhóm tab"},{"label":"Đọc sau","swatch":"#E3A008","checked":true,"act":{"cmd":"x"}},
          {"label":"Một cái tên nhóm rất dài không vừa một dòng của menu này","swatch":"#5291DE","act":{"cmd":"x"}},
          {"type":"segment","label":"Thanh tab","options":[{"label":"Ngang","icon":"layoutH","on":true},{"label":"Dọc","icon":"layoutV"},{"label":"Gộp","icon":"layoutU"}]},
          {"sep":true},{"label":"Đóng nhóm","icon":"close","danger":true,"act":{"cmd":"x"}}]})", "end"},
      {"downloads", "downloads", R"({"items":[
          {"id":1,"file":"Báo cáo tài chính quý 4 năm 2025 - bản cuối cùng.pdf","state":"progress","received":1536000,"total":4096000,"speed":51200},
          {"id":2,"file":"anh-gia-dinh.jpeg","state":"done","total":1572864},
          {"id":3,"file":"ubuntu.iso","state":"paused","received":1073741824,"total":4294967296},
          {"id":4,"file":"caidat.exe","state":"cancelled"},{"id":5,"file":"tailieu.zip","state":"failed","error":"Mạng bị ngắt"},
          {"id":6,"file":"video.mp4","state":"progress","received":1000}]})", "end"},
      {"downloads-empty", "downloads", "{}", "end"},
      {"site", "site", R"({"tabId":4,"host":"vietcombank.com.vn","url":"https://vietcombank.com.vn/","security":{"level":"secure",
          "subject":"vietcombank.com.vn","issuer":"DigiCert Global G2 TLS RSA SHA256 2020 CA1","validTo":1788000000,"protocol":"TLS 1.3",
          "cipher":"AES_128_GCM","keyExchange":"X25519"},"shieldsUp":true,"blocked":1234,"cookies":17,"hidden":2})", "below"},
      {"site-internal", "site", R"({"internal":true,"url":"talvo://settings"})", "below"},
      {"shield", "shield", R"({"web":true,"global":true,"site":true,"host":"vnexpress.net","ads":23,"cookies":4,"totalAds":128734,"totalCookies":5621})", "end"},
      {"limit", "limit", R"({"limit":{"host":"youtube.com","state":"warning","used":3300,"allowed":3600}})", "end"},
      {"limit-over", "limit", R"({"limit":{"host":"facebook.com","state":"over","used":3700,"allowed":3600}})", "end"},
      {"update", "update", R"({"update":{"phase":"ready","version":"3.2.0","current":"3.1.4","notes":"- Tab ngủ tiết kiệm bộ nhớ hơn\n- Trình phát nổi mới\n- Sửa lỗi chặn quảng cáo trên một số trang tin\n- Nhanh hơn khi mở nhiều tab\n- Chế độ đọc có phông chữ mới\n- Sửa lỗi nhỏ"}})", "end"},
      {"update-downloading", "update", R"({"update":{"phase":"downloading","version":"3.2.0","received":52428800,"total":104857600}})", "end"},
      {"restore", "restore", R"({"tabs":7})", "end"},
      {"hung", "hung", R"({"id":3,"title":"Google Trang tính — Bảng lương tháng 12 của cả công ty","state":"hung"})", "end"},
      {"popups", "popups", R"({"host":"phimhay.vn","urls":["https://ads.example.com/click?campaign=12345&source=phimhay","https://www.betting.example/"],"allowed":false})", "end"},
      {"mediadl", "mediadl", R"({"tab":3,"files":[{"name":"Sơn Tùng M-TP – Chúng Ta Của Tương Lai","kind":"audio","duration":245},
          {"name":"Hướng dẫn nấu phở bò","kind":"video","duration":3725,"variants":[{"label":"1080p"},{"label":"720p"},{"label":"360p"}]}]})", "end"},
      {"extInstall", "extInstall", R"({"ext":{"name":"Từ điển Anh – Việt"},"url":"https://chromewebstore.google.com/detail/x"})", "end"},
      {"extensions", "extensions", R"({"items":[{"name":"Trình quản lý mật khẩu","dir":"a","hasPopup":true,"hasOptions":true},{"name":"Chặn theo dõi","dir":"b"}]})", "end"},
      {"media", "media", R"({"sources":[{"id":5,"title":"Lofi chill – nhạc học bài","name":"YouTube","playing":true,"duration":3600,"position":1200,"at":1767603600000,"video":true},
          {"id":6,"title":"Podcast Tối thứ Sáu","artist":"Spotify","name":"open.spotify.com","playing":false,"duration":2400,"position":60}],"mini":false,"youtubeBackground":true})", "end"},
      {"media-empty", "media", R"({"sources":[]})", "end"},
      {"profiles", "profiles", R"({"mode":"switch","profiles":[{"id":"a","name":"Cá nhân","color":"#5291DE","count":12,"unread":3,"current":true},
          {"id":"b","name":"Công việc","color":"#D47A4F","count":0,"sound":true}],"incognito":false,"incognitoCount":1})", "end"},
      {"space", "space", R"({"space":{"profile":"a","id":2,"name":"Du lịch Đà Lạt","color":"#4DA6A1"},"colors":["#8A94A6","#5291DE","#4DA6A1","#5BAA6F","#E3A008","#D47A4F","#D8746D","#E8668F"],"count":6,"own":false,"ownName":"Chung"})", "right"},
      {"group", "group", R"({"group":{"id":9,"name":"Nghiên cứu","color":"#E8668F","collapsed":false},"colors":["#8A94A6","#5291DE","#4DA6A1","#5BAA6F","#E3A008","#D47A4F","#D8746D","#E8668F"],"count":4})", "below"},
      {"boost", "boost", R"({"host":"tuoitre.vn","boost":{"font":"serif","look":"warm","css":".quang-cao { display: none }"},"saved":true})", "below"},
      {"bookmarks", "bookmarks", R"({"title":"Tin tức","items":[{"title":"Báo chí","children":[{"title":"a","url":"https://a.vn"}]},
          {"title":"VnExpress – Báo tiếng Việt nhiều người xem nhất","url":"https://vnexpress.net/"},{"title":"","url":"https://tuoitre.vn/"}]})", "below"},
      {"suggest", "suggest", R"({"items":[{"kind":"search","input":"thời tiết hà nội","title":"thời tiết hà nội","detail":"Tìm với Google"},
          {"kind":"tab","tabId":3,"title":"Hộp thư – 12 thư mới","detail":"mail.google.com"},{"kind":"history","input":"https://vnexpress.net/","title":"VnExpress","detail":"vnexpress.net"},
          {"kind":"bookmark","input":"https://a.vn","title":"Ngân hàng","detail":"a.vn"}],"sel":1,"width":560})", "below"},
      {"preview", "preview", R"({"id":8,"title":"Hộp thư đến – Gmail","host":"mail.google.com","security":"secure","memoryMb":412,"blocked":9,"media":{"title":"Nhạc nền","playing":true}})", "below"},
      {"preview-sleeping", "preview", R"({"id":8,"title":"Một trang đang ngủ với tiêu đề rất dài để xem dòng thứ hai bị cắt thế nào","host":"tinhte.vn","sleeping":true,"security":"insecure"})", "below"},
      {"link", "link", R"({"site":"VnExpress","title":"Giá vàng hôm nay tăng mạnh sau phiên điều chỉnh","description":"Giá vàng miếng trong nước tăng thêm 500.000 đồng mỗi lượng.","display":"vnexpress.net/gia-vang"})", "below"},
  };
  for (const auto& c : cases) {
    for (bool dark : {false, true}) {
      // A new page for each case and scheme keeps classes and selection of one picture out of the
      // next. The view starts larger than the panels need, so that they are measured with room
      // around them.
      Popup p(600, 900);
      // The reply has to wait until the view has its final size; an automatic one would start the
      // entrance too early.
      p.auto_place = false;
      p.place = c.place;
      // Set before the first render, so the panel is drawn in its scheme from the start.
      p.page.eval(std::string("document.documentElement.dataset.scheme='") + (dark ? "dark" : "light") + "'; true");
      p.render(c.kind, c.data);
      auto sizes = p.page.take_commands("popupSize");
      ASSERT_EQ(sizes.size(), 1u) << c.name;
      const int w = sizes[0]["width"].get<int>();
      const int h = sizes[0]["height"].get<int>();
      EXPECT_GT(h, 10) << c.name;
      // Shrinks the view to the size the page asked for, which makes a report that is too small
      // visible as a cut-off panel in the picture.
      p.page.resize(w, h);
      p.placed(p.seq);
      // Longer than the entrance, which is over by 561 ms, so the picture shows the panel at rest.
      p.page.advance(600);
      p.page.screenshot(std::string("popup-") + c.name + (dark ? "-dark" : "-light"));
      EXPECT_TRUE(p.page.take_errors().empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace talvo_browser::testing::ui
