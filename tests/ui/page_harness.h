#pragma once
// One of the program's own pages in the real engine, offscreen, with the test playing the
// program's side: the page is served through the program's scheme server from an embedded
// table, gets the chrome views' start-up script, and runs on a fake clock installed before
// any of its scripts. The test delivers messages as the program would, reads the commands the
// page posts (and may answer them as they arrive), drives time, reads the DOM and takes
// screenshots. A page that reports a uiError or writes an error to its console fails the test
// unless the test took the error itself.
//
//   PageHarness page;                                   // talvo://localhost/shell, 1280 x 800
//   page.deliver(state);                                // __talvoReceive(state)
//   EXPECT_EQ(page.text("#tabs-h .tab.active .title"), "Tab mới");
//   page.click("#h-newtab");
//   EXPECT_EQ(page.take_commands("newTab").size(), 1u);
//   page.advance(480);                                  // the page's timers, not the wall clock
//   page.screenshot("shell-horizontal-light");          // into TALVO_SCREENSHOT_DIR

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"
#include "platform/assets.h"
#include "platform/web_view.h"
#include "platform/window.h"

namespace talvo_browser::win::app {
struct ImageStore;
}

namespace talvo_browser::testing::ui {

// 2026-01-05 09:00:00 UTC, a Monday.
inline constexpr std::int64_t kClockStartMs = 1767603600000;

struct PageOptions {
  std::string url = "talvo://localhost/shell";
  double width = 1280;  // the window's client size, logical pixels
  double height = 800;
  // The page's environment: the chrome views' one sees /shell, /popup, /sidepanel and /mini;
  // any other name is a content environment (the internal pages).
  std::string environment = "talvo-ui";
  // The files the scheme serves; the program's own table when null.
  const platform::AssetTable* assets = nullptr;
  // Construction waits until the page posts this command (it is recorded like any other);
  // with an empty text it waits for the first navigation to complete.
  std::string ready_command = "ready";
  std::int64_t clock_ms = kClockStartMs;  // Date.now() at the start
  // The first state that the scheme gives an internal page's document to carry, as the program
  // does for the new-tab page (JSON text); none when empty.
  std::string first_state;
};

class PageHarness {
 public:
  explicit PageHarness(PageOptions options = {});
  ~PageHarness();
  PageHarness(const PageHarness&) = delete;
  PageHarness& operator=(const PageHarness&) = delete;

  // ---- The page.
  // The script's value as JSON text ("null" for undefined); "error" (and a failure) when it threw.
  std::string eval(std::string_view script);
  core::json::Value value(std::string_view script);
  // The first element matching the selector: its textContent, an attribute, whether it exists.
  std::string text(std::string_view selector);
  std::string attribute(std::string_view selector, std::string_view name);
  bool exists(std::string_view selector);
  bool has_class(std::string_view selector, std::string_view cls);
  int count(std::string_view selector);

  // ---- The program's side.
  // Runs the message in the page exactly as the program does (core::ipc::receive_script).
  void deliver(const core::json::Value& message);
  void deliver(std::string_view json_text);
  void deliver(const char* json_text) { deliver(std::string_view(json_text)); }
  // Every command the page posted since the last take, oldest first, parsed; with a name, only
  // those (the others stay for a later take). uiError and uiSlow reports are never among them. The
  // messages of the scripts given to web pages ({"t": tag, ...}) count as commands named by
  // their tag.
  std::vector<core::json::Value> take_commands();
  std::vector<core::json::Value> take_commands(std::string_view cmd);
  // Called with each command of that name as it arrives, before the test takes it: the place
  // to answer as the native side would. From there deliver() only sends (the loop cannot be
  // waited on); every other call waits for the page.
  void answer(std::string cmd, std::function<void(const core::json::Value&)> reply);

  // ---- Time. The page's Date.now, new Date(), performance.now, timers and animation frames
  // follow the fake clock only (a frame is due every 16 ms); CSS motion runs on real time.
  // Moves the clock on, running every timer and frame that falls due on the way, in order.
  void advance(int ms);
  // Lets the engine lay out and paint (real time, the fake clock stands still).
  void settle(int ms = 50);

  // ---- Input, as DOM events dispatched on the first element matching the selector (at its
  // centre unless told otherwise). Pointer events carry pointerId 1 and a mouse pointer type.
  void click(std::string_view selector);
  void pointer(std::string_view type, std::string_view selector, double dx = 0, double dy = 0, int button = 0,
               int buttons = 1);
  void pointer_at(std::string_view type, double x, double y, int button = 0, int buttons = 1);
  // A key-down and key-up on the focused element; `code` is the US layout's physical key.
  void key(std::string_view key, std::string_view modifiers = "");  // modifiers: "ctrl shift alt"

  // ---- The window.
  void resize(double width, double height);
  platform::WebView& view();
  platform::Window& window();
  // The pictures the scheme serves under /favicon/ and /thumb/.
  win::app::ImageStore& images();

  // ---- Screenshots. With TALVO_SCREENSHOT_DIR set, writes <dir>/<name>@<scale>x.jpg after
  // the page's own motion has had time to end; without it, does nothing.
  void screenshot(std::string_view name);

  // ---- Errors: uiError reports and console errors so far; taking them keeps them from
  // failing the test.
  std::vector<std::string> take_errors();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvo_browser::testing::ui
