/*
 * Checks what answer_scheme serves on the program's own origin: documents and their files by
 * environment, pictures from the image store, and nothing for foreign origins, other hosts or
 * malformed paths. The fixture holds a small asset table and an image store, and ask() turns a
 * path, an environment and an initiator into a request. A response without a value means that the
 * request was not served. The environment "talvo-ui" is the program's chrome, the others used here
 * belong to tabs.
 */
#include "win/sys/scheme_server.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "win/state/state.h"

namespace talvo_browser::win::sys {
namespace {

using platform::SchemeRequest;

// Only the PNG signature is real and no image data follows; that is enough to be served as
// image/png.
constexpr std::string_view kPng = "\x89PNG\r\n\x1a\nrest";
constexpr std::string_view kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>";

constexpr std::array<platform::UiAsset, 6> kFiles{{
    {"ui/common.css", "text/css", "body{}"},
    {"ui/pages/newtab.html", "text/html; charset=utf-8", "<html><head><title>t</title></head><body></body></html>"},
    {"ui/pages/settings.html", "text/html; charset=utf-8", "<p>settings</p>"},
    {"ui/pages/settings.js", "text/javascript", "1"},
    {"ui/popup/popup.html", "text/html; charset=utf-8", "<p>popup</p>"},
    {"ui/shell/shell.html", "text/html; charset=utf-8", "<p>shell</p>"},
}};

class SchemeServer : public ::testing::Test {
 protected:
  SchemeServer() {
    // Copies the bytes of a literal into a shared, read-only buffer, the form in which the image
    // store keeps pictures.
    auto bytes = [](std::string_view s) {
      return std::make_shared<const std::vector<std::uint8_t>>(s.begin(), s.end());
    };
    images_.thumbnails[1] = bytes(kPng);
    images_.favicons[1] = bytes(kPng);
    // Favicon 2 is an SVG and there is no favicon 3, so the picture table can check both refusals.
    images_.favicons[2] = bytes(kSvg);
    images_.link_images["0123456789abcdef0123"] = bytes(kPng);
    images_.link_images["svg"] = bytes(kSvg);
  }

  std::optional<platform::SchemeResponse> ask(std::string path, std::string environment, std::string initiator,
                                              const FirstState& first_state = {}) {
    SchemeRequest r;
    r.host = "localhost";
    r.path = std::move(path);
    r.method = "GET";
    // Reads r.path, because the parameter has been moved from by now.
    r.url = "https://talvo.localhost" + r.path;
    r.environment = std::move(environment);
    r.initiator = std::move(initiator);
    return answer_scheme(r, table_, images_, {}, first_state);
  }

  platform::AssetTable table_{kFiles};
  app::ImageStore images_;
};

constexpr std::string_view kOwn = "https://talvo.localhost";

TEST_F(SchemeServer, TheNewTabDocumentCarriesTheFirstStateOfItsEnvironment) {
  std::vector<std::pair<std::string, std::string>> asked;
  // Keeps a list of the questions it gets, so that the test can also show for which requests no
  // state is asked.
  const FirstState state = [&](std::string_view page, std::string_view environment) -> std::optional<std::string> {
    asked.emplace_back(page, environment);
    if (page != "newtab" || environment != "talvo-default") return std::nullopt;
    // The title tries to close the script element and open another one.
    return R"({"type":"newtab","title":"</script><script src=x>"})";
  };
  auto carried = ask("/newtab", "talvo-default", "", state);
  ASSERT_TRUE(carried);
  EXPECT_EQ(carried->body,
            "<html><head><title>t</title><script type=\"application/json\" id=\"first-state\">"
            R"({"type":"newtab","title":"\u003c/script>\u003cscript src=x>"})"
            "</script>\n</head><body></body></html>")
      << "no text of the state can end its element";
  // This body was put together for the request and is not in the asset table, so the response has
  // to carry an owner for it.
  EXPECT_TRUE(carried->owner);
  EXPECT_EQ(carried->content_security_policy, platform::kPagePolicy);

  auto plain = ask("/newtab", "talvo-other", "", state);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->body, kFiles[1].body) << "nothing to carry";
  EXPECT_EQ(ask("/settings", "talvo-default", "", state)->body, "<p>settings</p>");
  EXPECT_FALSE(ask("/newtab", "talvo-ui", "", state)) << "no internal page in the chrome";
  EXPECT_EQ(ask("/ui/common.css", "talvo-default", "", state)->body, "body{}");
  // The refused new tab page of "talvo-ui" and the style sheet do not appear, as no state is asked
  // for them. The settings page does appear, although it got nothing to carry.
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{
                       {"newtab", "talvo-default"}, {"newtab", "talvo-other"}, {"settings", "talvo-default"}}));
  // A document without a head still gets it first.
  EXPECT_EQ(with_first_state("<p>x</p>", "{}"), "<script type=\"application/json\" id=\"first-state\">{}</script>\n<p>x</p>");
}

TEST_F(SchemeServer, EachEnvironmentGetsItsOwnDocuments) {
  struct Case {
    std::string_view path;
    std::string_view environment;
    std::optional<std::string_view> body;
  };
  const Case cases[] = {
      {"/shell", "talvo-ui", "<p>shell</p>"},
      {"/popup", "talvo-ui", "<p>popup</p>"},
      {"/ui/common.css", "talvo-ui", "body{}"},
      {"/settings", "talvo-ui", std::nullopt},  // internal pages are for tabs
      {"/settings", "talvo-default", "<p>settings</p>"},
      {"/ui/pages/settings.js", "talvo-default", "1"},
      {"/ui/common.css", "talvo-work", "body{}"},
      {"/shell", "talvo-default", std::nullopt},  // no chrome document in a tab
      {"/ui/shell/shell.html", "talvo-default", std::nullopt},
      {"/ui/shell/shell.html", "talvo-ui", "<p>shell</p>"},
      {"/ui/shell.html", "talvo-ui", std::nullopt},
      {"/missing", "talvo-default", std::nullopt},
      {"/", "talvo-default", std::nullopt},
      {"/settings/x", "talvo-default", std::nullopt},
  };
  for (const Case& c : cases) {
    auto r = ask(std::string(c.path), std::string(c.environment), "");
    // Stops here on a mismatch, since the body expected below is read without a further check.
    ASSERT_EQ(r.has_value(), c.body.has_value()) << c.path << " in " << c.environment;
    if (r) {
      EXPECT_EQ(r->body, *c.body) << c.path;
      // Every document goes out under the program's policy; its files need none.
      EXPECT_EQ(r->content_security_policy, c.body->starts_with("<p>") ? platform::kPagePolicy : "") << c.path;
    }
  }
}

// The browser itself (no initiator) and the program's pages are answered; a web page, a file,
// a sandboxed frame or any look-alike of the origin gets nothing, page, file or picture.
TEST_F(SchemeServer, NothingForAPageOfAnotherOrigin) {
  struct Case {
    std::string_view initiator;
    bool served;
  };
  // The initiator must equal the own origin to the character: a trailing dot, capitals or another
  // scheme already make it foreign.
  const Case cases[] = {
      {"", true},
      {kOwn, true},
      {"https://evil.example", false},
      {"file://", false},
      {"null", false},
      {"https://talvo.localhost.", false},
      {"https://TALVO.localhost", false},
      {"talvo://localhost", false},
  };
  for (const Case& c : cases) {
    for (std::string_view path : {"/settings", "/ui/pages/settings.js", "/ui/common.css"}) {
      EXPECT_EQ(ask(std::string(path), "talvo-default", std::string(c.initiator)).has_value(), c.served)
          << path << " from " << c.initiator;
    }
  }
  EXPECT_FALSE(ask("/shell", "talvo-ui", "https://evil.example").has_value());
}

TEST_F(SchemeServer, PicturesOnlyForTheInternalOriginAndOnlyRaster) {
  struct Case {
    std::string_view path;
    std::string_view initiator;
    bool served;
  };
  // Stricter than for documents: an empty initiator is refused too. The id must be plain digits,
  // so "+1" and "01x" fail although favicon 1 exists, and a number too large for an id or a
  // further segment is not found either.
  const Case cases[] = {
      {"/thumb/1", kOwn, true},
      {"/favicon/1", kOwn, true},
      {"/thumb/1", "", false},  // a typed address
      {"/thumb/1", "https://evil.example", false},
      {"/favicon/1", "https://talvo.localhost.", false},
      {"/favicon/1", "https://talvo.localhost:8443", false},
      {"/favicon/1", "http://talvo.localhost", false},
      {"/favicon/2", kOwn, false},  // SVG can hold script
      {"/favicon/3", kOwn, false},
      {"/favicon/+1", kOwn, false},
      {"/favicon/01x", kOwn, false},
      {"/favicon/99999999999999999999999", kOwn, false},
      {"/favicon/1/2", kOwn, false},
      {"/linkimg/0123456789abcdef0123", kOwn, true},
      {"/linkimg/0123456789abcdef0123", "https://evil.example", false},
      {"/linkimg/svg", kOwn, false},
      {"/linkimg/abc", kOwn, false},
      {"/site-icon/bad_host", kOwn, false},
  };
  // Pictures are served alike to the chrome and to tabs, so the rows run in both environments.
  for (std::string_view env : {"talvo-ui", "talvo-default"}) {
    for (const Case& c : cases) {
      auto r = ask(std::string(c.path), std::string(env), std::string(c.initiator));
      EXPECT_EQ(r.has_value(), c.served) << c.path << " from " << c.initiator << " in " << env;
      if (r) {
        EXPECT_EQ(r->mime_type, "image/png");
        EXPECT_EQ(r->content_security_policy, "");
      }
    }
  }
}

TEST_F(SchemeServer, BadSegmentsAreNotFound) {
  // Covers dot segments, empty segments, backslashes, an encoded slash, a zero byte and broken
  // escapes. Dots and backslashes appear both plain and encoded, because a check on the raw text
  // alone would miss "%2e%2e" and "%5C".
  for (std::string_view path :
       {"/ui/../ui/common.css", "/ui/./common.css", "/ui/%2e%2e/ui/common.css", "/ui%2Fcommon.css",
        "/ui/common.css%00", "/ui\\common.css", "/ui/%5Ccommon.css", "/ui//common.css", "/ui/common.css%",
        "/ui/common.css%zz", "/thumb/%2e%2e", "/%2e%2e/thumb/1"}) {
    // Asked from the own origin, so that the path and not the initiator is the reason for the
    // refusal.
    EXPECT_FALSE(ask(std::string(path), "talvo-ui", std::string(kOwn))) << path;
  }
  // Each segment is decoded once: "%252e" is the text "%2e", not a dot.
  EXPECT_EQ(path_segments("/a%252e/b%20c"), (std::vector<std::string>{"a%2e", "b c"}));
}

TEST_F(SchemeServer, OtherHostsAreNotServed) {
  SchemeRequest r;
  // The path and the environment are those of a document served above; the host is what makes this
  // request foreign.
  r.host = "evil";
  r.path = "/shell";
  r.environment = "talvo-ui";
  EXPECT_FALSE(answer_scheme(r, table_, images_, {}));
}

}  // namespace
}  // namespace talvo_browser::win::sys
