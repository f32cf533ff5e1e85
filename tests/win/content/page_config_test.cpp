/*
 * Checks functions that work on strings and small structs, with no window or view: the page
 * configuration as JSON and inside its scripts, the security level worked out from an address and
 * a certificate error, and the filter for messages that a page could forge. The configuration is
 * compared as one exact string, so the order of its keys counts. Security reports are written by
 * one function and read back by another, and the tests go through both. The message filter keeps
 * its tallies in counters that the caller owns and hands in again with the next message.
 */
#include "win/content/page_config.h"

#include <gtest/gtest.h>

#include "win/content/messages.h"
#include "win/content/security.h"

namespace talvo_browser::win::content {
namespace {

TEST(PageConfig, KeysInTheirOrderAndThePushScript) {
  ContentViewOptions o;
  o.youtube_quality = "hd1080";
  o.inset = 48;
  o.cosmetic = true;
  // Just the first entry of each list, which keeps the expected string short. The spans point into
  // the constant arrays and own nothing.
  o.sign_in_hosts = std::span<const std::string_view>(kSignInHosts).first(1);
  o.sign_in_paths = std::span<const std::pair<std::string_view, std::string_view>>(kSignInPaths).first(1);
  const std::string json =
      R"({"cosmetic":true,"youtubeBackground":false,"youtubeSkipAds":false,"youtubeHideShorts":false,)"
      R"("youtubeHideEndCards":false,"youtubeQuality":"hd1080","youtubeTheater":false,"inset":48,)"
      R"("smoothScroll":false,"preload":"standard","linkPreview":false,"peek":false,"quickLook":false,)"
      R"("signIn":{"hosts":["accounts.google.com"],"paths":[["www.facebook.com","/dialog/oauth"]]}})";
  // Options left at their defaults are written out as well, as false or "standard", so the page
  // gets a value for each key.
  EXPECT_EQ(page_config_json(o), json);
  // The script tests for __talvoSetConfig before calling it, so in a page without that function it
  // does nothing.
  EXPECT_EQ(push_page_config(o), "window.__talvoSetConfig && window.__talvoSetConfig(" + json + ");");
  // The helper carries the same configuration in place of its marker.
  const std::string helper = page_helper_script(o);
  EXPECT_NE(helper.find("var config = " + json + ";"), std::string::npos);
  EXPECT_EQ(helper.find("__TALVO_PAGE_CONFIG__"), std::string::npos);
}

TEST(PageConfig, TheDefaultListsAreComplete) {
  const std::string json = page_config_json({});
  // The closing brackets belong to the searched text: these match only when the named entry is the
  // last one of its list.
  EXPECT_NE(json.find("\"accounts.spotify.com\"]"), std::string::npos);
  EXPECT_NE(json.find("[\".auth0.com\",\"/authorize\"]]}}"), std::string::npos);
}

TEST(Security, LevelsFromTheReport) {
  struct Case {
    std::string_view url;
    std::string_view cert_error;
    SecurityLevel level;
  };
  const Case cases[] = {
      {"https://talvo.localhost/settings", "", SecurityLevel::Internal},
      {"file:///tmp/a.html", "", SecurityLevel::Local},
      {"http://127.0.0.1:8080/", "", SecurityLevel::Local},
      {"https://a.example/", "", SecurityLevel::Secure},
      {"http://a.example/", "", SecurityLevel::Insecure},
      {"https://a.example/", "expired", SecurityLevel::Dangerous},
      {"about:blank", "", SecurityLevel::Unknown},
  };
  for (const Case& c : cases) {
    // The report is made as text and parsed again, so a case fails when either side is off. A
    // certificate error outranks the scheme: https with "expired" is Dangerous, not Secure.
    auto info = security_info_json(security_report(c.url, c.cert_error));
    ASSERT_TRUE(info.has_value()) << c.url;
    EXPECT_EQ(info->level, c.level) << c.url;
    EXPECT_EQ(info->cert_error, c.cert_error);
  }
  // Broken JSON gives no result at all, while an empty object is a readable report whose level is
  // Unknown.
  EXPECT_FALSE(security_info_json("{").has_value());
  EXPECT_EQ(security_info_json("{}")->level, SecurityLevel::Unknown);
  // The order of the arguments matters. Dangerous stays when the second level is Secure, but gives
  // way to Insecure, and a Dangerous second level replaces Secure.
  EXPECT_EQ(merge_security_level(SecurityLevel::Dangerous, SecurityLevel::Secure), SecurityLevel::Dangerous);
  EXPECT_EQ(merge_security_level(SecurityLevel::Dangerous, SecurityLevel::Insecure), SecurityLevel::Insecure);
  EXPECT_EQ(merge_security_level(SecurityLevel::Secure, SecurityLevel::Dangerous), SecurityLevel::Dangerous);
  // Here the state is nested under visibleSecurityState, and the mixed content flag comes from an
  // id in the list of issues.
  auto mixed = security_info_json(R"({"visibleSecurityState":{"securityState":"neutral",)"
                                  R"("securityStateIssueIds":["displayed-mixed-content"]}})");
  EXPECT_TRUE(mixed->mixed_content);
  EXPECT_NE(serialize_security_info(*mixed).find("\"level\":\"local\""), std::string::npos);
}

TEST(ContentMessages, ForgeableFieldsAndLimits) {
  struct Case {
    std::string_view text;
    bool accepted;
  };
  const Case cases[] = {
      {R"({"t":"peek","url":"https://a.example/"})", true},
      {R"j({"t":"peek","url":"javascript:alert(1)"})j", false},
      {R"({"t":"linkHover","url":"talvo://settings","x":0,"y":0,"w":0,"h":0,"dpr":1})", false},
      {R"({"t":"popupBlocked","url":"https://ads.example/"})", true},
      {R"({"t":"popupBlocked","url":"httpx://ads.example/"})", false},
      {R"({"t":"mediaFound","url":"blob:https://a.example/1","kind":"video"})", false},
  };
  for (const Case& c : cases) {
    // Fresh counters for each case, so that no limit is near and the message's own content
    // decides.
    std::uint32_t warm = 0, media = 0;
    auto msg = core::ipc::parse_content_msg(c.text);
    // Each text must parse first, so a refusal below comes from accept_content_msg and not from
    // the parser.
    ASSERT_TRUE(msg.has_value()) << c.text;
    EXPECT_EQ(accept_content_msg(std::move(*msg), warm, media).has_value(), c.accepted) << c.text;
  }
  std::uint32_t warm = 0, media = 0;
  int warm_taken = 0, media_taken = 0;
  // Thirty tries of each kind on the same pair of counters. Each has_value() adds 1 for a message
  // let through, so the sums show where the limits cut in: 24 for warm and 21 for mediaFound. The
  // same host and address are sent every time, so repeats use up the allowance too.
  for (int i = 0; i < 30; ++i) {
    warm_taken += accept_content_msg(*core::ipc::parse_content_msg(R"({"t":"warm","host":"a.example"})"), warm, media)
                      .has_value();
    media_taken += accept_content_msg(
                       *core::ipc::parse_content_msg(R"({"t":"mediaFound","url":"https://a.example/v.mp4","kind":"video"})"),
                       warm, media)
                       .has_value();
  }
  EXPECT_EQ(warm_taken, 24);
  EXPECT_EQ(media_taken, 21);
  // The prefix has 18 characters, which makes an address of 4114. An https pop-up address was
  // accepted above, so the length is what gets this one refused.
  const std::string long_url = "https://a.example/" + std::string(4096, 'a');
  std::string text = R"({"t":"popupBlocked","url":")" + long_url + "\"}";
  EXPECT_FALSE(accept_content_msg(*core::ipc::parse_content_msg(text), warm, media).has_value());
}

}  // namespace
}  // namespace talvo_browser::win::content
