/*
 * Checks the preview card of a hovered link, from the hover to the card on screen. link_hover
 * filters the hover, remembers it with its anchor and starts a link-card worker unless a fresh
 * card is cached; on_link_card stores the result and shows it if that link is still hovered. The
 * tests count started workers and hand in results themselves, so a fetch stays under way until
 * on_link_card is called for its address. Cards and their pictures are kept in separate stores,
 * each with its own limit.
 */
#include "win/app/popups/link_cards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/omnibox.h"
#include "platform/assets.h"
#include "tabs_fixture.h"
#include "win/app/chrome/layout.h"
#include "win/app/popups/popup.h"
#include "win/state/state.h"
#include "win/sys/scheme_server.h"

namespace talvo_browser::win::app {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kPng = "\x89PNG\r\n\x1a\npicture";

// image is the picture's address as the page names it, while picture holds fetched bytes; a card
// can have the first without the second.
LinkPreview card(std::string title, bool picture = false, std::optional<std::string> image = std::nullopt) {
  LinkPreview c{"https://news.example/a", std::move(title), "Mô tả", "Tin tức", std::move(image), std::nullopt};
  if (picture) c.picture = LinkPicture{"image/png", std::vector<std::uint8_t>(kPng.begin(), kPng.end())};
  return c;
}

class LinkCardsTest : public ::testing::Test {
 protected:
  LinkCardsTest() { tab_ = f_.open("https://page.example/"); }

  void hover(std::string url, double dpr = 1, std::uint64_t view = 0) {
    link_hover(app_, view == 0 ? tab_ : view, std::move(url), 10, 20, 100, 16, dpr);
  }
  std::size_t fetches() {
    return std::ranges::count_if(f_.threads.started, [](const auto& s) { return s.name == "link-card"; });
  }
  bool card_shown() const { return app_.window.popup.open && app_.window.popup_kind == "link"; }

  testing::TabsFixture f_;
  AppState& app_ = f_.state;
  std::uint64_t tab_ = 0;
};

TEST_F(LinkCardsTest, WhichHoversAreTaken) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::string url;
    double dpr;
    bool taken;
  };
  const Case cases[] = {
      {"dpr 0.25", "https://a.example/1", 0.25, true},
      {"dpr 8", "https://a.example/2", 8, true},
      {"dpr 0.2", "https://a.example/3", 0.2, false},
      {"dpr 9", "https://a.example/4", 9, false},
      {"dpr not finite", "https://a.example/5", inf, false},
      {"a loopback address", "http://127.0.0.1/x", 1, false},
      {"credentials", "https://user:pw@a.example/", 1, false},
      {"an IPv6 literal", "https://[2001:db8::1]/", 1, false},
      {"too long", "https://a.example/" + std::string(2048, 'a'), 1, false},
  };
  // Each case has its own address and starts with no hover, so neither a cached card nor a fetch
  // under way can hide a new one.
  for (const Case& c : cases) {
    app_.link_hover.reset();
    const std::size_t before = fetches();
    hover(c.url, c.dpr);
    EXPECT_EQ(app_.link_hover.has_value(), c.taken) << c.name;
    EXPECT_EQ(fetches() - before, c.taken ? 1u : 0u) << c.name;
  }
  link_hover(app_, tab_, "https://a.example/6", std::nan(""), 0, 1, 1, 1);
  // Still the two from the ratios in range, 0.25 and 8; a NaN coordinate is refused as well.
  EXPECT_EQ(fetches(), 2u);

  // Not from a page out of sight, a private tab, with previews off, or over another popup.
  app_.link_hover.reset();
  const std::uint64_t hidden = f_.open("https://hidden.example/", false);
  hover("https://b.example/", 1, hidden);
  const std::uint64_t priv = f_.open("https://p.example/", true, true);
  hover("https://b.example/", 1, priv);
  // Brings the test's own tab back to the front, so that the two refusals below come from the
  // setting and the open popup.
  activate_tab(app_, tab_);
  app_.settings.link_previews = false;
  hover("https://b.example/");
  app_.settings.link_previews = true;
  show_popup(app_, "bookmarks", {0, 0, 1, 1}, core::json::Value::object(), false, "below");
  hover("https://b.example/");
  EXPECT_FALSE(app_.link_hover);
  EXPECT_EQ(fetches(), 2u);
}

TEST_F(LinkCardsTest, TheAnchorFollowsTheContentAreaAndTheScales) {
  app_.window.shell_zoom = 1.25;
  hover("https://a.example/", 2);
  ASSERT_TRUE(app_.link_hover);
  // Page units times dpr are physical pixels, and dividing by the window's scale makes them
  // logical. The content area's origin is then added to the position, and everything is divided by
  // the shell's zoom. With s = 1, k is 2: the width is 100 * 2 / 1.25 = 160 and x is (pane.x + 20)
  // / 1.25.
  const platform::LogicalRect pane = content_rect(app_);
  const double s = app_.window.main_window->scale_factor();
  const double k = 2 / s;
  const platform::LogicalRect& a = app_.link_hover->anchor;
  EXPECT_DOUBLE_EQ(a.x, (pane.x + 10 * k) / 1.25);
  EXPECT_DOUBLE_EQ(a.y, (pane.y + 20 * k) / 1.25);
  EXPECT_DOUBLE_EQ(a.width, 100 * k / 1.25);
  EXPECT_DOUBLE_EQ(a.height, 16 * k / 1.25);
  // Numbers from the page stay within bounds on their way to the popup layer.
  link_hover(app_, tab_, "https://a.example/", 1e300, -1e300, 1e300, 1, 1);
  EXPECT_LE(std::abs(app_.link_hover->anchor.x), 1e6);
  EXPECT_LE(std::abs(app_.link_hover->anchor.y), 1e6);
}

TEST_F(LinkCardsTest, CardsAreCachedShownAndFetchedOnceAtATime) {
  hover("https://news.example/a");
  hover("https://news.example/a");
  EXPECT_EQ(fetches(), 1u);  // already under way
  on_link_card(app_, "https://news.example/a", card("Tiêu đề", true));
  ASSERT_TRUE(card_shown());
  // The image address is built from the key of the link, not from the picture's own address, so
  // the popup asks for the stored copy.
  EXPECT_EQ(app_.window.popup_data.dump(), R"({"description":"Mô tả","display":")" +
                                               core::omnibox::display_url("https://news.example/a") +
                                               R"(","image":"/linkimg/)" + link_image_key("https://news.example/a") +
                                               R"(","site":"Tin tức","title":"Tiêu đề"})");
  EXPECT_EQ(link_image_key("https://news.example/a").size(), 20u);

  // Cached for 10 minutes: shown again at once, then fetched again.
  link_hover_end(app_, tab_);
  EXPECT_FALSE(app_.window.popup.open);
  // 5 minutes are within the cache time; the 6 added below make 11, so the card is stale and a
  // second fetch starts.
  f_.clock.advance(5 * 60'000);
  hover("https://news.example/a");
  EXPECT_TRUE(card_shown());
  EXPECT_EQ(fetches(), 1u);
  f_.clock.advance(6 * 60'000);
  hover("https://news.example/a");
  EXPECT_EQ(fetches(), 2u);

  // Four at a time: the fifth link starts nothing.
  for (int i = 1; i <= 4; ++i) hover("https://f" + std::to_string(i) + ".example/");
  // The second fetch of the news link is still under way, so only f1, f2 and f3 start: 2 + 3 = 5
  // in all, 4 at once.
  EXPECT_EQ(fetches(), 5u);
  EXPECT_EQ(app_.link_fetches.size(), 4u);
}

TEST_F(LinkCardsTest, LateEmptyAndTitleLessCards) {
  hover("https://late.example/");
  link_hover_end(app_, tab_);
  // The pointer has already left, so the card is stored for a later hover but nothing opens.
  on_link_card(app_, "https://late.example/", card("Muộn"));
  EXPECT_FALSE(app_.window.popup.open);
  EXPECT_EQ(app_.link_cards.at("https://late.example/").card["title"], "Muộn");

  hover("https://empty.example/");
  on_link_card(app_, "https://empty.example/", card(""));
  EXPECT_FALSE(app_.window.popup.open);
  // With neither a title nor an image address there is nothing to show; a null is stored, so the
  // link has a cache entry all the same.
  EXPECT_TRUE(app_.link_cards.at("https://empty.example/").card.is_null());
  on_link_card(app_, "https://none.example/", std::nullopt);
  EXPECT_TRUE(app_.link_cards.at("https://none.example/").card.is_null());

  hover("https://notitle.example/");
  on_link_card(app_, "https://notitle.example/", card("", false, "https://notitle.example/p.png"));
  EXPECT_TRUE(card_shown());
  EXPECT_TRUE(app_.window.popup_data["image"].is_null());  // named but not fetched
}

TEST_F(LinkCardsTest, CacheAndPictureStoreLimits) {
  for (int i = 0; i < 81; ++i) {
    on_link_card(app_, "https://c" + std::to_string(i) + ".example/", card("T", true));
    // One tick between cards gives each its own time, so there is no doubt which is the oldest.
    f_.clock.advance(1);
  }
  EXPECT_EQ(app_.link_cards.size(), 80u);
  EXPECT_FALSE(app_.link_cards.contains("https://c0.example/"));
  EXPECT_TRUE(app_.link_cards.contains("https://c80.example/"));
  // Pictures have the tighter limit: of c0 to c80 the newest 40 are c41 to c80, so c40 still has
  // its card but no longer its picture.
  EXPECT_EQ(app_.images->link_images.size(), 40u);

  // The table is empty, so no built-in asset can answer in place of a stored picture.
  const platform::AssetTable assets{std::span<const platform::UiAsset>{}};
  auto ask = [&](int i) {
    const std::string path = "/linkimg/" + link_image_key("https://c" + std::to_string(i) + ".example/");
    return sys::answer_scheme({.url = "https://talvo.localhost" + path,
                               .host = "localhost",
                               .path = path,
                               .method = "GET",
                               .initiator = "https://talvo.localhost",
                               .environment = "talvo-ui"},
                              assets, *app_.images, app_.data_dir);
  };
  ASSERT_TRUE(ask(80));
  EXPECT_EQ(ask(80)->mime_type, "image/png");
  EXPECT_TRUE(ask(41));
  EXPECT_FALSE(ask(40));  // the 41st newest picture went
}

}  // namespace
}  // namespace talvo_browser::win::app
