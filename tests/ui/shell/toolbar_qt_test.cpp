// The shell's toolbar, address bar, keys and tab overview in the real engine, on states the
// program's builder makes (patched where a test needs a value the builder takes from elsewhere).
// "Look" tests write screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWebEngineView>

#include <functional>

#include "core/json/json.h"
#include "win/state/state.h"
#include "page_harness.h"
#include "shell_state.h"

namespace talvo_browser::testing::ui {
namespace {

namespace json = core::json;
using json::Value;

// Commands are compared as JSON text, so both the number and the order of the commands count, and
// so does the order of keys inside each one. The expected literals write their keys
// alphabetically, as in {"action":"toggle","cmd":"sidePanel"}; a literal with its keys in another
// order would not match.
std::vector<std::string> dumps(const std::vector<Value>& commands) {
  std::vector<std::string> out;
  for (const auto& c : commands) out.push_back(c.dump());
  return out;
}

// Typing into the focused address field as the engine reports it: the selection is replaced by
// the text and an input event of that kind follows.
constexpr std::string_view kTypeScript = R"JS(window.__type = function (text, kind) {
  var i = document.getElementById('o-input');
  var a = i.selectionStart, b = i.selectionEnd;
  i.value = i.value.slice(0, a) + text + i.value.slice(b);
  i.setSelectionRange(a + text.length, a + text.length);
  i.dispatchEvent(new InputEvent('input', { inputType: kind || 'insertText', data: text, bubbles: true }));
  return true;
};)JS";

// A shell page showing one open tab, ready for a test to act on. The page and the state are
// separate: a change to s reaches the page only when a test builds a state from it and delivers
// it.
struct Bar {
  PageHarness page;
  ShellState s;
  // The id of the tab the constructor opens. It is the state's first tab, so a test that patches
  // tabs[0] changes this one, and commands that name a tab carry this id.
  std::uint64_t tab = 0;
  explicit Bar(PageOptions o = {}) : page(o) {
    // The tab has to be open before build(), or the first state would not hold it. The typing
    // script goes in after that, and taking the commands last drops whatever the page sent while
    // starting, so that a test's first exact comparison sees only what the test caused.
    tab = s.open("https://www.example.com/a", "Ví dụ");
    page.deliver(s.build());
    page.eval(kTypeScript);
    page.take_commands();
  }
  // Both arguments go through Value::dump(), which writes them as quoted and escaped JSON strings.
  // Those are valid JavaScript literals, so quotes, backslashes and Vietnamese letters arrive
  // unchanged. The kind becomes the event's inputType, which is how the page tells typing from a
  // paste or a drop.
  void type(const std::string& text, const std::string& kind = "insertText") {
    page.eval("__type(" + Value(text).dump() + "," + Value(kind).dump() + ")");
  }
  // The live value of the field, including an inline completion that the user has not typed. Read
  // it together with selected() to tell the two apart.
  std::string field() { return page.value("document.getElementById('o-input').value").get<std::string>(); }
  // With an inline completion the selected part is the completed rest. Just after focusing it is
  // the whole address, which is why the next type() replaces it.
  std::string selected() {
    return page.value("(function(i){return i.value.slice(i.selectionStart, i.selectionEnd)})(document.getElementById('o-input'))")
        .get<std::string>();
  }
  bool focused() { return page.value("document.activeElement.id === 'o-input'").get<bool>(); }
  // Plays the program's answer to an omniboxInput command. The query must repeat the text now
  // typed in the field, because the page drops an answer to any other text.
  void suggestions(const std::string& query, const Value& items, const std::string& inline_text = "") {
    page.deliver(Value{{"type", "suggestions"}, {"query", query}, {"items", items}, {"inline", inline_text}});
  }
  // What the popup layer would answer: the open popup is known until "popupClosed".
  void closed(const std::string& kind) { page.deliver(Value{{"type", "popupClosed"}, {"kind", kind}}); }
};

// Makes suggestions of the plain address kind, each with its input as its title too. The order
// given is the order of the list, so an expected "sel" is an index into these arguments.
Value items(std::initializer_list<std::string> inputs) {
  Value list = Value::array();
  for (const auto& i : inputs) list.push_back({{"kind", "url"}, {"input", i}, {"title", i}});
  return list;
}

// ---- Keys.

TEST(ShellToolbar, KeyChordsPostTheirShortcut) {
  Bar b;
  // One key press and the single command it must post. Letters pressed with Shift are written in
  // upper case, as a browser reports them in "key". The last rows are chords the shell has to
  // leave alone, among them a bare arrow and Alt+F4.
  struct Case {
    const char* key;
    const char* mods;
    const char* sent;  // the command, or empty for none
  } cases[] = {
      {"t", "ctrl", R"({"cmd":"shortcut","name":"newTab"})"},
      {"T", "ctrl shift", R"({"cmd":"shortcut","name":"reopenClosedTab"})"},
      {"n", "ctrl alt", R"({"cmd":"shortcut","name":"smallWindow"})"},
      {"n", "ctrl", R"({"cmd":"shortcut","name":"newWindow"})"},
      {"N", "ctrl shift", R"({"cmd":"shortcut","name":"newIncognitoTab"})"},
      {"3", "ctrl", R"({"cmd":"shortcut","name":"tab3"})"},
      {"9", "ctrl", R"({"cmd":"shortcut","name":"lastTab"})"},
      {"4", "alt", R"({"cmd":"shortcut","name":"space4"})"},
      {"w", "ctrl", R"({"cmd":"shortcut","name":"closeTab"})"},
      {"F4", "ctrl", R"({"cmd":"shortcut","name":"closeTab"})"},
      {"Escape", "shift", R"({"cmd":"shortcut","name":"taskManager"})"},
      {"Tab", "ctrl", R"({"cmd":"shortcut","name":"nextTab"})"},
      {"Tab", "ctrl shift", R"({"cmd":"shortcut","name":"prevTab"})"},
      {"PageUp", "ctrl", R"({"cmd":"shortcut","name":"prevTab"})"},
      {"F5", "", R"({"cmd":"shortcut","name":"reload"})"},
      {"F5", "ctrl", R"({"cmd":"shortcut","name":"hardReload"})"},
      {"R", "ctrl shift", R"({"cmd":"shortcut","name":"hardReload"})"},
      {"ArrowLeft", "alt", R"({"cmd":"shortcut","name":"back"})"},
      {"ArrowRight", "alt", R"({"cmd":"shortcut","name":"forward"})"},
      {"d", "ctrl", R"({"cmd":"shortcut","name":"bookmark"})"},
      {",", "ctrl", R"({"cmd":"shortcut","name":"settings"})"},
      {",", "ctrl shift", R"({"cmd":"shortcut","name":"toggleLayout"})"},
      {"F12", "", R"({"cmd":"shortcut","name":"devtools"})"},
      {"I", "ctrl shift", R"({"cmd":"shortcut","name":"devtools"})"},
      {"F11", "", R"({"cmd":"shortcut","name":"fullscreen"})"},
      {"F3", "", R"({"cmd":"shortcut","name":"find"})"},
      {"Escape", "", R"({"cmd":"shortcut","name":"escape"})"},
      {"q", "ctrl", ""},
      {"p", "ctrl shift", ""},
      {"ArrowLeft", "", ""},
      {"F4", "alt", ""},
  };
  for (const auto& c : cases) {
    // Takes the focus off whatever held it, so each chord arrives at the page and not at a text
    // field, where keys such as Escape have another meaning. The trailing "true" gives the script
    // a plain result.
    b.page.eval("document.activeElement && document.activeElement.blur(); true");
    b.page.key(c.key, c.mods);
    const auto sent = dumps(b.page.take_commands());
    // Looks at the first character only: a row with an empty string expects that nothing at all is
    // sent.
    if (*c.sent) {
      EXPECT_EQ(sent, std::vector<std::string>{c.sent}) << c.mods << "+" << c.key;
    } else {
      EXPECT_TRUE(sent.empty()) << c.mods << "+" << c.key << ": " << (sent.empty() ? "" : sent[0]);
    }
  }
  // A chord the shell takes never reaches the page; one it leaves does.
  EXPECT_EQ(b.page.eval(R"((function () {
      var e = new KeyboardEvent('keydown', { key: 't', code: 'KeyT', ctrlKey: true, bubbles: true, cancelable: true });
      var f = new KeyboardEvent('keydown', { key: 'q', code: 'KeyQ', ctrlKey: true, bubbles: true, cancelable: true });
      document.body.dispatchEvent(e);
      document.body.dispatchEvent(f);
      return [e.defaultPrevented, f.defaultPrevented];
    })())"),
            "[true,false]");
  // The Ctrl+T event above was handled and so posted its shortcut. It is dropped here, so that the
  // next comparison sees only what the two layout events send.
  b.page.take_commands();

  // The physical key decides: a layout that puts another letter there keeps the chord.
  b.page.eval(R"(document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', code: 'KeyY', ctrlKey: true,
                 bubbles: true })), document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'ф', code: 'KeyA',
                 ctrlKey: true, shiftKey: true, bubbles: true })))");
  // One command from two events. The key at the Y position sends nothing although it types "z",
  // and the key at the A position opens the overview although it types a Cyrillic letter. Deciding
  // by the typed letter would turn both results round.
  EXPECT_EQ(dumps(b.page.take_commands()), std::vector<std::string>{R"({"cmd":"overview","open":true})"});

  // Ctrl+L and F6 take the address field, without sending anything.
  b.page.deliver(Value{{"type", "overview"}, {"open", false}});
  b.page.key("l", "ctrl");
  EXPECT_TRUE(b.focused());
  // The field must lose the focus again here, or the check after F6 would pass on the focus that
  // Ctrl+L left behind.
  b.page.eval("document.activeElement.blur(); true");
  b.page.key("F6");
  EXPECT_TRUE(b.focused());
  // Focusing selects the whole address, in its full form with the scheme, so that the first typed
  // letter replaces it.
  EXPECT_EQ(b.selected(), "https://www.example.com/a");
  EXPECT_TRUE(b.page.take_commands().empty());
}

TEST(ShellToolbar, MenuPopupsTakeArrowsEnterAndEscape) {
  Bar b;
  b.page.click("#b-menu");
  // An ASSERT, because the rest of the test means nothing unless the menu is open. It also takes
  // the opening command, so that the list compared below begins with the arrow key.
  ASSERT_EQ(b.page.take_commands("popup").size(), 1u);
  b.page.key("ArrowDown");
  b.page.key("Enter");
  b.page.key("Escape");
  // Escape only asks for the menu to be closed. The page goes on treating it as open until a
  // popupClosed for "menu" arrives, which is why the next Enter is still sent as a popupKey.
  EXPECT_EQ(dumps(b.page.take_commands()),
            (std::vector<std::string>{R"({"cmd":"popupKey","key":"ArrowDown"})", R"({"cmd":"popupKey","key":"Enter"})",
                                      R"({"cmd":"popupClose"})"}));
  // A popupClosed for another kind changes nothing: Enter still goes to the menu.
  b.closed("suggest");
  b.page.key("Enter");
  EXPECT_EQ(dumps(b.page.take_commands()), std::vector<std::string>{R"({"cmd":"popupKey","key":"Enter"})"});
  // In the address field, Enter navigates instead.
  b.page.key("l", "ctrl");
  b.type("vnexpress.net");
  // Drops the query that the typing sent, leaving only what Enter does.
  b.page.take_commands();
  b.page.key("Enter");
  EXPECT_EQ(dumps(b.page.take_commands()), std::vector<std::string>{R"({"cmd":"navigate","input":"vnexpress.net"})"});
  // Once the menu is closed, Escape is the program's again.
  b.closed("menu");
  // An Escape pressed in the address field sends nothing, so the shortcut expected here also
  // depends on the navigation above having given up the field's focus.
  b.page.key("Escape");
  EXPECT_EQ(dumps(b.page.take_commands()), std::vector<std::string>{R"({"cmd":"shortcut","name":"escape"})"});
}

// ---- The address bar.

TEST(ShellToolbar, TypingCompletesInlineOnlyForInsertions) {
  Bar b;
  b.page.deliver(Value{{"type", "focusOmnibox"}});
  ASSERT_TRUE(b.focused());
  EXPECT_EQ(b.selected(), "https://www.example.com/a");
  // The whole address is selected at this point, so the three letters replace it and the query is
  // "vne" alone.
  b.type("vne");
  EXPECT_EQ(dumps(b.page.take_commands()), std::vector<std::string>{R"({"cmd":"omniboxInput","text":"vne"})"});
  b.suggestions("vne", items({"vnexpress.net", "vneconomy.vn"}), "vnexpress.net");
  EXPECT_EQ(b.field(), "vnexpress.net");
  // The completion is written into the field with its untyped rest selected: "vnexpress.net" after
  // the three typed letters leaves "xpress.net". The next letter then overwrites the rest without
  // the user having to delete it.
  EXPECT_EQ(b.selected(), "xpress.net");
  auto popup = b.page.take_commands("popup");
  ASSERT_EQ(popup.size(), 1u);
  EXPECT_EQ(popup[0]["kind"], "suggest");
  // With an inline completion the first row is the chosen one, so the list and the field show the
  // same address.
  EXPECT_EQ(popup[0]["data"]["sel"], 0);
  EXPECT_EQ(popup[0]["data"]["items"].size(), 2u);
  EXPECT_GT(popup[0]["data"]["width"].get<double>(), 200);

  // A reply to an older query changes nothing.
  b.suggestions("vn", items({"vn.example"}), "vn.example");
  // The answer was for "vn" while the typed text is "vne". Taking it would put back a completion
  // for text the user has already gone past, and would send a new list to the popup.
  EXPECT_EQ(b.field(), "vnexpress.net");
  EXPECT_TRUE(b.page.take_commands().empty());

  // Typing on over the completion keeps it while it still extends the text.
  b.type("x");
  // The script replaces the selected "xpress.net" by "x", which leaves "vnex". The page completes
  // it again from the suggestion it already holds, before any new answer, so four letters count as
  // typed and "press.net" is selected.
  EXPECT_EQ(b.field(), "vnexpress.net");
  EXPECT_EQ(b.selected(), "press.net");
  b.page.take_commands();
  // The offered address matches the typed text only when case is ignored. The four typed letters
  // stay and the suggestion is cut after its fourth, giving "vnex" followed by "PRESS.NET/tin".
  b.suggestions("vnex", items({"vnexpress.net"}), "VNEXPRESS.NET/tin");
  EXPECT_EQ(b.field(), "vnexPRESS.NET/tin") << "the typed letters stay as typed";
  // The list is already open, so the new items go out as one popupUpdate and not as a second popup
  // command.
  EXPECT_EQ(dumps(b.page.take_commands("popupUpdate")).size(), 1u);

  // Escape: first the completion, then the list, then the typing.
  b.page.key("Escape");
  // The first Escape removes only the selected rest. The focus, the typed letters and the list
  // stay.
  EXPECT_EQ(b.field(), "vnex");
  EXPECT_TRUE(b.focused());
  b.page.key("Escape");
  EXPECT_EQ(dumps(b.page.take_commands()), std::vector<std::string>{R"({"cmd":"popupClose"})"});
  // The page has asked for the list to close but counts it as open until this answer. Only after
  // it can the third Escape go on to drop the typing and leave the field.
  b.closed("suggest");
  b.page.key("Escape");
  EXPECT_FALSE(b.focused());
  // Leaving the field by Escape puts the page's own address back in place of the typed text.
  EXPECT_EQ(b.field(), "https://www.example.com/a");
  EXPECT_TRUE(b.page.take_commands().empty()) << "Escape in the field is not the program's";

  // A paste or a drop never completes inline.
  for (const char* kind : {"insertFromPaste", "insertFromDrop"}) {
    b.page.key("l", "ctrl");
    // The text and the answer are the same as in the first completion above; only the inputType
    // differs. That makes the kind of insertion the one reason for the field to stay at "vne".
    b.type("vne", kind);
    b.suggestions("vne", items({"vnexpress.net"}), "vnexpress.net");
    EXPECT_EQ(b.field(), "vne") << kind;
    // These Escapes close the list and leave the field, with the popupClosed between them as the
    // popup's answer. The next round, and the case after the loop, then start from the page's
    // address with nothing typed.
    b.page.key("Escape");
    b.page.key("Escape");
    b.closed("suggest");
    b.page.key("Escape");
  }
  // Neither does an insertion away from the end of the text.
  b.page.key("l", "ctrl");
  b.type("vne");
  // With the caret after the first letter of "vne", the inserted "x" gives "vxne" with the caret
  // at 2. Completing here would add text after letters the caret does not stand behind. The
  // answer's query is the new text, so it is not ignored merely for being old.
  b.page.eval("document.getElementById('o-input').setSelectionRange(1, 1); __type('x')");
  b.suggestions("vxne", items({"vxne.vn"}), "vxne.vn");
  EXPECT_EQ(b.field(), "vxne");
}

TEST(ShellToolbar, CompositionIsRememberedAndNeverCompleted) {
  Bar b;
  b.page.key("l", "ctrl");
  // The events are made by hand in the order of a composition: the start, then the changed value,
  // then an input event marked as composing. The value is assigned directly, since __type sends an
  // input event without that mark.
  b.page.eval(R"((function () {
      var i = document.getElementById('o-input');
      i.dispatchEvent(new CompositionEvent('compositionstart', { data: '' }));
      i.value = 'tie';
      i.dispatchEvent(new InputEvent('input', { inputType: 'insertCompositionText', data: 'tie', isComposing: true }));
      return true;
    })())");
  EXPECT_TRUE(b.page.take_commands().empty()) << "nothing is asked during a composition";
  // An answer whose query matches the text in the field still must not complete it. Writing to the
  // value in the middle of a composition would disturb the text the input method is still editing.
  b.suggestions("tie", items({"tiếng việt"}), "tiep.vn");
  EXPECT_EQ(b.field(), "tie");
  // The value is set before compositionend, because the handler reads the field at that moment.
  // The query it sends has to be the finished "tiế", not the earlier "tie".
  b.page.eval(R"((function () {
      var i = document.getElementById('o-input');
      i.value = 'tiế';
      i.dispatchEvent(new CompositionEvent('compositionend', { data: 'tiế' }));
      return true;
    })())");
  EXPECT_EQ(dumps(b.page.take_commands("omniboxInput")), std::vector<std::string>{R"({"cmd":"omniboxInput","text":"tiế"})"});
  b.suggestions("tiế", items({"tiếng.vn"}), "tiếng.vn");
  EXPECT_EQ(b.field(), "tiếng.vn") << "the end of a composition counts as an insertion";
}

TEST(ShellToolbar, EnterArrowsAndTabSuggestions) {
  Bar b;
  b.page.key("l", "ctrl");
  b.type("ab");
  Value list = items({"ab.vn", "abc.vn"});
  // A suggestion that stands for an open tab carries a tab id and no input. The id 7 need not
  // belong to a tab of this state: the test only checks that it is sent back unchanged. It is the
  // third item, at index 2.
  list.push_back({{"kind", "tab"}, {"tabId", 7}, {"title", "Tab mở"}});
  b.suggestions("ab", list);
  b.page.take_commands();
  // The list has indexes 0 to 2. Up goes round to the last, 2; the first Down goes round to 0 and
  // the second moves to 1. Each step is sent to the popup as its own update, which is what gives
  // the three values below.
  b.page.key("ArrowUp");
  b.page.key("ArrowDown");
  b.page.key("ArrowDown");
  std::vector<int> sels;
  for (const auto& c : b.page.take_commands("popupUpdate")) sels.push_back(c["data"]["sel"].get<int>());
  EXPECT_EQ(sels, (std::vector<int>{2, 0, 1})) << "round the list";
  // Index 1, "abc.vn", is chosen by now. Alt+Enter opens that address in a new tab instead of
  // navigating the current one, then closes the list and gives up the field.
  b.page.key("Enter", "alt");
  EXPECT_EQ(dumps(b.page.take_commands()),
            (std::vector<std::string>{R"({"cmd":"newTab","url":"abc.vn"})", R"({"cmd":"popupClose"})"}));
  EXPECT_FALSE(b.focused());
  // Without this answer the page would still count the old list as open when the next round types,
  // and would update it instead of opening a new one.
  b.closed("suggest");

  b.page.key("l", "ctrl");
  b.type("ta");
  b.suggestions("ta", list);
  // Up from the start of the list reaches its last item, the open tab. Enter on that switches to
  // the tab with activateTab; there is no address to navigate to.
  b.page.key("ArrowUp");
  b.page.take_commands();
  b.page.key("Enter");
  EXPECT_EQ(dumps(b.page.take_commands()),
            (std::vector<std::string>{R"({"cmd":"activateTab","id":7,"replaceBlank":true})", R"({"cmd":"popupClose"})"}));
  b.closed("suggest");

  // Blank text sends nothing.
  b.page.key("l", "ctrl");
  b.type("   ");
  b.page.key("Enter");
  // Enter on three spaces must not navigate, since nothing is left of the text once the blanks are
  // gone. Only the navigate commands are looked at; other commands the typing may cause are not
  // part of the check.
  EXPECT_TRUE(b.page.take_commands("navigate").empty());

  // A state for another tab while the field is focused and untyped shows that tab's address.
  b.page.eval("document.getElementById('o-input').value = ''; true");
  // Escape ends the edit left over from the blank text, so the focus that follows counts as
  // untyped. A field with typed text is a different case from the one tested here.
  b.page.key("Escape");
  b.page.key("l", "ctrl");
  const auto other = b.s.open("https://other.example/", "Khác");
  b.s.tabs.activate(other);
  b.page.deliver(b.s.build());
  EXPECT_EQ(b.field(), "https://other.example/");
  // The program says that the web content has taken the focus, and the shell gives up its own in
  // answer.
  b.page.deliver(Value{{"type", "contentFocused"}});
  EXPECT_FALSE(b.focused());
}

TEST(ShellToolbar, TheShownAddressAndTheSiteButton) {
  Bar b;
  struct Case {
    // Receives the "page" object of a freshly built state by reference, so a case can change
    // single members or replace the whole object with null, as the last one does.
    std::function<void(Value&)> patch;
    const char* display;  // #o-display's markup
    const char* level;    // #o-site's data-level
    const char* label;
  } cases[] = {
      {[](Value& p) { p["security"]["level"] = "secure"; }, "<span class=\"d-q\"></span><b>example.com</b>", "secure", ""},
      {[](Value& p) {
         // The address is split at its registrable domain. "co.uk" is a public suffix, so
         // "shop.co.uk" with its port is the bold part and the five labels before it are quiet.
         // The path and the scheme are left out in this short form.
         p["url"] = "http://a.b.c.d.e.shop.co.uk:8080/x";
         p["raw"] = p["url"];
         p["security"]["level"] = "insecure";
       },
       "<span class=\"d-q\">a.b.c.d.e.</span><b>shop.co.uk:8080</b>", "insecure", "Không an toàn"},
      {[](Value& p) {
         // Only the host is shown in the short form, so whatever the path contains cannot change
         // how the site's name reads.
         p["url"] = "https://evil.example/%E2%80%AEgpj.exe";
         p["security"]["level"] = "dangerous";
       },
       "<span class=\"d-q\"></span><b>evil.example</b>", "dangerous", "Nguy hiểm"},
      {[](Value& p) {
         // An internal page has two addresses: the one shown to the user and the raw one the
         // engine loads. The field's display uses the first, and the internal flag decides the
         // level on the site button without the case touching the security level.
         p["url"] = "talvo://history";
         p["raw"] = "https://talvo.localhost/history";
         p["internal"] = true;
       },
       "<b>talvo://history</b>", "internal", ""},
      {[](Value& p) {
         // A file address has no host to stress, so all of it is shown, path included.
         p["url"] = "file:///home/a/b.pdf";
         p["raw"] = p["url"];
         p["security"]["level"] = "local";
       },
       "<b>file:///home/a/b.pdf</b>", "local", ""},
      {[](Value& p) { p = nullptr; }, "", "none", ""},
  };
  // Each round builds a new state, so no patch carries over into the next case. The row with the
  // null page has to stay last, because the checks after the loop rely on the page it leaves
  // behind.
  for (const auto& c : cases) {
    Value st = b.s.build();
    c.patch(st["page"]);
    b.page.deliver(st);
    EXPECT_EQ(b.page.value("document.getElementById('o-display').innerHTML"), c.display) << c.display;
    EXPECT_EQ(b.page.attribute("#o-site", "data-level"), c.level) << c.display;
    EXPECT_EQ(b.page.text("#o-site"), c.label) << c.display;
  }
  // With page null: an empty field, no star and no chips, the shield counts nothing.
  EXPECT_EQ(b.field(), "");
  // One selector covers three things that must be gone together: visible chips, the star and the
  // shield's badge. A count of zero fails if any one of them stays.
  EXPECT_EQ(b.page.count("#omnibox .o-chip:not([hidden]), #o-star:not([hidden]), #b-shield .badge"), 0);

  // The full form keeps the path and a quiet "http://".
  b.s.settings.url_display = core::settings::UrlDisplay::Full;
  // The state must be built again after the setting changes, since build() is what carries the
  // setting to the page.
  Value st = b.s.build();
  st["page"]["url"] = "http://example.com/tin/m%E1%BB%9Bi?q=1";
  b.page.deliver(st);
  EXPECT_EQ(b.page.value("document.getElementById('o-display').innerHTML"),
            "<span class=\"d-q\">http://</span><span class=\"d-q\"></span><b>example.com</b>"
            "<span class=\"d-rest\">/tin/mới?q=1</span>");
  // Two hard cases in one path: markup that must stay text, and a "%" with no digits after it.
  // JavaScript's decodeURIComponent throws on such a percent sign, so the display has to cope with
  // it and keep the path as it came.
  st["page"]["url"] = "https://example.com/<img src=x onerror=window.__owned=1>%";
  b.page.deliver(st);
  EXPECT_EQ(b.page.count("#o-display img"), 0);
  EXPECT_EQ(b.page.text("#o-display .d-rest"), "/<img src=x onerror=window.__owned=1>%");
}

// ---- Chips and buttons.

TEST(ShellToolbar, ChipsAcrossStates) {
  Bar b;
  // One patch and what one chip must show. Some values sit on an edge: a zoom of 0.995 counts as
  // 100% and hides its chip; 3601 seconds left round up to 61 minutes, shown as 1 hour 1 minute,
  // and 59 seconds to 1 minute; 120 unread show as "99+" on the button while the title keeps the
  // real number.
  struct Case {
    const char* name;
    std::function<void(ShellState&, Value&)> set;
    const char* sel;
    const char* text;  // nullptr: hidden
    // Null means the title is not checked. In rows whose chip is hidden it is not looked at
    // either, whatever is written there.
    const char* title;
  } cases[] = {
      {"zoom 0.995", [](ShellState&, Value& v) { v["page"]["zoom"] = 0.995; }, "#o-zoom", nullptr, ""},
      {"zoom 1.25", [](ShellState&, Value& v) { v["page"]["zoom"] = 1.25; }, "#o-zoom", "125%", "Đặt lại thu phóng"},
      {"private", [](ShellState&, Value& v) { v["page"]["incognito"] = true; }, "#o-incog", "Ẩn danh", nullptr},
      {"popups", [](ShellState&, Value& v) { v["tabs"][0]["popups"] = {"a", "b", "c"}; }, "#o-popups", "3",
       "Đã chặn 3 cửa sổ bật lên"},
      {"one popup", [](ShellState&, Value& v) { v["tabs"][0]["popups"] = {"a"}; }, "#o-popups", "", nullptr},
      {"https failed", [](ShellState&, Value& v) { v["tabs"][0]["httpsFailed"] = "example.com"; }, "#o-http",
       "Mở bằng HTTP (không an toàn)", nullptr},
      {"hung", [](ShellState&, Value& v) { v["tabs"][0]["unresponsive"] = true; }, "#o-hung", "Trang không phản hồi",
       "Trang này đang quá bận hoặc đã treo — bấm để dừng"},
      {"stopped", [](ShellState&, Value& v) { v["tabs"][0]["crashed"] = true; }, "#o-hung", "Trang đã dừng",
       "Trang này đã dừng — bấm để tải lại"},
      {"crashed while loading",
       [](ShellState&, Value& v) {
         // While a crashed tab is loading again the chip that reports the stop must go, as the
         // reload it offers is already running.
         v["tabs"][0]["crashed"] = true;
         v["tabs"][0]["loading"] = true;
       },
       "#o-hung", nullptr, ""},
      {"store installed", [](ShellState&, Value& v) { v["page"]["storeExt"] = {{"id", "x"}, {"installed", true}}; },
       "#o-ext", "Đã có trong Talvo", "Tiện ích này đã được cài"},
      {"store busy", [](ShellState&, Value& v) { v["page"]["storeExt"] = {{"id", "x"}, {"busy", true}}; }, "#o-ext",
       "Đang cài…", nullptr},
      {"store", [](ShellState&, Value& v) { v["page"]["storeExt"] = {{"id", "x"}}; }, "#o-ext", "Thêm vào Talvo",
       "Cài tiện ích này vào Talvo"},
      {"media files",
       [](ShellState&, Value& v) { v["tabs"][0]["mediaFiles"] = {{{"kind", "video"}}, {{"kind", "audio"}}}; },
       "#o-mediadl", "Tải về (2)", "Lưu tệp video / âm thanh trang đang phát"},
      {"one audio file", [](ShellState&, Value& v) { v["tabs"][0]["mediaFiles"] = {{{"kind", "audio"}}}; },
       "#o-mediadl", "Tải nhạc", nullptr},
      {"one video file", [](ShellState&, Value& v) { v["tabs"][0]["mediaFiles"] = {{{"kind", "video"}}}; },
       "#o-mediadl", "Tải video", nullptr},
      {"media download off",
       [](ShellState&, Value& v) {
         // The setting wins over the files: the tab has one to offer, and the chip still stays
         // hidden.
         v["settings"]["mediaDownload"] = false;
         v["tabs"][0]["mediaFiles"] = {{{"kind", "video"}}};
       },
       "#o-mediadl", nullptr, ""},
      {"reader open", [](ShellState&, Value& v) { v["tabs"][0]["readerOpen"] = true; }, "#o-reader", "",
       "Thoát chế độ đọc (F9)"},
      {"reader on offer", [](ShellState&, Value& v) { v["tabs"][0]["reader"] = true; }, "#o-reader", "",
       "Chế độ đọc (F9)"},
      {"loading", [](ShellState&, Value& v) { v["tabs"][0]["loading"] = true; }, "#o-reload", "", "Dừng tải trang"},
      {"loaded", [](ShellState&, Value&) {}, "#o-reload", "", "Tải lại (F5)"},
      {"limit over",
       [](ShellState&, Value& v) { v["limit"] = {{"host", "fb.com"}, {"state", "over"}, {"left", 0}}; }, "#b-limit",
       "Hết giờ", "Hết thời gian hôm nay cho fb.com"},
      {"limit warning",
       [](ShellState&, Value& v) { v["limit"] = {{"host", "fb.com"}, {"state", "warning"}, {"left", 3601}}; },
       "#b-limit", "còn 1 giờ 1 phút", "Còn 1 giờ 1 phút hôm nay cho fb.com"},
      {"limit counting", [](ShellState&, Value& v) { v["limit"] = {{"host", "fb.com"}, {"state", "ok"}, {"left", 59}}; },
       "#b-limit", "", "Còn 1 phút hôm nay cho fb.com"},
      {"limit skipped", [](ShellState&, Value& v) { v["limit"] = {{"host", "fb.com"}, {"state", "skipped"}}; },
       "#b-limit", nullptr, ""},
      {"side unread", [](ShellState&, Value& v) { v["side"] = {{"unread", 120}}; }, "#b-side", "99+",
       "Thanh bên ứng dụng — 120 chưa đọc (Ctrl+Shift+E)"},
      {"side button off", [](ShellState&, Value& v) { v["side"] = {{"button", false}}; }, "#b-side", nullptr, ""},
      {"safe mode", [](ShellState&, Value& v) { v["safeMode"] = true; }, "#b-side", nullptr, ""},
      {"extensions", [](ShellState&, Value& v) { v["extensions"] = {{{"id", "a"}, {"name", "<b>x</b>"}}}; }, "#b-ext",
       "", "Tiện ích"},
      {"media elsewhere",
       [](ShellState& s, Value& v) {
         // The playing source carries an id of its own, not taken from the tab this test opened,
         // so the button reports sound that comes from somewhere else.
         v["media"] = {{"sources", {{{"id", 999}, {"title", "Bài hát"}, {"playing", true}}}}};
         (void)s;
       },
       "#b-media", "", "Đang phát: Bài hát"},
      {"profile avatar",
       [](ShellState&, Value& v) {
         // With both ways of showing profiles off, the avatar button appears. Its letter is the
         // first of the name in upper case, "T" from "trang", while the title keeps the name as
         // written.
         v["settings"]["profileSpaces"] = false;
         v["settings"]["groupByProfile"] = false;
         v["profiles"][0]["name"] = "trang";
       },
       "#b-profile", "T", "Hồ sơ: trang"},
  };
  for (const auto& c : cases) {
    // Building again for every row undoes the previous patch. The rows change only the built value
    // and not the ShellState, so they can be reordered or removed without affecting one another.
    Value st = b.s.build();
    c.set(b.s, st);
    b.page.deliver(st);
    const std::string sel = c.sel;
    // The hidden property is read directly. If the selector matches no element the script fails,
    // so a renamed chip does not pass for a hidden one.
    const bool hidden = b.page.value("document.querySelector('" + sel + "').hidden").get<bool>();
    if (!c.text) {
      EXPECT_TRUE(hidden) << c.name;
      continue;
    }
    EXPECT_FALSE(hidden) << c.name;
    EXPECT_EQ(b.page.text(sel), c.text) << c.name;
    if (c.title) {
      EXPECT_EQ(b.page.attribute(sel, "title"), c.title) << c.name;
    }
  }
  // Texts from the state are text, never markup.
  EXPECT_EQ(b.page.count(".actions b, #omnibox b b"), 0);
}

TEST(ShellToolbar, ButtonsSendTheirCommands) {
  Bar b;
  Value st = b.s.build();
  // Only going back is allowed. Forward keeps the builder's value, which gives the test one
  // enabled and one disabled button in the same state.
  st["tabs"][0]["canBack"] = true;
  st["tabs"][0]["httpsFailed"] = "example.com";
  st["page"]["zoom"] = 1.5;
  st["settings"]["showHomeButton"] = true;
  st["settings"]["homepage"] = "";
  b.page.deliver(st);
  EXPECT_FALSE(b.page.value("document.getElementById('b-back').disabled").get<bool>());
  EXPECT_TRUE(b.page.value("document.getElementById('b-fwd').disabled").get<bool>());
  EXPECT_EQ(b.page.value("getComputedStyle(document.getElementById('b-fwd')).opacity"), "0.26");
  b.page.take_commands();
  // Each element's own click() is called, which dispatches the event without needing a place on
  // the screen, so buttons that this window does not show can be tried too. The order here is the
  // order of the commands expected below.
  for (const char* sel : {"#b-back", "#b-home", "#o-reload", "#o-star", "#o-zoom", "#o-http", "#b-side", "#b-tomain"}) {
    b.page.eval(std::string("document.querySelector('") + sel + "').click(); true");
  }
  b.page.eval(
      "document.getElementById('b-home').dispatchEvent(new MouseEvent('click', { ctrlKey: true, bubbles: true })); true");
  // httpFallback names the tab it is for, so the expected text is put together with the id the
  // program's model gave out.
  const std::string id = std::to_string(b.tab);
  EXPECT_EQ(dumps(b.page.take_commands()),
            (std::vector<std::string>{R"({"cmd":"back"})", R"({"cmd":"home"})", R"({"cmd":"reload"})",
                                      R"({"cmd":"toggleBookmark"})", R"({"cmd":"zoom","delta":0})",
                                      R"({"cmd":"httpFallback","tab":)" + id + "}",
                                      R"({"action":"toggle","cmd":"sidePanel"})", R"({"cmd":"toMainWindow"})",
                                      R"({"cmd":"newTab","url":"talvo://newtab"})"}));
}

TEST(ShellToolbar, TheShield) {
  Bar b;
  Value st = b.s.build();
  // The badge stops at "999+" while the title gives the full 1200, and the blocked cookies appear
  // in the title only.
  st["tabs"][0]["blocked"] = 1200;
  st["tabs"][0]["cookiesBlocked"] = 3;
  b.page.deliver(st);
  EXPECT_EQ(b.page.text("#b-shield .badge"), "999+");
  EXPECT_EQ(b.page.attribute("#b-shield", "title"),
            "Đã chặn 1200 quảng cáo & theo dõi, 3 cookie trên trang này. Bấm để tắt chặn quảng cáo");
  b.page.click("#b-shield");
  // The click sends the setting and then the reload, and the clock is moved on so that a reload
  // sent a little later is included. The order matters: a page reloaded first would load with the
  // old setting.
  b.page.advance(120);
  EXPECT_EQ(dumps(b.page.take_commands()), (std::vector<std::string>{R"({"cmd":"setSetting","key":"adblock","value":false})",
                                                                     R"({"cmd":"reload"})"}));
  // Blocking is now off for this site alone while the global setting is still on. A click
  // therefore toggles the shield for the host and leaves the setting as it is.
  st["page"]["shieldsUp"] = false;
  st["page"]["host"] = "example.com";
  b.page.deliver(st);
  EXPECT_EQ(b.page.attribute("#b-shield", "title"), "Chặn quảng cáo đang tắt cho trang này — bấm để bật lại");
  EXPECT_EQ(b.page.count("#b-shield .badge"), 0);
  b.page.click("#b-shield");
  EXPECT_EQ(dumps(b.page.take_commands()), std::vector<std::string>{R"({"cmd":"toggleShield","host":"example.com"})"});
  // The site's own shield is still down here, and the title speaks of the global setting all the
  // same: when both are off, the global one is reported.
  st["settings"]["adblock"] = false;
  b.page.deliver(st);
  EXPECT_EQ(b.page.attribute("#b-shield", "title"), "Chặn quảng cáo đang tắt — bấm để bật");

  // The tip opens after 420 ms of hovering, with the counters of the run.
  st["settings"]["adblock"] = true;
  st["page"]["shieldsUp"] = true;
  st["stats"]["totalBlocked"] = 50;
  b.page.deliver(st);
  // An event made by a script does not put the pointer over the element, so matches() is replaced
  // to answer yes when the page asks whether the shield is hovered. The leave event comes first,
  // so that the enter event starts a new hover.
  b.page.eval("var sh = document.getElementById('b-shield'); sh.matches = function () { return true; }; "
              "sh.dispatchEvent(new PointerEvent('pointerleave')); sh.dispatchEvent(new PointerEvent('pointerenter')); true");
  // 400 ms is short of the 420 and must open nothing; the 30 more below make 430 and pass it. The
  // harness clock is moved by hand, so the limit is tested without waiting.
  b.page.advance(400);
  EXPECT_TRUE(b.page.take_commands("popup").empty());
  b.page.advance(30);
  auto tip = b.page.take_commands("popup");
  ASSERT_EQ(tip.size(), 1u);
  EXPECT_EQ(tip[0]["kind"], "shield");
  EXPECT_EQ(tip[0]["data"]["ads"], 1200);
  // The tip mixes two sources: "ads" is the active tab's own count, "totalAds" comes from the
  // statistics in the state.
  EXPECT_EQ(tip[0]["data"]["totalAds"], 50);
  st["tabs"][0]["blocked"] = 1300;
  b.page.deliver(st);
  // A new state while the tip is open refreshes it in place. A second popup command here would
  // open it anew under the pointer.
  auto update = b.page.take_commands("popupUpdate");
  ASSERT_EQ(update.size(), 1u);
  EXPECT_EQ(update[0]["data"]["ads"], 1300);
}

TEST(ShellToolbar, DownloadsAndTheUpdateChip) {
  Bar b;
  Value st = b.s.build();
  // A total of 0 means the size is not known, so no fraction can be drawn and the ring spins
  // instead. A single download also gets no number on the button.
  st["downloads"] = {{{"id", 1}, {"state", "progress"}, {"received", 10}, {"total", 0}}};
  b.page.deliver(st);
  EXPECT_EQ(b.page.count("#b-downloads svg.ring.spinning"), 1) << "a total unknown: the spinning quarter";
  EXPECT_EQ(b.page.count("#b-downloads .badge"), 0);
  EXPECT_EQ(b.page.attribute("#b-downloads", "title"), "Đang tải 1 tệp (Ctrl+J)");
  // The badge counts the running and the paused download but not the finished one, so 2. The ring
  // covers the same two: 50 bytes received of 200 is a quarter.
  st["downloads"] = {{{"id", 1}, {"state", "progress"}, {"received", 25}, {"total", 100}},
                     {{"id", 2}, {"state", "paused"}, {"received", 25}, {"total", 100}},
                     {{"id", 3}, {"state", "done"}, {"received", 5}, {"total", 5}}};
  b.page.deliver(st);
  EXPECT_EQ(b.page.count("#b-downloads svg.ring:not(.spinning)"), 1);
  EXPECT_EQ(b.page.text("#b-downloads .badge"), "2");
  // The ring's radius is 7, so its length is 2 * pi * 7, about 43.98, and a quarter of it about
  // 11.0. std::stod reads the first number of the dash list and stops there, which is the drawn
  // part.
  const double quarter = 2 * 3.14159265 * 7 / 4;
  EXPECT_NEAR(std::stod(b.page.attribute("#b-downloads .ring-fg", "stroke-dasharray")), quarter, 0.05);

  // Named for 12 s, then folded; a snoozed version starts folded and quiet.
  st["update"] = {{"phase", "ready"}, {"version", "3.2.0"}};
  b.page.deliver(st);
  EXPECT_EQ(b.page.text("#b-update"), "Bản mới 3.2.0");
  EXPECT_FALSE(b.page.has_class("#b-update", "folded"));
  EXPECT_EQ(b.page.attribute("#b-update", "title"), "Talvo 3.2.0 đã cài xong — khởi động lại để dùng");
  // 11990 ms is just before the 12 s and the 20 ms below pass it, so the two checks fix the moment
  // of folding to within that gap.
  b.page.advance(11990);
  EXPECT_FALSE(b.page.has_class("#b-update", "folded"));
  b.page.advance(20);
  EXPECT_TRUE(b.page.has_class("#b-update", "folded"));
  st["update"] = {{"phase", "available"}, {"version", "3.3.0"}};
  st["updateSnoozed"] = true;
  b.page.deliver(st);
  EXPECT_TRUE(b.page.has_class("#b-update", "folded"));
  EXPECT_TRUE(b.page.has_class("#b-update", "quiet"));
  EXPECT_EQ(b.page.attribute("#b-update", "title"), "Đã có Talvo 3.3.0");
  // The update is still marked as snoozed, but a running download is news again: the chip stops
  // being quiet and shows 1 of 4 as 25%.
  st["update"] = {{"phase", "downloading"}, {"version", "3.3.0"}, {"received", 1}, {"total", 4}};
  b.page.deliver(st);
  EXPECT_EQ(b.page.attribute("#b-update", "title"), "Đang tải Talvo 3.3.0… 25%");
  EXPECT_FALSE(b.page.has_class("#b-update", "quiet"));
  st["update"] = {{"phase", "idle"}, {"version", ""}};
  b.page.deliver(st);
  EXPECT_TRUE(b.page.value("document.getElementById('b-update').hidden").get<bool>());
}

// ---- Bookmarks bar and find bar.

Value bar_nodes(int n) {
  // Gives n + 2 nodes: a folder at index 0, n pages from index 1 and a last node without a title.
  // Page i has the id 10 + i and the index i + 1. The folder's title and the last address contain
  // markup, so a bar that inserted them as HTML would gain elements the tests count.
  Value nodes = Value::array();
  nodes.push_back({{"id", 1}, {"title", "Thư mục <b>"}, {"children", {{{"id", 2}, {"title", "Con"}, {"url", "https://c.vn/"}}}}});
  for (int i = 0; i < n; ++i) {
    nodes.push_back({{"id", 10 + i}, {"title", "Trang đánh dấu số " + std::to_string(i)},
                     {"url", "https://www.site" + std::to_string(i) + ".vn/"}});
  }
  nodes.push_back({{"id", 99}, {"title", ""}, {"url", "https://x\"><img src=y>.vn/"}});
  return nodes;
}

TEST(ShellToolbar, TheBookmarksBar) {
  Bar b;
  Value st = b.s.build();
  st["settings"]["showBookmarksBar"] = true;
  st["bookmarksBar"] = Value::array();
  b.page.deliver(st);
  EXPECT_TRUE(b.page.has_class("body", "has-bmbar"));
  EXPECT_EQ(b.page.text(".bm-empty"), "Bấm ☆ trên thanh địa chỉ để thêm trang vào đây · nhập dấu trang từ trình duyệt khác");
  b.page.take_commands();
  b.page.click(".bm-empty a");
  EXPECT_EQ(dumps(b.page.take_commands()),
            std::vector<std::string>{R"({"cmd":"openUrl","newTab":true,"url":"talvo://settings#import"})"});

  st["bookmarksBar"] = bar_nodes(12);
  b.page.deliver(st);
  // Lets the engine lay the bar out and ask for the icons in real time. The resource entries
  // checked below exist only once the requests have been made.
  b.page.settle();
  EXPECT_EQ(b.page.count("#bm-items .bm"), 14);
  // Site icons by host (no icon is stored here: each falls back to its letter).
  EXPECT_EQ(b.page.value("performance.getEntriesByType('resource').filter(e => /\\/site-icon\\/site0\\.vn$/.test(e.name)).length"), 1);
  EXPECT_EQ(b.page.text("#bm-items .bm[data-index='1'] .letter"), "T");
  EXPECT_EQ(b.page.count("#bm-items .bm b, #bm-items img[src='y']"), 0);
  EXPECT_EQ(b.page.attribute("#bm-items .bm[data-index='1']", "title"), "Trang đánh dấu số 0\nhttps://www.site0.vn/");
  // How many bookmarks do not fit at this width depends on the fonts, so the number is measured
  // and not written down. It is compared with the narrower bar, and at the end with the length of
  // the overflow list.
  const int at1280 = b.page.count("#bm-items .bm[hidden]");
  EXPECT_GT(at1280, 0);
  EXPECT_FALSE(b.page.value("document.getElementById('bm-more').hidden").get<bool>());
  b.page.resize(700, 600);
  EXPECT_GT(b.page.count("#bm-items .bm[hidden]"), at1280) << "a narrower bar hides more";
  b.page.resize(3200, 800);
  EXPECT_EQ(b.page.count("#bm-items .bm[hidden]"), 0);
  EXPECT_TRUE(b.page.value("document.getElementById('bm-more').hidden").get<bool>());
  // Back to the first width, so that the overflow button is there to be clicked and its list can
  // be compared with the number measured at that width.
  b.page.resize(1280, 800);

  // The same nodes are not drawn again.
  b.page.eval("document.querySelector('#bm-items .bm').__mark = 1; true");
  b.page.deliver(st);
  // The mark is a property on the element itself, so it survives only if the page kept that
  // element. Drawing the bar again would make a new one without it.
  EXPECT_EQ(b.page.value("document.querySelector('#bm-items .bm').__mark"), 1);

  b.page.take_commands();
  b.page.click("#bm-items .bm[data-index='1']");
  b.page.eval("document.querySelector(\"#bm-items .bm[data-index='2']\").dispatchEvent(new MouseEvent('click', "
              "{ ctrlKey: true, bubbles: true })); true");
  b.page.click("#bm-items .bm.folder");
  b.page.click("#bm-more");
  auto sent = b.page.take_commands();
  // Four actions give five commands, because opening the overflow list while the folder is open
  // first closes the folder. The size is an ASSERT, as the lines below index into the list.
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0].dump(), R"({"cmd":"openUrl","url":"https://www.site0.vn/"})");
  EXPECT_EQ(sent[1].dump(), R"({"background":true,"cmd":"newTab","url":"https://www.site1.vn/"})");
  EXPECT_EQ(sent[2]["kind"], "bookmarks");
  EXPECT_EQ(sent[2]["data"]["title"], "Thư mục <b>");
  EXPECT_EQ(sent[2]["data"]["items"].size(), 1u);
  EXPECT_EQ(sent[3].dump(), R"({"cmd":"popupClose"})") << "the press on the other button closes the folder";
  EXPECT_EQ(sent[4]["placement"], "below-end");
  EXPECT_EQ(sent[4]["data"]["title"], "Dấu trang khác");
  EXPECT_EQ(static_cast<int>(sent[4]["data"]["items"].size()), at1280);
}

TEST(ShellToolbar, TheFindBar) {
  Bar b;
  b.page.deliver(Value{{"type", "findOpen"}});
  EXPECT_FALSE(b.page.value("document.getElementById('findbar').hidden").get<bool>());
  EXPECT_EQ(b.page.value("document.activeElement.id"), "f-input");
  // Assigning a value from a script sends no event, so the input event has to be dispatched by
  // hand for the page to notice the text.
  b.page.eval("var f = document.getElementById('f-input'); f.value = 'tin'; "
              "f.dispatchEvent(new InputEvent('input', { inputType: 'insertText' })); true");
  EXPECT_EQ(dumps(b.page.take_commands("findText")),
            std::vector<std::string>{R"({"back":false,"cmd":"findText","fresh":true,"text":"tin"})"});
  // The number shown stops at "999+". This result answers the fresh search sent just above, and
  // having taken it the page waits for no further count.
  b.page.deliver(Value{{"type", "findResult"}, {"count", 1500}});
  EXPECT_EQ(b.page.text("#f-count"), "999+ kết quả");
  b.page.deliver(Value{{"type", "findResult"}, {"count", 3}});
  EXPECT_EQ(b.page.text("#f-count"), "999+ kết quả") << "only the answer to a fresh search counts";
  b.page.key("Enter", "shift");
  b.page.click("#f-next");
  EXPECT_EQ(dumps(b.page.take_commands("findText")),
            (std::vector<std::string>{R"({"back":true,"cmd":"findText","fresh":false,"text":"tin"})",
                                      R"({"back":false,"cmd":"findText","fresh":false,"text":"tin"})"}));
  // The last two searches were steps and not fresh ones, yet a count of zero is taken: it says
  // that the text is no longer on the page, whichever search found that out.
  b.page.deliver(Value{{"type", "findResult"}, {"count", 0}});
  EXPECT_EQ(b.page.text("#f-count"), "Không thấy");
  EXPECT_TRUE(b.page.has_class("#f-count", "none"));
  b.page.key("Escape");
  EXPECT_EQ(dumps(b.page.take_commands("findClose")).size(), 1u);
  EXPECT_TRUE(b.page.value("document.getElementById('findbar').hidden").get<bool>());

  // Opening again searches for the text at once; another active tab closes the bar.
  b.page.deliver(Value{{"type", "findOpen"}});
  // The text from the earlier search is still in the field, so opening the bar searches for it
  // without any typing.
  EXPECT_EQ(b.page.take_commands("findText").size(), 1u);
  b.s.tabs.activate(b.s.open("https://b.example/"));
  b.page.deliver(b.s.build());
  EXPECT_EQ(b.page.take_commands("findClose").size(), 1u);
  EXPECT_TRUE(b.page.value("document.getElementById('findbar').hidden").get<bool>());
}

TEST(ShellToolbar, MessagesOpenTheirPanels) {
  Bar b;
  Value st = b.s.build();
  st["tabs"][0]["popups"] = {"https://ad.example/"};
  // The message arrives before the state that lists the blocked address. The page has to remember
  // it and open the panel once the state is there, since an earlier panel would have nothing to
  // show.
  b.page.deliver(Value{{"type", "popupsBlocked"}});
  b.page.deliver(st);
  b.page.advance(30);
  auto opened = b.page.take_commands("popup");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["kind"], "popups");
  // The same state again, with the popup still listed, must not open the panel a second time. One
  // message opens it once.
  b.page.deliver(st);
  b.page.advance(30);
  EXPECT_TRUE(b.page.take_commands("popup").empty()) << "once";
  b.closed("popups");

  b.page.deliver(Value{{"type", "downloadStarted"}});
  b.page.advance(60);
  opened = b.page.take_commands("popup");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["kind"], "downloads");
  // The downloads panel is open from the step above, so the request to open it closes it instead.
  b.page.deliver(Value{{"type", "openDownloads"}});
  EXPECT_EQ(dumps(b.page.take_commands()), std::vector<std::string>{R"({"cmd":"popupClose"})"}) << "a toggle";
  b.closed("downloads");

  b.page.deliver(Value{{"type", "limitMenu"}, {"limit", {{"host", "a.vn"}}}, {"side", false}});
  opened = b.page.take_commands("popup");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["kind"], "limit");
  b.closed("limit");
  b.page.deliver(Value{{"type", "extInstallResult"}, {"ok", true}, {"text", "Đã cài"}});
  b.page.advance(80);
  opened = b.page.take_commands("popup");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["kind"], "extInstall");
  b.closed("extInstall");
  b.page.deliver(Value{{"type", "noSuchMessage"}});
  // A message of an unknown type is passed over without sending anything, so the program and the
  // shell page need not learn of a new type at the same time.
  EXPECT_TRUE(b.page.take_commands().empty());
}

// ---- The unified layout.

TEST(ShellToolbar, TheUnifiedBarLivesInTheActiveTab) {
  Bar b;
  b.s.settings.tab_layout = core::settings::TabLayout::Unified;
  // A second tab is needed to see the bar move from one tab to another. The first is then
  // activated explicitly, so that the starting point does not depend on what opening a tab does to
  // the active one.
  const auto other = b.s.open("https://other.example/", "Khác");
  b.s.tabs.activate(b.tab);
  b.page.deliver(b.s.build());
  // Tabs in the strip are found by a key, "t:" followed by the tab id.
  const std::string host = "#tabs-h .tab[data-key='t:" + std::to_string(b.tab) + "']";
  EXPECT_TRUE(b.page.exists(host + " #omnibox"));
  EXPECT_FALSE(b.page.value("document.getElementById('o-close').hidden").get<bool>());
  const double width = b.page.value("document.querySelector(\"" + host + "\").getBoundingClientRect().width").get<double>();
  EXPECT_GE(width, 260);
  EXPECT_LE(width, 560);
  b.page.key("l", "ctrl");
  // Focusing the field widens its tab to 720, beyond the 560 it may have at rest. The width is
  // rounded because layout may give fractions of a pixel.
  EXPECT_EQ(b.page.value("Math.round(document.querySelector(\"" + host + "\").getBoundingClientRect().width)"), 720);
  // Leaves the field first, so that the close button is pressed with the tab at its resting width.
  b.page.key("Escape");
  b.page.take_commands();
  b.page.click("#o-close");
  EXPECT_EQ(dumps(b.page.take_commands()), std::vector<std::string>{R"({"cmd":"closeTab","id":)" + std::to_string(b.tab) + "}"});
  // There is one address bar and it is moved, not copied. After the switch it has to be inside the
  // other tab, and in the horizontal layout below a direct child of the toolbar again, together
  // with the buttons.
  b.s.tabs.activate(other);
  b.page.deliver(b.s.build());
  EXPECT_TRUE(b.page.exists("#tabs-h .tab[data-key='t:" + std::to_string(other) + "'] #omnibox"));
  b.s.settings.tab_layout = core::settings::TabLayout::Horizontal;
  b.page.deliver(b.s.build());
  EXPECT_TRUE(b.page.exists("#toolbar > #omnibox"));
  EXPECT_TRUE(b.page.exists("#toolbar > .actions"));
}

// ---- The tab overview.

struct Overview {
  PageHarness page;
  ShellState s;
  // The tabs' ids in the order they were opened, which is also the order of their cards, so an
  // index here is a card's position.
  std::vector<std::uint64_t> ids;
  Overview() {
    // With separate profile spaces off, one overview shows the tabs of all profiles, which the
    // test with sections needs.
    s.settings.profile_spaces = false;
    for (int i = 0; i < 5; ++i) ids.push_back(s.open("https://s" + std::to_string(i) + ".vn/", "Trang " + std::to_string(i)));
    // The second tab is active and not the first, so the selection can move both ways and a wrong
    // fall back to the first card would be seen.
    s.tabs.activate(ids[1]);
    page.deliver(s.build());
    page.take_commands();
  }
  // The selected card's tab id as text, which is why the tests compare it with std::to_string of
  // an id.
  std::string sel() { return page.attribute("#ov-body .ov-card.sel", "data-id"); }
  bool open() { return !page.value("document.getElementById('overview').hidden").get<bool>(); }
};

TEST(ShellOverview, OpenedFromTheShellAndByTheProgram) {
  Overview o;
  // A click in the shell both opens the overview at once and tells the program. The reverse path,
  // a message or a state from the program, opens or closes it without sending the command back, or
  // the two would go on answering each other.
  o.page.click("#h-overview");
  EXPECT_EQ(dumps(o.page.take_commands()), std::vector<std::string>{R"({"cmd":"overview","open":true})"});
  EXPECT_TRUE(o.open());
  EXPECT_TRUE(o.page.has_class("body", "overview-open"));
  EXPECT_TRUE(o.page.has_class("#h-overview", "on"));
  EXPECT_EQ(o.page.count("#ov-body .ov-card"), 5);
  EXPECT_EQ(o.page.count("#ov-body .ov-head"), 0) << "one profile, no private tabs";
  EXPECT_EQ(o.page.text("#ov-count"), "(5)");
  EXPECT_EQ(o.page.count("#ov-body .ov-add"), 1);
  EXPECT_TRUE(o.page.has_class("#ov-body .ov-card.active", "hold")) << "kept for the entrance";
  EXPECT_EQ(o.page.text("#ov-body .ov-card.active .ov-note"), "Chưa có ảnh xem trước");
  // The active card is held back until the program is ready, as its picture would fly in from the
  // page. This tab has no picture, so the card is released at once.
  o.page.deliver(Value{{"type", "overviewReady"}});
  EXPECT_FALSE(o.page.has_class("#ov-body .ov-card.active", "hold")) << "no picture, no flight";
  EXPECT_EQ(o.page.value("document.activeElement.id"), "ov-q");
  EXPECT_EQ(o.page.value("getComputedStyle(document.querySelectorAll('.ov-card')[3]).animationDelay"), "0.066s");

  // Closing with the active tab; the program's own close hides at once.
  o.page.click("#ov-close");
  // The closing command names the tab to show, so the program changes tab and closes the overview
  // in one step. Without another choice that is the active tab.
  EXPECT_EQ(dumps(o.page.take_commands()),
            std::vector<std::string>{R"({"activate":)" + std::to_string(o.ids[1]) + R"(,"cmd":"overview","open":false})"});
  EXPECT_FALSE(o.open());
  o.page.deliver(Value{{"type", "overviewToggle"}});
  EXPECT_TRUE(o.open());
  o.page.take_commands();
  o.page.deliver(Value{{"type", "overview"}, {"open", false}});
  EXPECT_FALSE(o.open());
  EXPECT_FALSE(o.page.has_class("body", "overview-open"));
  EXPECT_TRUE(o.page.take_commands().empty());

  // A state that says the overview is open opens it without asking.
  o.s.in.overview = true;
  o.page.deliver(o.s.build());
  EXPECT_TRUE(o.open());
  EXPECT_TRUE(o.page.take_commands("overview").empty());
}

TEST(ShellOverview, SectionsSearchAndKeys) {
  Overview o;
  o.s.profiles.profiles.push_back({"work", "Công việc", "#D47A4F", 0});
  // A tab of the second profile and a private one bring the cards to 7 and the headings to 3: one
  // for each profile and one for the private tabs, which come last.
  o.s.open("https://mail.vn/", "Thư", false, "work");
  const auto secret = o.s.open("https://bi.mat/", "Bí mật", true);
  o.s.tabs.activate(o.ids[1]);
  o.page.deliver(o.s.build());
  o.page.key("A", "ctrl shift");
  o.page.take_commands();
  EXPECT_EQ(o.page.count("#ov-body .ov-head"), 3);
  EXPECT_EQ(o.page.value("document.querySelectorAll('.ov-head .ov-name')[2].textContent"), "Ẩn danh");
  EXPECT_EQ(o.page.count("#ov-body .ov-card.incog"), 1);
  EXPECT_EQ(o.sel(), std::to_string(o.ids[1]));

  // Keys: clamped at the ends, Up and Down by the first row.
  o.page.eval("document.activeElement.blur(); true");
  // The selection starts at index 1. The first press reaches index 0 and the other two must stay
  // there, without going round to the last card.
  o.page.key("ArrowLeft");
  o.page.key("ArrowLeft");
  o.page.key("ArrowLeft");
  EXPECT_EQ(o.sel(), std::to_string(o.ids[0]));
  // The number of cards in a row depends on the window and the style, so it is counted: the cards
  // of the first section whose top is level with the first card's.
  const int row = o.page.value(R"((function () {
      var c = document.querySelectorAll('.ov-grid')[0].querySelectorAll('.ov-card'), n = 0;
      for (var i = 0; i < c.length && c[i].offsetTop === c[0].offsetTop; i++) n++;
      return n; })())")
                      .get<int>();
  ASSERT_GE(row, 2);
  o.page.key("ArrowDown");
  // Down from index 0 moves on by one row's worth of cards, counted through all sections, so it
  // may land in the next section when the first has only one row.
  EXPECT_EQ(o.sel(), o.page.value("document.querySelectorAll('.ov-card')[" + std::to_string(row) + "].dataset.id"));
  for (int i = 0; i < 6; ++i) o.page.key("ArrowDown");
  EXPECT_EQ(o.sel(), std::to_string(secret)) << "the last card stays";
  o.page.key("Delete");
  // The test does not deliver a state without the closed tab, so its card stays and stays
  // selected. That is why Ctrl+W below asks to close the same tab again.
  EXPECT_EQ(dumps(o.page.take_commands()), std::vector<std::string>{R"({"cmd":"closeTab","id":)" + std::to_string(secret) + "}"});
  o.page.key("w", "ctrl");
  EXPECT_EQ(dumps(o.page.take_commands()), std::vector<std::string>{R"({"cmd":"closeTab","id":)" + std::to_string(secret) + "}"});

  // Search: trimmed and lower-cased; nothing matching shows the text; Escape clears first.
  o.page.eval("var q = document.getElementById('ov-q'); q.focus(); q.value = ' THƯ '; "
              "q.dispatchEvent(new InputEvent('input')); true");
  // " THƯ " finds the tab titled "Thư": the blanks are cut and case is ignored for Vietnamese
  // letters too. The new-tab cards go away during a search, as they match nothing.
  EXPECT_EQ(o.page.count("#ov-body .ov-card"), 1);
  EXPECT_EQ(o.page.count("#ov-body .ov-add"), 0);
  o.page.key("ArrowLeft");
  EXPECT_TRUE(o.page.take_commands().empty());
  o.page.eval("q.value = 'xyz'; q.dispatchEvent(new InputEvent('input')); true");
  EXPECT_EQ(o.page.text("#ov-body .ov-none"), "Không có tab nào khớp “xyz”");
  o.page.key("Escape");
  EXPECT_TRUE(o.open());
  EXPECT_EQ(o.page.count("#ov-body .ov-card"), 7);
  // Clearing the search brings the selection back to the active tab, index 1, so one step to the
  // right and Enter choose index 2.
  o.page.key("ArrowRight");
  o.page.key("Enter");
  EXPECT_EQ(dumps(o.page.take_commands()),
            std::vector<std::string>{R"({"activate":)" + std::to_string(o.ids[2]) + R"(,"cmd":"overview","open":false})"})
      << "the search field is empty: arrows move";
  EXPECT_FALSE(o.open());

  // Pointer: a card chooses, its close button closes, the new-tab cards open tabs.
  o.page.key("A", "ctrl shift");
  o.page.take_commands();
  // The close button lies inside the card, and its click must not also choose that card. The list
  // below shows only a closeTab for it, and the overview stays open for the steps that follow.
  o.page.click("#ov-body .ov-card[data-id='" + std::to_string(o.ids[3]) + "'] .ov-x");
  o.page.click("#ov-body .ov-add");
  o.page.click("#ov-new");
  o.page.pointer("pointerup", "#ov-body .ov-card[data-id='" + std::to_string(o.ids[4]) + "']", 0, 0, 1, 0);
  o.page.click("#ov-body .ov-card[data-id='" + std::to_string(o.ids[2]) + "'] .ov-t");
  // The new-tab card of a section names that section's profile, while the button outside the
  // sections names none. The pointerup on the fifth card asks to close its tab, and the click on a
  // title chooses, which ends the overview and so has to come last.
  EXPECT_EQ(dumps(o.page.take_commands()),
            (std::vector<std::string>{R"({"cmd":"closeTab","id":)" + std::to_string(o.ids[3]) + "}",
                                      R"({"cmd":"newTab","profile":"default"})", R"({"cmd":"newTab"})",
                                      R"({"cmd":"closeTab","id":)" + std::to_string(o.ids[4]) + "}",
                                      R"({"activate":)" + std::to_string(o.ids[2]) + R"(,"cmd":"overview","open":false})"}));
}

TEST(ShellOverview, PicturesFlyToAndFromThePage) {
  Overview o;
  // The thumb number is the picture's version. It goes into the image address as "?v=3", so a
  // newer picture has a new address and the engine does not show the old one from its cache.
  o.s.edit(o.ids[1], [](core::tabs::Tab& t) { t.thumb = 3; });
  o.s.edit(o.ids[2], [](core::tabs::Tab& t) {
    t.thumb = 4;
    t.sleeping = true;
  });
  o.page.deliver(o.s.build());
  o.page.click("#h-overview");
  o.page.take_commands();
  EXPECT_EQ(o.page.attribute("#ov-body .ov-card.active .ov-pic img", "src"),
            "/thumb/" + std::to_string(o.ids[1]) + "?v=3");
  EXPECT_EQ(o.page.text("#ov-body .ov-card[data-id='" + std::to_string(o.ids[2]) + "'] .ov-note"), "Đang ngủ");
  // Now there is a picture, so ready starts a flight from the page to the card. The card stays
  // hidden under it until the flight ends, or the picture would be seen twice.
  o.page.deliver(Value{{"type", "overviewReady"}});
  EXPECT_EQ(o.page.count(".ov-fly"), 1);
  EXPECT_TRUE(o.page.has_class("#ov-body .ov-card.active", "hold"));
  o.page.advance(650);
  EXPECT_EQ(o.page.count(".ov-fly"), 0);
  EXPECT_FALSE(o.page.has_class("#ov-body .ov-card.active", "hold"));

  // Closing on a tab with a picture flies before it says so; a sleeping one closes at once.
  o.page.key("Escape");
  EXPECT_EQ(o.page.count(".ov-fly"), 1);
  // The program hears of the closing only after the flight. Telling it at once would bring the
  // page up over a picture still on its way.
  EXPECT_TRUE(o.page.take_commands("overview").empty());
  o.page.advance(650);
  EXPECT_EQ(o.page.take_commands("overview").size(), 1u);
  EXPECT_FALSE(o.open());
  o.page.click("#h-overview");
  o.page.deliver(Value{{"type", "overviewReady"}});
  o.page.advance(650);
  o.page.take_commands();
  // This tab has a picture too, but it is asleep, so there is no live page to fly to and the
  // command goes out in the same step.
  o.page.click("#ov-body .ov-card[data-id='" + std::to_string(o.ids[2]) + "']");
  EXPECT_EQ(dumps(o.page.take_commands()),
            std::vector<std::string>{R"({"activate":)" + std::to_string(o.ids[2]) + R"(,"cmd":"overview","open":false})"});
}

// With many tabs only the cards near the view are elements. A drawn card standing anywhere but
// where its index puts it (a spacer of the wrong height), a far card chosen but not drawn, or a
// key that acts on the drawn cards alone is what goes wrong here.
TEST(ShellOverview, ManyTabsDrawTheCardsInSight) {
  Overview o;
  // Adds 395 tabs to the five of the constructor. ids[i] is the tab "Trang i", so an index into
  // ids is also a card's place in the grid.
  for (int i = 5; i < 400; ++i) o.ids.push_back(o.s.open("https://s" + std::to_string(i) + ".vn/", "Trang " + std::to_string(i)));
  const std::uint64_t far = o.ids[350];
  // The picture gives the active card a flight, and a flight needs the card drawn and in sight,
  // although at index 350 it lies far below the first rows.
  o.s.edit(far, [](core::tabs::Tab& t) { t.thumb = 2; });
  o.s.tabs.activate(far);
  o.page.deliver(o.s.build());
  o.page.click("#h-overview");
  o.page.deliver(Value{{"type", "overviewReady"}});
  o.page.take_commands();
  // The id in double quotes, for use inside an attribute selector: a value that starts with a
  // digit is not valid there without them.
  const auto id_of = [](std::uint64_t id) { return "\"" + std::to_string(id) + "\""; };
  // Whether the card is drawn and wholly inside the body's view.
  const auto in_view = [&](std::uint64_t id) {
    // A card that is not drawn counts as out of view. The one pixel on each side allows for
    // fractions in the layout.
    return o.page.value("(function () { var c = document.querySelector('#ov-body .ov-card[data-id=" + id_of(id) +
                        "]'); if (!c) return false; var r = c.getBoundingClientRect(),"
                        " b = document.getElementById('ov-body').getBoundingClientRect();"
                        " return r.top >= b.top - 1 && r.bottom <= b.bottom + 1; })()")
        .get<bool>();
  };
  // Every drawn card stands at the row of its index: the spacers are as tall as the cards.
  const auto placed = [&]() {
    // Gives the number of drawn cards when all stand right, or a text naming the first that does
    // not, so the tests ask for a number and print the text. A row is as high as a card plus the
    // 16 between rows: with 5 columns, index 350 belongs to row 70 and must start 70 such heights
    // below the grid's top.
    return o.page.value(R"((function () {
        var grid = document.querySelector('#ov-body .ov-grid'), cards = grid.querySelectorAll('.ov-card');
        var ids = Array.prototype.map.call(cards, function (c) { return c.dataset.id; });
        var cols = getComputedStyle(grid).gridTemplateColumns.split(' ').length, pitch = parseFloat(getComputedStyle(cards[0]).height) + 16;
        var all = window.__ovIds();
        for (var i = 0; i < cards.length; i++) {
          var row = Math.floor(all.indexOf(ids[i]) / cols);
          var at = cards[i].offsetTop - grid.offsetTop;
          if (Math.abs(at - row * pitch) > 1) return ids[i] + ' at ' + at + ', row ' + row + ' of ' + pitch;
        }
        return cards.length; })())");
  };
  // The page is told the tabs' order, to find each card's index.
  const auto tell_order = [&]() {
    std::string all = "window.__ovIds = function () { return [";
    // The ids are written as strings, because the script looks them up by dataset.id, which is
    // text; with numbers indexOf would find nothing. The list is a copy, so it has to be told
    // again each time ids changes.
    for (std::size_t i = 0; i < o.ids.size(); ++i) all += (i ? ",'" : "'") + std::to_string(o.ids[i]) + "'";
    o.page.eval(all + "]; }; true");
  };
  tell_order();

  const int drawn = o.page.count("#ov-body .ov-card");
  EXPECT_GT(drawn, 0);
  EXPECT_LT(drawn, 150) << "the cards in sight and a margin, not all 400";
  EXPECT_TRUE(in_view(far)) << "the active tab's card is drawn and scrolled to for its flight";
  EXPECT_EQ(o.sel(), std::to_string(far));
  EXPECT_TRUE(placed().is_number()) << "misplaced card " << placed();

  // Keys run over every visible tab: Up by a row from the far card, and the card comes to sight.
  o.page.eval("document.activeElement.blur(); true");
  // The computed style lists one width for each column, so the number of entries is the number of
  // columns.
  const int cols = o.page.value("getComputedStyle(document.querySelector('.ov-grid')).gridTemplateColumns.split(' ').length")
                       .get<int>();
  for (int i = 0; i < 30; ++i) o.page.key("ArrowUp");
  // Thirty rows up, or the top row of the same column if there are not that many. With 5 columns
  // this is 350 - 150 = 200; with 12 it would be below zero, so the selection stops at 350 % 12 =
  // 2.
  const std::uint64_t up = o.ids[350 - 30 * cols < 0 ? 350 % cols : 350 - 30 * cols];
  EXPECT_EQ(o.sel(), std::to_string(up));
  EXPECT_TRUE(in_view(up));

  // Scrolled to the top, the window follows; the selected card is out of it and Delete still
  // closes it.
  o.page.eval("document.getElementById('ov-body').scrollTop = 0; true");
  // The scroll event comes from the engine in real time, while the page's own timers run on the
  // harness clock. Both have to move before the new cards are drawn.
  o.page.settle();
  o.page.advance(20);
  EXPECT_TRUE(in_view(o.ids[0]));
  EXPECT_FALSE(o.page.exists("#ov-body .ov-card[data-id=" + id_of(far) + "]"));
  EXPECT_TRUE(placed().is_number()) << "misplaced card " << placed();
  o.page.key("Delete");
  // The selected tab no longer has a card among those drawn, so this holds only if the selection
  // is kept as a tab and not as an element.
  EXPECT_EQ(dumps(o.page.take_commands()), std::vector<std::string>{R"({"cmd":"closeTab","id":)" + std::to_string(up) + "}"});

  // A card out of the window closes: the cards in sight move up by one place, all where their
  // index puts them, and the scroll keeps the view where it was.
  o.page.eval("document.getElementById('ov-body').scrollTop = 2000; true");
  o.page.settle();
  o.page.advance(20);
  // Read back from the page and not taken as 2000, so the comparison after the close uses the
  // position the engine really settled on.
  const double top = o.page.value("document.getElementById('ov-body').scrollTop").get<double>();
  o.s.tabs.close(o.ids[3]);
  // The list has to follow the model before the order is told again. With the old order every card
  // after the closed one would seem to be one place off.
  o.ids.erase(o.ids.begin() + 3);
  tell_order();
  o.page.deliver(o.s.build());
  EXPECT_EQ(o.page.text("#ov-count"), "(399)");
  EXPECT_EQ(o.page.value("document.getElementById('ov-body').scrollTop").get<double>(), top);
  EXPECT_TRUE(placed().is_number()) << "misplaced card " << placed();
  EXPECT_FALSE(in_view(o.ids[0]));

  // At the bottom the last card and the new-tab card are drawn.
  o.page.eval("document.getElementById('ov-body').scrollTop = 1e7; true");
  // The scroll position asked for is far beyond the end, and the engine limits it to the last
  // possible one.
  o.page.settle();
  o.page.advance(20);
  EXPECT_TRUE(in_view(o.ids.back()));
  EXPECT_EQ(o.page.count("#ov-body .ov-add"), 1);
}

// ---- Real key presses and input methods through the engine's own input path.

QWidget* view_input(PageHarness& page) {
  // Finds the widget that events must be sent to. The engine's view hands its input to an inner
  // widget, its focus proxy, and an event sent to the view itself need not reach the page. The
  // result is null when no engine view exists, which the caller has to check.
  page.view().focus();
  for (QWidget* w : QApplication::allWidgets()) {
    if (auto* view = qobject_cast<QWebEngineView*>(w)) return view->focusProxy() ? view->focusProxy() : view;
  }
  return nullptr;
}

// The commands of that name once the first has come (the engine answers input in its own time).
std::vector<std::string> arrived(PageHarness& page, std::string_view cmd) {
  std::vector<std::string> sent;
  // Waits up to 100 times 50 ms, about 5 s, but stops at the first command, so a quick machine
  // loses no time. If nothing comes the list is empty and the caller's comparison fails.
  for (int i = 0; i < 100 && sent.empty(); ++i) {
    for (const auto& c : page.take_commands(cmd)) sent.push_back(c.dump());
    if (sent.empty()) page.settle(50);
  }
  // Waits once more after the first command, so that a shortcut sent twice for one press is caught
  // and not left for the next check.
  page.settle(50);
  for (const auto& c : page.take_commands(cmd)) sent.push_back(c.dump());
  return sent;
}

TEST(ShellToolbarQt, RealKeyPressesReachTheShell) {
  Bar b;
  QWidget* input = view_input(b.page);
  ASSERT_NE(input, nullptr);
  // Gives the engine time to take the focus before the first press, which might otherwise go
  // nowhere.
  b.page.settle(200);
  struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    quint32 scan;  // the X keyboard's key code of a US layout
    const char* text;
    const char* sent;
  } presses[] = {
      {Qt::Key_T, Qt::ControlModifier, 28, "t", R"({"cmd":"shortcut","name":"newTab"})"},
      {Qt::Key_W, Qt::ControlModifier, 25, "w", R"({"cmd":"shortcut","name":"closeTab"})"},
      {Qt::Key_Tab, Qt::ControlModifier, 23, "\t", R"({"cmd":"shortcut","name":"nextTab"})"},
      {Qt::Key_F5, Qt::NoModifier, 71, "", R"({"cmd":"shortcut","name":"reload"})"},
      {Qt::Key_F11, Qt::NoModifier, 95, "", R"({"cmd":"shortcut","name":"fullscreen"})"},
      {Qt::Key_F12, Qt::NoModifier, 96, "", R"({"cmd":"shortcut","name":"devtools"})"},
      {Qt::Key_Left, Qt::AltModifier, 113, "", R"({"cmd":"shortcut","name":"back"})"},
  };
  for (const auto& p : presses) {
    // The key code of the keyboard goes along with the Qt key, because the shell decides by the
    // physical key and the engine derives that from this code. Without it the events would not say
    // which key was pressed.
    QKeyEvent down(QEvent::KeyPress, p.key, p.mods, p.scan, 0, 0, QString::fromUtf8(p.text));
    QKeyEvent up(QEvent::KeyRelease, p.key, p.mods, p.scan, 0, 0, QString::fromUtf8(p.text));
    // sendEvent delivers at once and does not take ownership, so events on the stack are right
    // here. The release follows each press, so the engine does not see the key as held down during
    // the next one.
    QCoreApplication::sendEvent(input, &down);
    QCoreApplication::sendEvent(input, &up);
    EXPECT_EQ(arrived(b.page, "shortcut"), std::vector<std::string>{p.sent}) << p.sent;
  }
  // F6 and Alt+D take the address field.
  for (auto [key, mods, scan] : {std::tuple{Qt::Key_F6, Qt::KeyboardModifiers(Qt::NoModifier), 72u},
                                 std::tuple{Qt::Key_D, Qt::KeyboardModifiers(Qt::AltModifier), 40u}}) {
    // The field keeps the focus from the round before, so without this the second key would pass
    // without doing anything.
    b.page.eval("document.activeElement.blur(); true");
    QKeyEvent down(QEvent::KeyPress, key, mods, scan, 0, 0, QString());
    QCoreApplication::sendEvent(input, &down);
    for (int i = 0; i < 100 && !b.focused(); ++i) b.page.settle(50);
    EXPECT_TRUE(b.focused()) << key;
    QKeyEvent up(QEvent::KeyRelease, key, mods, scan, 0, 0, QString());
    QCoreApplication::sendEvent(input, &up);
  }

  // An input method's composition reaches the field as composition events, and nothing is
  // completed inline while it runs.
  b.page.eval(R"((function () {
      var i = document.getElementById('o-input');
      window.__ime = [];
      ['compositionstart', 'compositionend'].forEach(function (t) {
        i.addEventListener(t, function () { window.__ime.push(t); });
      });
      return true; })())");
  b.page.take_commands();
  // The event carries text still being composed and no commit, so the engine starts a composition
  // and the field shows "vie" as unfinished.
  QInputMethodEvent compose(QStringLiteral("vie"), {});
  QCoreApplication::sendEvent(input, &compose);
  for (int i = 0; i < 100 && b.page.value("window.__ime.length").get<int>() < 1; ++i) b.page.settle(50);
  // The query is taken from the page's own record of the typed text, so the answer cannot be
  // dropped for being out of date. If the field stays as it is, the running composition is the
  // reason.
  b.suggestions(b.page.value("window.Shell.S.typed").get<std::string>(), items({"viet.vn"}), "viet.vn");
  EXPECT_EQ(b.field(), "vie") << "no completion during a composition";
  QInputMethodEvent commit;
  // A commit with no composed text left ends the composition, and the final "việ" replaces the
  // unfinished letters.
  commit.setCommitString(QStringLiteral("việ"));
  QCoreApplication::sendEvent(input, &commit);
  for (int i = 0; i < 100 && b.page.value("window.__ime.length").get<int>() < 2; ++i) b.page.settle(50);
  EXPECT_EQ(b.page.value("window.__ime"), (Value{"compositionstart", "compositionend"}));
  // The queue was emptied before the composition began, so a single query shows that the
  // unfinished text asked for nothing and the end asked once.
  EXPECT_EQ(arrived(b.page, "omniboxInput"), std::vector<std::string>{R"({"cmd":"omniboxInput","text":"việ"})"});
}

// ---- Screenshots.

struct Scene {
  const char* name;
  // Gets the model and a value already built from it. A scene that changes the model has to build
  // the value again before patching it: a later build would lose the patches, and without one the
  // change would not be seen.
  std::function<void(ShellState&, Value&)> set;
  double width = 1280;
  double height = 800;
  // Runs on the page after the state is delivered, for scenes that need a message or a key to
  // reach their look. Null means there is nothing more to do.
  std::function<void(PageHarness&)> after = nullptr;
};

// Sets the shown and the raw address to the same text and adds the security level. It writes into
// v only, so it has to come after any new build in the scene.
void web_page(ShellState& s, Value& v, const char* url, const char* level) {
  (void)s;
  v["page"]["url"] = url;
  v["page"]["raw"] = url;
  v["page"]["security"]["level"] = level;
}

TEST(ShellToolbarQt, Look) {
  const Scene scenes[] = {
      {"secure", [](ShellState& s, Value& v) {
         web_page(s, v, "https://tin.tuc.vnexpress.net.vn/the-gioi", "secure");
         v["tabs"][0]["blocked"] = 23;
         v["tabs"][0]["loading"] = true;
         v["page"]["bookmarked"] = true;
       }},
      {"insecure", [](ShellState& s, Value& v) {
         web_page(s, v, "http://example.com/login", "insecure");
         v["tabs"][0]["httpsFailed"] = "example.com";
       }},
      {"dangerous", [](ShellState& s, Value& v) { web_page(s, v, "https://phishing.example/", "dangerous"); }},
      {"private", [](ShellState& s, Value& v) {
         s.tabs.activate(s.open("https://a.example/", "Ẩn danh", true));
         // The value handed in was built before the private tab existed, so it is built again here
         // and only then patched.
         v = s.build();
         web_page(s, v, "https://a.example/", "secure");
       }},
      {"internal", [](ShellState&, Value& v) {
         v["page"]["url"] = "talvo://settings";
         v["page"]["raw"] = "https://talvo.localhost/settings";
         v["page"]["internal"] = true;
       }},
      {"chips", [](ShellState& s, Value& v) {
         web_page(s, v, "https://www.youtube.com/watch?v=1", "secure");
         v["page"]["zoom"] = 1.25;
         v["tabs"][0]["popups"] = {"a", "b"};
         v["tabs"][0]["mediaFiles"] = {{{"kind", "video"}}};
         v["tabs"][0]["reader"] = true;
         v["page"]["storeExt"] = {{"id", "x"}};
         v["limit"] = {{"host", "youtube.com"}, {"state", "warning"}, {"left", 600}};
         v["update"] = {{"phase", "ready"}, {"version", "3.2.0"}};
         v["side"] = {{"unread", 4}};
         v["extensions"] = {{{"id", "e"}}};
         // Two running downloads give a badge of 2 and a ring at 70 of 200, a little over a third.
         v["downloads"] = {{{"id", 1}, {"state", "progress"}, {"received", 60}, {"total", 100}},
                           {{"id", 2}, {"state", "progress"}, {"received", 10}, {"total", 100}}};
       }},
      {"chips-hung-folded", [](ShellState& s, Value& v) {
         web_page(s, v, "https://slow.example/", "secure");
         v["tabs"][0]["unresponsive"] = true;
         v["update"] = {{"phase", "available"}, {"version", "3.3.0"}};
         v["updateSnoozed"] = true;
         v["downloads"] = {{{"id", 1}, {"state", "progress"}, {"received", 60}, {"total", 0}}};
         v["limit"] = {{"host", "slow.example"}, {"state", "over"}, {"left", 0}};
       }},
      {"bookmarks", [](ShellState& s, Value& v) {
         web_page(s, v, "https://example.com/", "secure");
         v["settings"]["showBookmarksBar"] = true;
         v["bookmarksBar"] = bar_nodes(14);
       }},
      {"bookmarks-empty", [](ShellState& s, Value& v) {
         web_page(s, v, "https://example.com/", "secure");
         v["settings"]["showBookmarksBar"] = true;
       }},
      {"find", [](ShellState& s, Value& v) { web_page(s, v, "https://example.com/", "secure"); },
       1280, 800, [](PageHarness& p) {
         p.deliver(Value{{"type", "findOpen"}});
         p.eval("var f = document.getElementById('f-input'); f.value = 'tin tức'; "
                "f.dispatchEvent(new InputEvent('input')); true");
         p.deliver(Value{{"type", "findResult"}, {"count", 12}});
       }},
      {"unified", [](ShellState& s, Value& v) {
         s.settings.tab_layout = core::settings::TabLayout::Unified;
         s.open("https://news.example/", "Tin tức");
         // The front tab is the one opened before the scene runs, so the picture shows the wide
         // active tab first with an inactive one beside it.
         s.tabs.activate(s.tabs.tabs().front().id);
         v = s.build();
         web_page(s, v, "https://www.example.com/a", "secure");
       }},
      {"small-window", [](ShellState& s, Value& v) {
         s.in.window.kind = win::app::WindowKind::Small;
         v = s.build();
         web_page(s, v, "https://example.com/", "secure");
       }, 520, 400},
      {"overview", [](ShellState& s, Value& v) {
         s.settings.profile_spaces = false;
         s.profiles.profiles.push_back({"work", "Công việc", "#D47A4F", 0});
         for (int i = 0; i < 4; ++i) s.open("https://s" + std::to_string(i) + ".vn/", "Trang số " + std::to_string(i));
         s.open("https://mail.vn/", "Hộp thư", false, "work");
         s.open("https://bi.mat/", "Bí mật", true);
         s.tabs.activate(s.tabs.tabs().front().id);
         v = s.build();
       }, 1280, 800, [](PageHarness& p) {
         p.key("A", "ctrl shift");
         p.deliver(Value{{"type", "overviewReady"}});
         // Longer than the 650 ms the flight tests allow, so the picture is taken after the cards
         // have come to rest.
         p.advance(700);
       }},
  };
  for (const auto& scene : scenes) {
    for (bool dark : {false, true}) {
      // A new page and a new state for each picture, so nothing a scene did, such as an open find
      // bar or another layout, can show up in the next one.
      PageOptions o;
      o.width = scene.width;
      o.height = scene.height;
      PageHarness page(o);
      ShellState s;
      // The theme is part of the settings, so it has to be set before the state is built. Scenes
      // that build again keep it, because it stays in the model.
      s.settings.theme = dark ? core::settings::Theme::Dark : core::settings::Theme::Light;
      s.open("https://www.example.com/", "Ví dụ");
      Value v = s.build();
      scene.set(s, v);
      page.deliver(v);
      if (scene.after) scene.after(page);
      // Moves the page's clock on so that its opening transitions are over, or the same scene
      // could be caught at different moments from run to run.
      page.advance(400);
      // The name holds the scene and the theme, as in "toolbar-secure-dark". Two scenes of the
      // same name would write to the same one, so names must differ.
      page.screenshot(std::string("toolbar-") + scene.name + (dark ? "-dark" : "-light"));
      // The only check made in this test: the address bar exists, whatever the scene. How the
      // pictures look is left to the person who opens them.
      EXPECT_TRUE(page.exists("#omnibox")) << scene.name;
    }
  }
}

}  // namespace
}  // namespace talvo_browser::testing::ui
