#pragma once
// The real backend in a test process: one platform for the process (the application object
// can be made only once), the test pages served through the scheme, and a bounded way to run
// the loop until something has happened.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

namespace talvo_browser::testing::qt {

// Made on first use, after setting QT_QPA_PLATFORM=offscreen (and, as root,
// QTWEBENGINE_DISABLE_SANDBOX=1) when they are unset; gone when the tests end. The scheme
// serves the pages under tests/platform/qt/pages at their file names and records what it
// was asked (scheme_requests()).
platform::Platform& real_platform();
std::vector<std::string> scheme_requests();
// Ends that platform now, as the program's exit does. The engine cannot start again in the
// same process, so only a test program of its own calls it.
void end_platform();

// Runs the loop until `done` holds, checking after every event and every 20 ms; false when
// `timeout_ms` passed first (the test then fails with what it waited for).
bool run_until(const std::function<bool()>& done, int timeout_ms = 20000);
// Runs the loop for a while, whatever happens.
void run_for(int ms);

// A shown window of the given size.
std::unique_ptr<platform::Window> make_window(int width = 800, int height = 600);

// A fresh environment with its own data folder, kept (with the folder) until the platform
// goes. Names must differ between the tests of one process.
std::shared_ptr<platform::WebEnvironment> make_environment(const std::string& name);

// Tries in the page every way a script slipped into its content would run: an inline script
// element, a handler attribute, a javascript: link, eval and new Function. Each that runs
// leaves its name in window.__smuggled; kSmuggledNames reads them once the page has had a
// moment (the link runs later), "[]" when none ran.
inline constexpr std::string_view kSmuggleScripts = R"js((function () {
  window.__smuggled = [];
  var root = document.documentElement;
  var s = document.createElement('script');
  s.textContent = "window.__smuggled.push('inline')";
  root.appendChild(s);
  var d = document.createElement('div');
  d.setAttribute('onclick', "window.__smuggled.push('handler')");
  root.appendChild(d);
  d.click();
  var a = document.createElement('a');
  a.href = "javascript:void(window.__smuggled.push('link'))";
  root.appendChild(a);
  a.click();
  try { eval("window.__smuggled.push('eval')"); } catch (e) {}
  try { new Function("window.__smuggled.push('function')")(); } catch (e) {}
  return true;
})())js";
inline constexpr std::string_view kSmuggledNames = "JSON.stringify(window.__smuggled)";

// Records what a view reports, for the test to wait on.
class RecordingObserver : public platform::WebViewObserver {
 public:
  void on_navigation_completed(const platform::NavigationCompleted& r) override { completed.push_back(r); }
  void on_source_changed(const std::string& url) override { sources.push_back(url); }
  void on_message(const platform::PageMessage& m) override { messages.push_back(m); }
  void on_process_failed(const platform::ProcessFailed& f) override { failures.push_back(f); }

  // The first message whose text contains `part`, or nullptr.
  const platform::PageMessage* message_with(const std::string& part) const;

  std::vector<platform::NavigationCompleted> completed;
  std::vector<std::string> sources;
  std::vector<platform::PageMessage> messages;
  std::vector<platform::ProcessFailed> failures;
};

}  // namespace talvo_browser::testing::qt
