// Every page of the program under the policy its scheme sends: the policy stands first in the
// document, and a script slipped into the page by any route does not run there.
#include <gtest/gtest.h>

#include "core/json/json.h"
#include "page_harness.h"
#include "platform/assets.h"
#include "qt_test_support.h"

namespace talvo_browser::testing::ui {
namespace {

struct Served {
  const char* url;
  const char* environment;
  const char* ready;
};

constexpr Served kPages[] = {
    {"talvo://localhost/shell", "talvo-ui", "ready"},
    {"talvo://localhost/popup", "talvo-ui", "popupReady"},
    {"talvo://localhost/sidepanel", "talvo-ui", "sidePanel"},
    {"talvo://localhost/mini", "talvo-ui", "miniPlayer"},
    {"talvo://localhost/newtab", "talvo-content", "pageReady"},
    {"talvo://localhost/settings", "talvo-content", "pageReady"},
    {"talvo://localhost/history", "talvo-content", "pageReady"},
    {"talvo://localhost/bookmarks", "talvo-content", "pageReady"},
    {"talvo://localhost/downloads", "talvo-content", "pageReady"},
    {"talvo://localhost/tasks", "talvo-content", "pageReady"},
    {"talvo://localhost/about", "talvo-content", "pageReady"},
    {"talvo://localhost/whatsnew", "talvo-content", "pageReady"},
    {"talvo://localhost/recovery", "talvo-content", "pageReady"},
};

TEST(PagePolicy, NoSlippedScriptRunsOnAnyPage) {
  for (const Served& s : kPages) {
    SCOPED_TRACE(s.url);
    PageOptions o;
    o.url = s.url;
    o.environment = s.environment;
    o.ready_command = s.ready;
    PageHarness page(o);
    EXPECT_EQ(page.value("[document.head.firstElementChild.httpEquiv, document.head.firstElementChild.content]"),
              core::json::Value::array({"Content-Security-Policy", std::string(platform::kPagePolicy)}));
    EXPECT_EQ(page.value(qt::kSmuggleScripts), true);
    page.settle(100);
    EXPECT_EQ(page.eval(qt::kSmuggledNames), "\"[]\"");
    // The engine says what it refused; nothing else went wrong on the page.
    for (const std::string& e : page.take_errors()) EXPECT_NE(e.find("Content Security Policy"), std::string::npos) << e;
  }
}

}  // namespace
}  // namespace talvo_browser::testing::ui
