/*
 * Runs one page of the program in the real web engine and gives tests plain blocking calls to
 * drive it. The constructor serves the page's assets, opens a window and a view, installs a fake
 * clock and event helpers, and waits until the page is ready. Whatever the page posts or logs
 * lands in an Observer, which sorts it into commands, errors and marks. Callbacks of the engine
 * arrive only while the event loop runs, so calls start something and then spin the loop until it
 * has answered. Reading commands or errors first sends a numbered mark through the page, so
 * earlier messages are in. Errors nobody has taken fail the test when the harness is destroyed.
 */
#include "page_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

#include "browser_ui_assets.h"
#include "core/ipc/report_hook.h"
#include "core/ipc/scripts.h"
#include "core/json/json.h"
#include "platform/web_engine.h"
#include "qt_test_support.h"
#include "test_support.h"
#include "win/app/chrome/chrome_windows.h"
#include "win/state/state.h"
#include "win/sys/scheme_server.h"

namespace talvo_browser::testing::ui {
namespace {

namespace json = core::json;
using testing::qt::real_platform;
using testing::qt::run_for;
using testing::qt::run_until;

// The tag of the message flush() sends through the page. The observer counts it and keeps it out
// of the commands.
constexpr std::string_view kMark = "__harnessMark";

// The engine may run document scripts before the root element exists; the start script tags
// the root, so it waits for it (the parser inserts it before running any script of the page).
std::string at_root(const std::string& source) {
  // If the root is already there, the source runs at once. Otherwise the observer disconnects
  // before it runs the source, so later changes to the document cannot run it twice.
  return "(function(){var run=function(){\n" + source +
         "\n};if(document.documentElement){run();return;}"
         "var o=new MutationObserver(function(){if(document.documentElement){o.disconnect();run();}});"
         "o.observe(document,{childList:true});})();";
}

// Date, performance.now, timers and animation frames on a clock that only advance() moves.
// Installed first, so the page's scripts never see the real ones.
std::string clock_script(std::int64_t start_ms) {
  // Timers sit in one map and run only inside advance(), by due time and then by age. Time moves
  // to each timer's due moment before its callback, so advance(5000) runs a 1000 ms interval five
  // times and each run sees its own time. Timers added by callbacks run too if due within the
  // limit; 100000 runs end the call with an error. Frames fall on 16 ms steps: 20 ms in, the next
  // is due after 12. A throwing callback is reported and the rest still run.
  return R"JS((function () {
  'use strict';
  if (window.__talvoClock) return;
  var realSetTimeout = window.setTimeout.bind(window);
  var RealDate = window.Date;
  var start = )JS" +
         std::to_string(start_ms) +
         R"JS(;
  var mono0 = Math.floor(performance.now());
  var mono = mono0;
  var timers = new Map();
  var nextId = 1, order = 0;
  function add(kind, fn, delay, args) {
    var id = nextId++;
    var d = Number(delay);
    if (!(d > 0)) d = 0;
    if (kind === 'frame') d = 16 - ((mono - mono0) % 16) || 16;
    timers.set(id, { due: mono + d, order: order++, kind: kind, fn: fn, args: args, every: kind === 'interval' ? Math.max(d, 1) : 0 });
    return id;
  }
  function clear(id) { timers.delete(id); }
  window.setTimeout = function (fn, delay) { return add('timeout', fn, delay, Array.prototype.slice.call(arguments, 2)); };
  window.setInterval = function (fn, delay) { return add('interval', fn, delay, Array.prototype.slice.call(arguments, 2)); };
  window.clearTimeout = clear;
  window.clearInterval = clear;
  window.requestAnimationFrame = function (fn) { return add('frame', fn, 0, []); };
  window.cancelAnimationFrame = clear;
  function FakeDate() {
    if (!new.target) return new RealDate(start + (mono - mono0)).toString();
    var args = arguments.length ? Array.prototype.slice.call(arguments) : [start + (mono - mono0)];
    return Reflect.construct(RealDate, args, new.target);
  }
  FakeDate.prototype = RealDate.prototype;
  FakeDate.now = function () { return start + (mono - mono0); };
  FakeDate.parse = RealDate.parse;
  FakeDate.UTC = RealDate.UTC;
  window.Date = FakeDate;
  Object.defineProperty(performance, 'now', { value: function () { return mono; }, configurable: true, writable: true });
  function next(limit) {
    var best = null, bestId = 0;
    timers.forEach(function (t, id) {
      if (t.due <= limit && (!best || t.due < best.due || (t.due === best.due && t.order < best.order))) { best = t; bestId = id; }
    });
    if (best) best.id = bestId;
    return best;
  }
  window.__talvoClock = Object.freeze({
    advance: function (ms) {
      var limit = mono + Math.max(0, Number(ms) || 0);
      for (var runs = 0; ; runs++) {
        if (runs > 100000) throw new Error('fake clock: timers keep adding timers that are due at once');
        var t = next(limit);
        if (!t) break;
        if (t.due > mono) mono = t.due;
        if (t.every) { t.due += t.every; t.order = order++; } else timers.delete(t.id);
        try {
          if (t.kind === 'frame') t.fn(mono);
          else if (typeof t.fn === 'function') t.fn.apply(window, t.args);
        } catch (e) {
          // As the engine would report an error thrown by a timer of the page.
          if (window.reportError) window.reportError(e); else realSetTimeout(function () { throw e; }, 0);
        }
      }
      mono = limit;
      return timers.size;
    },
    pending: function () { return timers.size; }
  });
})();)JS";
}

// Event helpers of the tests, in the page.
constexpr std::string_view kInputScript = R"JS((function () {
  if (window.__harnessInput) return;
  function at(sel, dx, dy) {
    var el = document.querySelector(sel);
    if (!el) throw new Error('no element for ' + sel);
    var r = el.getBoundingClientRect();
    return { el: el, x: r.left + r.width / 2 + dx, y: r.top + r.height / 2 + dy };
  }
  function pointer(type, el, x, y, button, buttons) {
    var init = { bubbles: true, cancelable: true, composed: true, clientX: x, clientY: y, screenX: x, screenY: y,
                 button: button, buttons: buttons, pointerId: 1, pointerType: 'mouse', isPrimary: true, view: window };
    var mouse = { pointerdown: 'mousedown', pointerup: 'mouseup', pointermove: 'mousemove' }[type];
    el.dispatchEvent(new PointerEvent(type, init));
    if (mouse) el.dispatchEvent(new MouseEvent(mouse, init));
    if (type === 'pointerup' && button === 1) el.dispatchEvent(new MouseEvent('auxclick', init));
    if (type === 'pointerup' && button === 2) el.dispatchEvent(new MouseEvent('contextmenu', init));
  }
  window.__harnessInput = {
    pointer: function (type, sel, dx, dy, button, buttons) {
      var p = at(sel, dx, dy);
      pointer(type, p.el, p.x, p.y, button, type === 'pointerup' ? 0 : buttons);
    },
    pointerAt: function (type, x, y, button, buttons) {
      var el = document.elementFromPoint(x, y) || document.body;
      pointer(type, el, x, y, button, type === 'pointerup' ? 0 : buttons);
    },
    click: function (sel) {
      var p = at(sel, 0, 0);
      pointer('pointerdown', p.el, p.x, p.y, 0, 1);
      pointer('pointerup', p.el, p.x, p.y, 0, 0);
      p.el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, composed: true, clientX: p.x,
                                                  clientY: p.y, button: 0, detail: 1, view: window }));
    },
    key: function (key, mods) {
      // The physical key of a US layout: letters and digits by their key, the rest named alike.
      var code = /^[a-z]$/i.test(key) ? 'Key' + key.toUpperCase() : /^[0-9]$/.test(key) ? 'Digit' + key :
        key === ',' ? 'Comma' : key;
      var init = { key: key, code: code, bubbles: true, cancelable: true, ctrlKey: /ctrl/.test(mods),
                   shiftKey: /shift/.test(mods), altKey: /alt/.test(mods), metaKey: /meta/.test(mods) };
      var target = document.activeElement || document.body;
      target.dispatchEvent(new KeyboardEvent('keydown', init));
      target.dispatchEvent(new KeyboardEvent('keyup', init));
    }
  };
})();)JS";

// Turns text into a JSON string, which also serves as a JavaScript literal, so quotes or
// backslashes in a selector cannot end the literal early.
std::string quoted(std::string_view text) { return json::Value(std::string(text)).dump(); }

// A command's name, or the tag of a message of the scripts given to web pages; empty for
// anything else.
std::string name_of(const json::Value& message) {
  // A bare string, number or array has no name and gives the empty result, which the observer
  // treats as an error.
  if (!message.is_object()) return {};
  // "cmd" is tried first; if it is missing or not a string, "t" gets its turn.
  for (const char* key : {"cmd", "t"}) {
    auto it = message.find(key);
    if (it != message.end() && it->is_string()) return it->get<std::string>();
  }
  return {};
}

// One data folder per environment name for the whole test program; the engine keeps the
// environments themselves (and ends them before the folders go).
std::shared_ptr<platform::WebEnvironment> environment_named(const std::string& name) {
  static std::map<std::string, std::unique_ptr<TempDir>> folders;
  // The lookup creates an empty slot for a new name, and the next line fills it. Later harnesses
  // with the same name find the same folder.
  auto& folder = folders[name];
  if (!folder) folder = std::make_unique<TempDir>();
  auto env = real_platform().web().environment({name, *folder / "web"});
  if (!env) {
    // The test is marked as failed here and the caller gets null, on which the constructor stops
    // early.
    ADD_FAILURE() << env.error().message();
    return nullptr;
  }
  return *env;
}

// Collects errors instead of failing at once, so a test that expects some can take them before the
// harness is destroyed.
class Observer final : public platform::WebViewObserver {
 public:
  void on_navigation_completed(const platform::NavigationCompleted& r) override {
    // Set for a failed load as well, so the constructor's wait ends with the recorded error and
    // does not run into its time limit.
    completed = true;
    if (!r.success) errors.push_back("the page did not load: " + r.url);
  }
  void on_message(const platform::PageMessage& m) override {
    auto parsed = json::parse(m.text);
    const std::string cmd = parsed ? name_of(*parsed) : std::string();
    // Text that is not JSON also arrives here with an empty name. After this return the parsed
    // value is known to hold an object, which the lines below rely on.
    if (cmd.empty()) {
      errors.push_back("the page posted what is not a command: " + m.text);
      return;
    }
    // Marks are noted and dropped, so a test never sees them among the commands.
    if (cmd == kMark) {
      marks = (*parsed).value("n", 0);
      return;
    }
    if (cmd == "uiError") {
      errors.push_back("uiError: " + (*parsed).value("message", std::string()));
      return;
    }
    // A long-task report tells of the machine's load, not of what the page did.
    if (cmd == "uiSlow") return;
    // The command is stored before its reply runs, so take_commands() also returns commands that
    // were answered.
    commands.push_back(*parsed);
    auto reply = replies.find(cmd);
    if (reply != replies.end()) {
      // While this is set, deliver() hands over its script without waiting. A wait here would spin
      // the loop from within one of its own callbacks.
      in_reply = true;
      reply->second(*parsed);
      in_reply = false;
    }
  }
  void on_console_message(const platform::ConsoleMessage& m) override {
    // Warnings and plain logs are ignored; only the error level can fail a test.
    if (m.level == platform::ConsoleLevel::Error) {
      errors.push_back("console: " + m.text + " (" + m.source + ":" + std::to_string(m.line) + ")");
    }
  }
  void on_process_failed(const platform::ProcessFailed&) override { errors.push_back("the page's process failed"); }

  bool completed = false;
  bool in_reply = false;  // the loop is running the observer: nothing may wait on it
  // The number of the last mark that came back, which flush() compares with the one it sent.
  int marks = 0;
  std::vector<json::Value> commands;
  std::vector<std::string> errors;
  std::map<std::string, std::function<void(const json::Value&)>, std::less<>> replies;
};

}  // namespace

// Members are destroyed from last to first, so the view goes before the window it was made in, and
// both go before this struct lets go of the environment, the observer and the images.
struct PageHarness::Impl {
  PageOptions options;
  std::shared_ptr<win::app::ImageStore> images = std::make_shared<win::app::ImageStore>();
  std::shared_ptr<Observer> observer = std::make_shared<Observer>();
  std::shared_ptr<platform::WebEnvironment> environment;
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<platform::WebView> view;
  // Raised before use, so the first mark is 1 and the observer's starting 0 can never pass for an
  // answer.
  int marks_sent = 0;

  // Everything the page posted before now has arrived.
  void flush() {
    // Without a view the constructor has already reported a failure, and there is no page to wait
    // for.
    if (!view) return;
    // A number of its own for each flush keeps a late mark from ending the wrong wait: the third
    // flush sends 3, and a 2 that is still under way does not satisfy it. This rests on messages
    // arriving in the order they were posted.
    const int n = ++marks_sent;
    // The one channel every document has, the program's own and a site's alike.
    view->execute_script("window.__talvoSend({t:'" + std::string(kMark) + "',n:" + std::to_string(n) + "})");
    EXPECT_TRUE(run_until([&] { return observer->marks >= n; })) << "the page's messages did not arrive";
  }
};

// Each step that can fail reports it and returns, leaving the later members null. Most methods
// check for that, so a test goes on to fail and not to crash at its next call.
PageHarness::PageHarness(PageOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  platform::Platform& p = real_platform();
  const platform::AssetTable& table = impl_->options.assets ? *impl_->options.assets : assets::browser_ui();
  win::sys::FirstState first_state;
  // Left empty, the option gives the scheme server no first state function at all. Otherwise every
  // request for it gets the same text, whatever the two arguments are.
  if (!impl_->options.first_state.empty()) {
    first_state = [text = impl_->options.first_state](std::string_view, std::string_view) { return std::optional(text); };
  }
  // Set before the view is created, because the view begins to load its address at once and needs
  // the handler for it. The images are shared with the handler, but the asset table is held by
  // reference and must outlive it.
  p.web().set_scheme_handler([&table, images = impl_->images, first_state](const platform::SchemeRequest& r) {
    return win::sys::answer_scheme(r, table, *images, {}, first_state);
  });
  impl_->environment = environment_named(impl_->options.environment);
  if (!impl_->environment) return;

  platform::WindowOptions w;
  w.title = "Talvo Browser";
  w.inner_size = {impl_->options.width, impl_->options.height};
  w.decorations = false;
  auto made = p.windows().create_window(w);
  if (!made) {
    ADD_FAILURE() << made.error().message();
    return;
  }
  impl_->window = std::move(*made);
  impl_->window->show();

  platform::WebViewOptions v;
  v.bounds = {0, 0, impl_->options.width, impl_->options.height};
  v.url = impl_->options.url;
  v.observer = impl_->observer;
  v.default_context_menus = false;
  // The clock stands ahead of the start script, so timers set there are already on fake time. The
  // input helpers only define functions and do nothing until a test calls them.
  v.document_scripts = {{clock_script(impl_->options.clock_ms), false},
                        {at_root(win::app::ui_start_script(false)), false},
                        {std::string(kInputScript), false}};
  auto view = impl_->environment->create_view(*impl_->window, std::move(v));
  if (!view) {
    ADD_FAILURE() << view.error().message();
    return;
  }
  impl_->view = std::move(*view);
  const std::string& ready = impl_->options.ready_command;
  // Waits for the ready command, or just for the load if none is named. A finished load with
  // errors also ends the wait, so a broken page fails quickly; the destructor then reports those
  // errors. The ready command is only looked at here and stays in the list for the test to take.
  const bool loaded = run_until([&] {
    if (ready.empty()) return impl_->observer->completed;
    for (const auto& c : impl_->observer->commands) {
      if (name_of(c) == ready) return true;
    }
    return !impl_->observer->errors.empty() && impl_->observer->completed;
  });
  EXPECT_TRUE(loaded) << "the page " << impl_->options.url << " did not post " << ready;
}

// The flush brings in what the page has posted, but console errors come by another way that the
// mark does not cover, hence the short wait after it.
PageHarness::~PageHarness() {
  if (impl_->view) {
    impl_->flush();
    run_for(30);  // a console error written just now
  }
  for (const auto& e : impl_->observer->errors) ADD_FAILURE() << impl_->options.url << ": " << e;
}

// Blocks until the engine has answered and returns the result as JSON text. Failures give the bare
// word error, which is not valid JSON, so value() fails on it as well. It must not be called from
// a reply set with answer(), because it spins the loop.
std::string PageHarness::eval(std::string_view script) {
  if (!impl_->view) return "error";
  // The outer optional tells whether the engine has answered at all, and the Result inside tells
  // whether the script succeeded.
  std::optional<Result<std::string>> got;
  impl_->view->evaluate_script(script, [&](Result<std::string> r) { got = std::move(r); });
  EXPECT_TRUE(run_until([&] { return got.has_value(); })) << script;
  if (!got) return "error";
  if (!*got) {
    ADD_FAILURE() << "the script failed: " << got->error().message() << "\n" << script;
    return "error";
  }
  return **got;
}

// Text that does not parse fails the test and gives null, so a script that failed in eval() is
// reported twice.
json::Value PageHarness::value(std::string_view script) {
  auto parsed = json::parse(eval(script));
  if (!parsed) {
    ADD_FAILURE() << "not JSON: " << script;
    return nullptr;
  }
  return *parsed;
}

std::string PageHarness::text(std::string_view selector) {
  json::Value v =
      value("(function(){var e=document.querySelector(" + quoted(selector) + ");return e?e.textContent:null;})()");
  // The script returns null for a missing element, which is a failure, while an element without
  // text gives an empty string and passes.
  if (!v.is_string()) {
    ADD_FAILURE() << "no element for " << selector;
    return {};
  }
  return v.get<std::string>();
}

std::string PageHarness::attribute(std::string_view selector, std::string_view name) {
  json::Value v = value("(function(){var e=document.querySelector(" + quoted(selector) + ");return e?e.getAttribute(" +
                        quoted(name) + "):null;})()");
  // Unlike text(), a missing element is no failure here: it gives an empty string, just as a
  // missing attribute does. Use exists() where the difference matters.
  return v.is_string() ? v.get<std::string>() : std::string();
}

bool PageHarness::exists(std::string_view selector) {
  return eval("document.querySelector(" + quoted(selector) + ")!==null") == "true";
}

// A missing element counts as not having the class, so a test that expects false also passes when
// the selector matches nothing.
bool PageHarness::has_class(std::string_view selector, std::string_view cls) {
  return eval("(function(){var e=document.querySelector(" + quoted(selector) + ");return !!e&&e.classList.contains(" +
              quoted(cls) + ");})()") == "true";
}

int PageHarness::count(std::string_view selector) {
  return value("document.querySelectorAll(" + quoted(selector) + ").length").get<int>();
}

// Outside a reply this returns only after the page has run the script, so the test can look at the
// result on its next line.
void PageHarness::deliver(const json::Value& message) {
  if (impl_->observer->in_reply) {
    // Scripts run in the order they are given, so this one still comes before anything the
    // test runs after the answer.
    if (impl_->view) impl_->view->execute_script(core::ipc::receive_script(message));
    return;
  }
  // The added true gives the script a plain value to return, whatever the receiving code itself
  // evaluates to.
  eval(core::ipc::receive_script(message) + " true");
}

void PageHarness::deliver(std::string_view json_text) {
  auto parsed = json::parse(json_text);
  // The assertion leaves only this function; the calling test is marked as failed but runs on.
  ASSERT_TRUE(parsed) << json_text;
  deliver(*parsed);
}

// Hands over all commands since the last call and leaves the list empty, so each command is
// returned once.
std::vector<json::Value> PageHarness::take_commands() {
  impl_->flush();
  return std::exchange(impl_->observer->commands, {});
}

std::vector<json::Value> PageHarness::take_commands(std::string_view cmd) {
  impl_->flush();
  std::vector<json::Value> taken;
  std::vector<json::Value> kept;
  // Commands with other names stay in the list in their old order for a later call. This is how a
  // test can check one kind and then drop the rest.
  for (auto& c : impl_->observer->commands) (name_of(c) == cmd ? taken : kept).push_back(std::move(c));
  impl_->observer->commands = std::move(kept);
  return taken;
}

// The reply runs inside the observer's callback each time the command arrives. It may call
// deliver(), but nothing that waits for the page, such as eval() or take_commands(). A second call
// for the same command replaces the first reply.
void PageHarness::answer(std::string cmd, std::function<void(const json::Value&)> reply) {
  impl_->observer->replies[std::move(cmd)] = std::move(reply);
}

// When this returns, the timers due in that span have run. It moves only the scripts' clock:
// loading and style transitions go on in real time and need settle().
void PageHarness::advance(int ms) { eval("window.__talvoClock.advance(" + std::to_string(ms) + ")"); }

// Lets real time pass while the loop runs; the page's fake clock stands still meanwhile.
void PageHarness::settle(int ms) { run_for(ms); }

// Sends the whole sequence of press, release and click to the middle of the element. The events go
// straight to it even if something else covers it. A selector without a match throws in the page,
// which fails the test.
void PageHarness::click(std::string_view selector) {
  eval("window.__harnessInput.click(" + quoted(selector) + ");true");
}

// dx and dy count from the element's centre, not from its corner. A pointerup always reports no
// held buttons, whatever is passed, and a release of the secondary button also sends a contextmenu
// event. No click is added; click() does that.
void PageHarness::pointer(std::string_view type, std::string_view selector, double dx, double dy, int button,
                          int buttons) {
  eval("window.__harnessInput.pointer(" + quoted(type) + "," + quoted(selector) + "," + std::to_string(dx) + "," +
       std::to_string(dy) + "," + std::to_string(button) + "," + std::to_string(buttons) + ");true");
}

// Takes viewport coordinates and sends the event to whatever lies on top there, so covering
// elements count, unlike in pointer(). A point outside the viewport goes to the body.
void PageHarness::pointer_at(std::string_view type, double x, double y, int button, int buttons) {
  eval("window.__harnessInput.pointerAt(" + quoted(type) + "," + std::to_string(x) + "," + std::to_string(y) + "," +
       std::to_string(button) + "," + std::to_string(buttons) + ");true");
}

// Goes to the focused element, or to the body if none has the focus, as a keydown followed at once
// by a keyup. The modifiers are searched for the words ctrl, shift, alt and meta, so "ctrl+shift"
// sets both.
void PageHarness::key(std::string_view key, std::string_view modifiers) {
  eval("window.__harnessInput.key(" + quoted(key) + "," + quoted(modifiers) + ");true");
}

// Takes the size in the page's own units. The window needs physical pixels and the view does not,
// so only the window's size is scaled.
void PageHarness::resize(double width, double height) {
  if (!impl_->window || !impl_->view) return;
  // A scale that is not positive counts as 1, so the window never gets an empty size. At a scale
  // of 1.5, a width of 384 becomes 576 physical pixels.
  const double scale = impl_->window->scale_factor() > 0 ? impl_->window->scale_factor() : 1.0;
  platform::PhysicalPoint origin = impl_->window->client_origin();
  // The current origin is passed back in, so the window keeps its place and only its size changes.
  impl_->window->set_client_rect({origin.x, origin.y, static_cast<std::int32_t>(std::lround(width * scale)),
                                  static_cast<std::int32_t>(std::lround(height * scale))});
  impl_->view->set_bounds({0, 0, width, height});
  // The page needs the loop to answer, so this polls rather than waits inside run_until.
  const std::string want = std::to_string(static_cast<int>(width)) + "," + std::to_string(static_cast<int>(height));
  bool taken = false;
  // The engine takes the new size some time later. This asks up to 250 times with 20 ms between,
  // so at least five seconds pass before the test fails.
  for (int i = 0; i < 250 && !taken; ++i) {
    taken = value("window.innerWidth + ',' + window.innerHeight") == want;
    if (!taken) run_for(20);
  }
  EXPECT_TRUE(taken) << "the page did not take the size " << want;
  settle();
}

// This and window() may be called only after a constructor that succeeded; they have no empty
// result to give. The harness keeps ownership, so the references end with it.
platform::WebView& PageHarness::view() { return *impl_->view; }
platform::Window& PageHarness::window() { return *impl_->window; }
win::app::ImageStore& PageHarness::images() { return *impl_->images; }

void PageHarness::screenshot(std::string_view name) {
  const char* dir = std::getenv("TALVO_SCREENSHOT_DIR");
  // Without the folder in the environment this does nothing, so tests that write screenshots also
  // run where no pictures are wanted.
  if (dir == nullptr || *dir == '\0' || !impl_->view) return;
  run_for(700);  // transitions and entrances run on the engine's clock
  // The ratio goes into the file name rounded to a whole number, so 1.5 is written as "@2x", and
  // pictures from screens of different density can lie side by side.
  const json::Value dpr = value("window.devicePixelRatio");
  const double ratio = dpr.is_number() ? dpr.get<double>() : 1.0;
  std::optional<Result<std::vector<std::uint8_t>>> got;
  impl_->view->capture_preview([&](Result<std::vector<std::uint8_t>> r) { got = std::move(r); });
  ASSERT_TRUE(run_until([&] { return got.has_value(); }));
  ASSERT_TRUE(*got) << got->error().message();
  std::string scale = std::to_string(static_cast<int>(std::lround(ratio)));
  std::ofstream out(std::string(dir) + "/" + std::string(name) + "@" + scale + "x.jpg", std::ios::binary);
  out.write(reinterpret_cast<const char*>((*got)->data()), static_cast<std::streamsize>((*got)->size()));
}

// Taking the errors keeps the destructor from reporting them, so a test that provokes some must
// call this last. The extra wait is for console errors, which the flush does not cover.
std::vector<std::string> PageHarness::take_errors() {
  impl_->flush();
  run_for(30);
  return std::exchange(impl_->observer->errors, {});
}

}  // namespace talvo_browser::testing::ui
