/*
 * Runs a table of hosts through without_www in both modes and compares each result.
 */
#include "core/text.h"

#include <gtest/gtest.h>

namespace talvo_browser::core::text {
namespace {

TEST(Text, WithoutWwwTakesOnlyLeadingLabels) {
  struct Case {
    std::string_view host, one, every;
  };
  const Case cases[] = {
      {"www.example.com", "example.com", "example.com"},
      {"WWW.Example.com", "WWW.Example.com", "WWW.Example.com"},
      {"www.www.example.com", "www.example.com", "example.com"},
      {"example.com", "example.com", "example.com"},
      {"wwwexample.com", "wwwexample.com", "wwwexample.com"},
      {"a.www.example.com", "a.www.example.com", "a.www.example.com"},
      {"www", "www", "www"},
      {"www.", "", ""},
      {"www.www.", "www.", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // A failed EXPECT lets the loop go on, so the printed host tells which row failed.
    EXPECT_EQ(without_www(c.host, WwwLabels::One), c.one) << c.host;
    EXPECT_EQ(without_www(c.host, WwwLabels::Every), c.every) << c.host;
  }
}

}  // namespace
}  // namespace talvo_browser::core::text
