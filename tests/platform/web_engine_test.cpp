/*
 * Pins where html_with_policy puts the policy's meta element in a page and how it escapes the
 * policy text.
 */
#include "platform/web_engine.h"

#include <gtest/gtest.h>

namespace talvo_browser::platform {
namespace {

constexpr std::string_view kPolicy = "script-src 'self'";
constexpr std::string_view kElement = R"(<meta http-equiv="Content-Security-Policy" content="script-src 'self'">)";

TEST(HtmlWithPolicy, ThePolicyComesFirstInTheHead) {
  const std::string e(kElement);
  // The element goes right after the whole head start tag, in either letter case and with
  // attributes. Without a head it follows the doctype, without a doctype it opens the page, and an
  // empty page becomes the element alone.
  const std::pair<std::string_view, std::string> cases[] = {
      {"<!doctype html><html><head><meta charset=utf-8><script>x</script></head></html>",
       "<!doctype html><html><head>" + e + "<meta charset=utf-8><script>x</script></head></html>"},
      {"<!DOCTYPE html>\n<HTML lang=vi>\n<HEAD data-x=\"1\">\n<title>t</title>",
       "<!DOCTYPE html>\n<HTML lang=vi>\n<HEAD data-x=\"1\">" + e + "\n<title>t</title>"},
      // Neither <header> nor a head-less page takes it in the wrong place, nor before the
      // doctype (quirks mode).
      {"<!doctype html><body><header>x</header><script>y</script>",
       "<!doctype html>" + e + "<body><header>x</header><script>y</script>"},
      {"<p>bare</p>", e + "<p>bare</p>"},
      {"", e},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(html_with_policy(in, kPolicy), out) << in;
}

TEST(HtmlWithPolicy, ThePolicyCannotLeaveItsAttribute) {
  // The quote, "<" and "&" become entities. A bare ">" may stay, because it can't end a quoted
  // attribute value.
  EXPECT_EQ(html_with_policy("<head>", "a\"><script>b&"),
            R"(<head><meta http-equiv="Content-Security-Policy" content="a&quot;>&lt;script>b&amp;">)");
}

}  // namespace
}  // namespace talvo_browser::platform
