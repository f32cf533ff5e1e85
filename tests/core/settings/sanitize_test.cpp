/*
 * Pins down what sanitize does to each kind of setting: numbers are clamped, unknown words fall
 * back to a default, and lists lose entries that are blank, repeated or over a limit. The usual
 * pattern is to put a raw value into a fresh Settings, pass it through the sanitized helper and
 * compare the same field afterwards. Table rows hold the input first and the expected result
 * second. The tests share no state, and the download folder test is the one that needs real files.
 */
#include "core/settings/sanitize.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace talvo_browser::core::settings {
namespace {

using Strings = std::vector<std::string>;

// Takes its argument by value, so the caller's object keeps the raw value and only the returned
// copy is cleaned. The window checks rely on this to reuse one object.
Settings sanitized(Settings s) {
  sanitize(s);
  return s;
}

TEST(Sanitize, DefaultsAreLeftAsTheyAre) {
  EXPECT_EQ(sanitized(Settings::defaults()), Settings::defaults());
}

TEST(Sanitize, ClampsNumbers) {
  struct Case {
    // A pointer to member lets one loop write and read a different field for each row.
    std::uint32_t Settings::*key;
    std::uint32_t in, out;
  };
  // The rows sit at or around the limits. For sidebar_width the range is 200 to 420, so 0 becomes
  // 200 and 421 becomes 420. For newtab_dim the upper limit is 80 and 0 is a valid value.
  const Case cases[] = {
      {&Settings::sidebar_width, 0, 200},        {&Settings::sidebar_width, 200, 200},
      {&Settings::sidebar_width, 421, 420},      {&Settings::side_panel_width, 319, 320},
      {&Settings::side_panel_width, 721, 720},   {&Settings::sleep_after_minutes, 0, 5},
      {&Settings::sleep_after_minutes, 2000, 1440}, {&Settings::reader_size, 13, 14},
      {&Settings::reader_size, 40, 32},          {&Settings::newtab_dim, 81, 80},
      {&Settings::newtab_dim, 0, 0},
  };
  for (const Case& c : cases) {
    Settings s;
    s.*c.key = c.in;
    EXPECT_EQ(sanitized(s).*c.key, c.out) << c.in;
  }
  Settings s;
  // The position passes through unchanged, even when negative. The size is clamped to at least 480
  // by 360 and at most 10000 each way, so 100 by 20000 becomes 480 by 10000.
  s.window = {-5, 7, 100, 20000, true};
  EXPECT_EQ(sanitized(s).window, (WindowState{-5, 7, 480, 10000, true}));
  s.window = {0, 0, 10001, 359, false};
  EXPECT_EQ(sanitized(s).window, (WindowState{0, 0, 10000, 360, false}));
}

TEST(Sanitize, AccentColourRule) {
  // An accent needs a # and six hex digits, and keeps its letter case when accepted. A well-formed
  // purple such as #8000FF is still replaced by #3A7BD5, while the nearly grey #7F7F8A stays.
  // There is no trimming, so a leading space is enough to lose the value.
  const std::pair<const char*, const char*> cases[] = {
      {"#3a7bd5", "#3a7bd5"}, {"#3A7BD", "#3A7BD5"},  {"3A7BD5", "#3A7BD5"},  {"#GGGGGG", "#3A7BD5"},
      {"#8000FF", "#3A7BD5"}, {"#FF00FF", "#3A7BD5"}, {"#9370DB", "#3A7BD5"}, {"#0000FF", "#0000FF"},
      {"#6A5ACD", "#6A5ACD"}, {"#FF0080", "#FF0080"}, {"#7F7F8A", "#7F7F8A"}, {" #0000FF", "#3A7BD5"},
  };
  for (auto [in, out] : cases) {
    Settings s;
    s.accent = in;
    EXPECT_EQ(sanitized(s).accent, out) << in;
  }
  // Text that is no colour counts as not purple, so a caller cannot use this answer to tell
  // whether a colour is valid.
  EXPECT_FALSE(is_purple("not a colour"));
  EXPECT_TRUE(is_purple("#ff00ff"));
}

TEST(Sanitize, WordLists) {
  struct Case {
    std::string Settings::*key;
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {&Settings::search_engine, "coccoc", "coccoc"},   {&Settings::search_engine, "Bing", "google"},
      {&Settings::youtube_quality, "1080", "1080"},     {&Settings::youtube_quality, "1080p", "auto"},
      {&Settings::reader_theme, "sepia", "sepia"},      {&Settings::reader_theme, "Dark", "auto"},
      {&Settings::reader_font, "sans", "sans"},         {&Settings::reader_font, "mono", "serif"},
      {&Settings::update_feed, "", ""},                 {&Settings::update_feed, "https://a.b/f", "https://a.b/f"},
      {&Settings::update_feed, "http://a.b/f", ""},     {&Settings::update_feed, "HTTPS://a.b/f", ""},
      {&Settings::newtab_bg, "default", "default"},     {&Settings::newtab_bg, "wp:sunset-sea", "wp:sunset-sea"},
      {&Settings::newtab_bg, "wp:Sunset-sea", "default"}, {&Settings::newtab_bg, "color:#0000FF", "color:#0000FF"},
      {&Settings::newtab_bg, "color:#8000FF", "default"}, {&Settings::newtab_bg, "custom:+42", "custom:+42"},
      {&Settings::newtab_bg, "custom:18446744073709551615", "custom:18446744073709551615"},
      {&Settings::newtab_bg, "custom:18446744073709551616", "default"},
      {&Settings::newtab_bg, "custom:-1", "default"},   {&Settings::newtab_bg, "custom:", "default"},
      {&Settings::newtab_bg, "custom:+", "default"},    {&Settings::newtab_bg, "Default", "default"},
  };
  for (const Case& c : cases) {
    Settings s;
    s.*c.key = c.in;
    EXPECT_EQ(sanitized(s).*c.key, c.out) << c.in;
  }
}

TEST(Sanitize, HostListsAndSources) {
  Settings s;
  // Host lists come back sorted and without repeats. The no-break space in popup_allow counts as
  // blank, just like an empty string.
  s.shield_exceptions = {"b", " ", "a", "b"};
  s.popup_allow = {"z", "", "\u00a0", "a", "z"};
  // News sources keep their order, and only neighbouring repeats are merged. The last "vnexpress"
  // survives because "dantri" stands before it.
  s.news_sources = {"vnexpress", "vnexpress", "other", "dantri", "vnexpress"};
  s = sanitized(s);
  EXPECT_EQ(s.shield_exceptions, (Strings{"a", "b"}));
  EXPECT_EQ(s.popup_allow, (Strings{"a", "z"}));
  EXPECT_EQ(s.news_sources, (Strings{"vnexpress", "dantri", "vnexpress"}));
}

TEST(Sanitize, FilterListsKeepOnlyCatalogueIds) {
  Settings s;
  // Ids are compared exactly, so "EasyList" is dropped and not corrected to "easylist". The kept
  // ids stay in the order given.
  s.filter_lists = {"drovel-annoyance", "../../secret", "EasyList", "easylist", ""};
  EXPECT_EQ(sanitized(s).filter_lists, (Strings{"drovel-annoyance", "easylist"}));
}

TEST(Sanitize, Boosts) {
  Settings s;
  for (const char* bad : {"Shop.com", "www.shop.com", "shop.com.", " shop.com", "shop.com ", "a b", ""})
    s.boosts[bad] = Boost{};
  // A port is allowed in the key. An unknown font or look becomes empty without costing the entry,
  // and the CSS is cut to 20000 bytes.
  s.boosts["shop.com:8080"] = Boost{false, "Serif", "blue", std::string(30000, 'c')};
  s = sanitized(s);
  ASSERT_EQ(s.boosts.size(), 1u);
  EXPECT_EQ(s.boosts["shop.com:8080"], (Boost{false, "", "", std::string(20000, 'c')}));

  Settings many;
  // Zero padding makes name order equal number order. With 301 entries and a limit of 300, the one
  // lost is h000.com, the lowest key.
  for (int i = 0; i < 301; ++i) many.boosts[fmt::format("h{:03}.com", i)] = Boost{};
  many = sanitized(many);
  EXPECT_EQ(many.boosts.size(), 300u);
  EXPECT_EQ(many.boosts.begin()->first, "h001.com");
}

TEST(Sanitize, BoostCssIsCutOnACharacterBoundary) {
  // In UTF-8 the accented letter takes two bytes, at offsets 19999 and 20000. A plain cut at 20000
  // bytes would split it, so the whole letter goes and 19999 bytes remain.
  Boost b{true, "mono", "gray", std::string(19999, 'c') + "\u00e9" + "tail"};
  b.sanitize();
  EXPECT_EQ(b.css, std::string(19999, 'c'));
  EXPECT_EQ(b.font, "mono");
  EXPECT_EQ(b.look, "gray");
}

TEST(Sanitize, SideApps) {
  Settings s;
  s.side_apps = {
      {"a", "A", "https://a.example/"},
      {"a", "A again", "https://b.example/"},
      {" ", "blank id", "https://c.example/"},
      {"space", "S", "https://bad address.example/"},
      {"named", "  ", "https://www.host.example/path"},
      {"noscheme", "", "host.example"},
  };
  s = sanitized(s);
  ASSERT_EQ(s.side_apps.size(), 3u);
  EXPECT_EQ(s.side_apps[0], (SideApp{"a", "A", "https://a.example/"}));
  EXPECT_EQ(s.side_apps[1], (SideApp{"named", "host.example", "https://www.host.example/path"}));
  EXPECT_EQ(s.side_apps[2], (SideApp{"noscheme", "", "host.example"}));

  Settings many;
  // Starting from an empty list makes the count depend only on the 13 apps added here. The limit
  // of 12 cuts from the end, so app12 is lost.
  many.side_apps.clear();
  for (int i = 0; i < 13; ++i) many.side_apps.push_back({fmt::format("app{}", i), "n", "https://x.example/"});
  many = sanitized(many);
  ASSERT_EQ(many.side_apps.size(), 12u);
  EXPECT_EQ(many.side_apps.back().id, "app11");
}

TEST(Sanitize, TimeLimits) {
  Settings s;
  // Each site is reduced to its lower-case host, so the first and third entries both become
  // shop.example, and the earlier one with 30 wins. "localhost" is dropped.
  s.time_limits = {{"Shop.Example", 30}, {"localhost", 5}, {"https://www.shop.example/path?q", 60},
                   {"other.example", 10}};
  s = sanitized(s);
  EXPECT_EQ(s.time_limits, (std::vector<TimeLimit>{{"shop.example", 30}, {"other.example", 10}}));

  Settings many;
  for (int i = 0; i < 41; ++i) many.time_limits.push_back({fmt::format("site{}.example", i), 1});
  EXPECT_EQ(sanitized(many).time_limits.size(), 40u);
}

TEST(Sanitize, DownloadDirMustNameAnExistingAbsoluteFolder) {
  testing::TempDir dir;
  testing::write_file(dir / "file.txt", "x");
  // Outer spaces are ignored when the folder is looked up, but the stored text keeps them, and a
  // blank value also stays as it is. The "." row shows that existing is not enough: the path must
  // be absolute.
  const std::pair<std::string, std::string> cases[] = {
      {dir.path().string(), dir.path().string()},
      {" " + dir.path().string() + " ", " " + dir.path().string() + " "},
      {(dir / "file.txt").string(), ""},
      {(dir / "gone").string(), ""},
      {"   ", "   "},
      {"", ""},
      {"relative/folder", ""},
      {".", ""},
  };
  for (const auto& [in, out] : cases) {
    Settings s;
    s.download_dir = in;
    EXPECT_EQ(sanitized(s).download_dir, out) << in;
  }
}

TEST(Sanitize, HomepageStaysAPageAddress) {
  // A bare host and an empty value are left alone. Addresses with a script, file or data scheme
  // are replaced by the new tab page.
  const std::pair<const char*, const char*> cases[] = {
      {"talvo://newtab", "talvo://newtab"},
      {"https://example.com/start", "https://example.com/start"},
      {"example.com", "example.com"},
      {"", ""},
      {"javascript:alert(1)", "talvo://newtab"},
      {"file:///etc/passwd", "talvo://newtab"},
      {"data:text/html,<script>x</script>", "talvo://newtab"},
  };
  for (auto [in, out] : cases) {
    Settings s;
    s.homepage = in;
    EXPECT_EQ(sanitized(s).homepage, out) << in;
  }
}

TEST(Sanitize, HiddenElements) {
  Settings s;
  s.hidden_elements[""] = {"div"};
  // Neither selector is usable, one being blank and the other a byte over the 1000 limit, so the
  // host is left with none and its entry goes too.
  s.hidden_elements["blank.example"] = {" ", std::string(1001, 'x')};
  // Only neighbouring repeats merge, and the spaces around a selector are kept.
  s.hidden_elements["a.example"] = {" div ", " div ", "p", " div "};
  std::vector<std::string> many;
  for (int i = 0; i < 205; ++i) many.push_back(fmt::format("s{}", i));
  s.hidden_elements["many.example"] = many;
  s = sanitized(s);
  EXPECT_EQ(s.hidden_elements.size(), 2u);
  EXPECT_EQ(s.hidden_elements["a.example"], (Strings{" div ", "p", " div "}));
  EXPECT_EQ(s.hidden_elements["many.example"].size(), 200u);
}

}  // namespace
}  // namespace talvo_browser::core::settings
