/*
 * Runs ui_navigation_allowed over a table of addresses, each with the answer it must give, and
 * prints the address when one differs.
 */
#include "win/app/chrome/ui_navigation.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_event_loop.h"

namespace talvo_browser::win::app {
namespace {

TEST(UiNavigation, OnlyTheProgramsOwnOrigin) {
  struct Case {
    std::string_view url;
    bool allowed;
  };
  const Case cases[] = {
      {"talvo://localhost", true},
      {"talvo://localhost/shell", true},
      {"https://talvo.localhost", true},
      {"https://talvo.localhost/settings?x#y", true},
      {"https://talvo.localhost?x", true},
      {"https://talvo.localhost#y", true},
      {"talvo://localhost?x", false},
      {"talvo://localhostx/", false},
      {"https://TALVO.localhost/", false},
      {"https://talvo.localhost:443/", false},
      {"https://talvo.localhost./", false},
      {"https://talvo.localhost.evil.example/", false},
      {"https://user@talvo.localhost/", false},
      {"https://talvo.localhost@evil.example/", false},
      {"http://talvo.localhost/", false},
      {"https://example.com/", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ui_navigation_allowed(c.url), c.allowed) << c.url;
}

}  // namespace
}  // namespace talvo_browser::win::app
