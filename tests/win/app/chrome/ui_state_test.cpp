// The shell's state message built from plain inputs: its keys, the page object, the window's
// look, the split rectangles, the bounded lists, the texts that must stay writable, and the
// rule by which the tick pushes it.
#include "win/app/chrome/ui_state.h"
#include "win/state/state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/ipc/scripts.h"

namespace talvo_browser::win::app {
namespace {

using core::json::Value;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Owns all the plain inputs of one state message. A test changes the members it cares about, then
// calls build(), as often as it likes. After build(), `in` holds pointers and lambdas that refer
// to this object, so a copy or a move would leave them aimed at the old one.
struct Builder {
  core::ManualClock clock{1767603600000};
  // Constructed from clock, and members are initialised in declaration order, so clock has to stay
  // above it.
  core::tabs::TabList tabs{clock, 1, 1};
  core::profiles::ProfileStore profiles;
  core::settings::Settings settings;
  std::vector<core::extensions::Extension> extensions;
  std::vector<core::bookmarks::Bookmark> bookmark_items;
  core::bookmarks::Bookmarks bookmarks;
  std::vector<core::downloads::Download> downloads;
  limits::Usage usage;
  UiInputs in;

  Builder() {
    profiles.profiles.push_back({"default", "Cá nhân", "#5291DE", 1});
    // Content rectangle as x, y, width, height, then the top inset, the window's size and the
    // scale. The content leaves 6 free at the right and the bottom: 6 + 1268 = 1274 of 1280, and
    // 96 + 698 = 794 of 800.
    in.layout = {{6, 96, 1268, 698}, 96, {1280, 800}, 1.0};
  }
  // Tests count on the tab opened last being the active one, since the page object and the split
  // both depend on it.
  std::uint64_t open(std::string url, std::string title = "", bool incognito = false) {
    const std::uint64_t id = tabs.open("default", incognito, url, std::nullopt, true);
    tabs.update_tab(id, [&](core::tabs::Tab& t) { t.title = title; });
    return id;
  }
  // Wires the inputs again on each call, so a change made between two builds, such as downloads
  // added after the first, reaches the next message.
  Value build() {
    in.tabs = &tabs;
    in.profiles = &profiles;
    in.settings = &settings;
    // This lambda and the one for bookmarks ignore their argument: the same list is answered
    // whatever is asked for.
    in.extensions = [this](std::string_view) { return std::span<const core::extensions::Extension>(extensions); };
    in.bookmarks = [this](std::string_view) { return &bookmarks; };
    in.downloads = downloads;
    in.limits.usage = &usage;
    return build_ui_state(in);
  }
};

TEST(UiState, AWindowWithNoTabs) {
  Builder b;
  const Value s = b.build();
  std::vector<std::string> keys;
  for (const auto& [k, v] : s.items()) keys.push_back(k);
  // The whole key list is pinned, in byte order, so a new top-level key fails here until it is
  // added at its sorted place. Keys with nothing to tell stay present, as null or as an empty
  // array.
  EXPECT_EQ(keys, (std::vector<std::string>{"active",       "bookmarksBar",  "collapsedProfiles",
                                            "crashRestore", "downloads",     "extensions",
                                            "filters",      "groups",        "limit",
                                            "media",        "overview",      "page",
                                            "profiles",     "safeMode",      "settings",
                                            "side",         "spaceShown",    "split",
                                            "stats",        "tabs",          "type",
                                            "update",       "updateSnoozed", "window"}));
  EXPECT_EQ(s["type"], "state");
  EXPECT_TRUE(s["active"].is_null());
  EXPECT_TRUE(s["page"].is_null());
  EXPECT_EQ(s["extensions"], Value::array());
  EXPECT_TRUE(s["limit"].is_null());
  EXPECT_EQ(s["split"]["shown"], false);
  EXPECT_EQ(s["profiles"][0]["name"], "Cá nhân");
  EXPECT_EQ(s["stats"]["totalBlocked"], 0);
}

TEST(UiState, ThePageObjectOfTheActiveTab) {
  struct Case {
    const char* url;
    bool incognito;
    // A nullptr leaves the displayed address unchecked for that row, whereas "" demands that it be
    // empty, as for the program's root page and about:blank.
    const char* display;
    bool internal;
    const char* host;
  } cases[] = {
      {"https://talvo.localhost", false, "", true, "talvo.localhost"},
      {"https://talvo.localhost/settings", false, "talvo://settings", true, "talvo.localhost"},
      {"https://talvo.localhost?x", false, nullptr, true, "talvo.localhost"},
      {"https://talvo.localhost#y", false, nullptr, true, "talvo.localhost"},
      {"https://talvo.localhost.evil.example/", false, "https://talvo.localhost.evil.example/", false,
       "talvo.localhost.evil.example"},
      {"https://www.example.com/a", true, "https://www.example.com/a", false, "www.example.com"},
      {"about:blank", false, "", false, ""},
  };
  for (const auto& c : cases) {
    Builder b;
    b.open(c.url, "", c.incognito);
    const Value page = b.build()["page"];
    EXPECT_EQ(page["raw"], c.url);
    if (c.display) {
      EXPECT_EQ(page["url"], c.display) << c.url;
    }
    EXPECT_EQ(page["internal"], c.internal) << c.url;
    EXPECT_EQ(page["incognito"], c.incognito) << c.url;
    EXPECT_EQ(page["host"], c.host) << c.url;
    // Only the presence of the level is required here; its value is not pinned.
    EXPECT_TRUE(page.contains("security") && page["security"].contains("level")) << c.url;
  }
}

TEST(UiState, StoreOffersShieldsAndSiteLists) {
  const std::string store = "https://chromewebstore.google.com/detail/ublock-origin/cjpalhdlnbpafiamejdnhcphjbkeiagm";
  struct Case {
    const char* title;
    bool incognito;
    // The extension name expected from the tab's title: the store's suffix is cut and outer spaces
    // are trimmed. A title that is nothing but the suffix gives an empty string, while null marks
    // the private tab, which must get no install offer at all.
    Value name;
  } cases[] = {
      {"uBlock Origin - Chrome Web Store", false, "uBlock Origin"},
      {"  Một tiện ích  ", false, "Một tiện ích"},
      {" - Chrome Web Store", false, ""},
      {"uBlock Origin - Chrome Web Store", true, nullptr},
  };
  for (const auto& c : cases) {
    Builder b;
    // The id equals the last part of the store address, which is what makes "installed" true
    // below. The private case has the same extension in its inputs and must still list none.
    b.extensions.push_back({.id = "cjpalhdlnbpafiamejdnhcphjbkeiagm", .dir = "ub", .name = "uBlock", .enabled = true});
    b.open(store, c.title, c.incognito);
    b.in.store_install_busy = true;
    const Value s = b.build();
    if (c.name.is_null()) {
      EXPECT_TRUE(s["page"]["storeExt"].is_null()) << c.title;
      EXPECT_EQ(s["extensions"], Value::array()) << "no extensions for a private tab";
      continue;
    }
    EXPECT_EQ(
        s["page"]["storeExt"],
        (Value{{"id", "cjpalhdlnbpafiamejdnhcphjbkeiagm"}, {"installed", true}, {"busy", true}, {"name", c.name}}))
        << c.title;
    ASSERT_EQ(s["extensions"].size(), 1u);
    EXPECT_EQ(s["extensions"][0]["dir"], "ub");
  }

  Builder b;
  b.settings.shield_exceptions = {"example.com"};
  b.settings.popup_allow = {"example.com"};
  b.settings.hidden_elements["example.com"] = {".ad", "#banner"};
  b.open("https://www.example.com/");
  const Value page = b.build()["page"];
  EXPECT_EQ(page["shieldsUp"], false);
  EXPECT_EQ(page["hidden"], 2);
  EXPECT_EQ(page["popupsAllowed"], true);
  EXPECT_TRUE(page["storeExt"].is_null());
}

TEST(UiState, TheWindowsLook) {
  using core::settings::GlassEffect;
  using core::settings::Theme;
  // Auto gives acrylic on Windows 11 and blur elsewhere, and Mica falls back to blur where Windows
  // 11 is absent. The system's darkness counts only under Theme::System; Dark and Light override
  // it.
  struct Case {
    GlassEffect glass;
    bool win11;
    Theme theme;
    bool system_dark;
    const char* want_glass;
    bool want_dark;
  } cases[] = {
      {GlassEffect::Auto, false, Theme::System, true, "blur", true},
      {GlassEffect::Auto, true, Theme::System, false, "acrylic", false},
      {GlassEffect::Mica, false, Theme::Dark, false, "blur", true},
      {GlassEffect::Mica, true, Theme::Light, true, "mica", false},
      {GlassEffect::None, false, Theme::System, false, "none", false},
  };
  for (const auto& c : cases) {
    Builder b;
    b.settings.glass = c.glass;
    b.settings.theme = c.theme;
    b.in.window.windows11 = c.win11;
    b.in.window.system_dark = c.system_dark;
    const Value w = b.build()["window"];
    EXPECT_EQ(w["glass"], c.want_glass);
    EXPECT_EQ(w["dark"], c.want_dark);
  }
  Builder b;
  b.in.window.kind = WindowKind::Peek;
  b.in.window.page_fullscreen = true;
  b.in.window.float_window = true;
  const Value w = b.build()["window"];
  EXPECT_EQ(w["kind"], "peek");
  EXPECT_EQ(w["fullscreen"], true);
  EXPECT_EQ(w["float"], true);
  // float_window is still true from above, so the layout alone turns "float" off in this second
  // build.
  b.settings.tab_layout = core::settings::TabLayout::Vertical;
  EXPECT_EQ(b.build()["window"]["float"], false) << "the chrome floats only over the horizontal strip";
}

TEST(UiState, SplitRectangles) {
  struct Case {
    double width;
    double ratio;
    double scale;
    // The halves share the width less a gap of 6. At 500 that is 494, so 247 each, with the gap at
    // 10 + 247 = 257 and the right half at 263. At 1206 and ratio 0.9, 1200 * 0.9 = 1080 would
    // leave 120 on the right, but that side keeps 280 and the left gets 920. A NaN ratio acts as
    // 0.5, a scale of 0 as 1, and at width 4, narrower than the gap, each half is still 1 wide.
    double left_w, gap_x, right_x, right_w;
  } cases[] = {
      {500, 0.5, 1, 247, 10 + 247, 10 + 253, 247},
      {1206, 0.9, 1, 920, 10 + 920, 10 + 926, 280},
      {1206, kNaN, 1, 600, 10 + 600, 10 + 606, 600},
      {500, 0.5, 0, 247, 10 + 247, 10 + 253, 247},
      {500, 0.5, 2, 123.5, (10 + 247) / 2.0, (10 + 253) / 2.0, 123.5},
      {4, 0.5, 1, 1, 11, 10 + 6, 1},
  };
  for (const auto& c : cases) {
    Builder b;
    const auto x = b.open("https://a.example/");
    const auto y = b.open("https://b.example/");
    ASSERT_TRUE(b.tabs.split_with(x, y));
    // The NaN ratio passes through the tab list on its way to the layout, so the row pins what the
    // two give together, not which of them replaces it.
    b.tabs.set_split_ratio(c.ratio);
    b.in.layout = {{10, 90, c.width, 600}, 90, {c.width + 20, 700}, c.scale};
    const Value s = b.build()["split"];
    ASSERT_EQ(s["shown"], true) << c.width;
    EXPECT_EQ(s["pair"], Value::array({x, y}));
    EXPECT_EQ(s["left"]["w"], c.left_w) << c.width << " " << c.ratio;
    EXPECT_EQ(s["gap"]["x"], c.gap_x) << c.width << " " << c.ratio;
    EXPECT_EQ(s["right"]["x"], c.right_x) << c.width << " " << c.ratio;
    EXPECT_EQ(s["right"]["w"], c.right_w) << c.width << " " << c.ratio;
  }

  Builder b;
  b.in.layout = {{10, 40, 800, 600}, kNaN, {820, 700}, 1};
  Value s = b.build()["split"];
  EXPECT_EQ(s["drop"], (Value{{"x", 10.0}, {"y", 40.0}, {"w", 800.0}, {"h", 600.0}})) << "a NaN inset keeps C.y";
  // With an inset of 90 the drop area starts there instead of at 40, and its bottom edge stays at
  // 40 + 600 = 640, which leaves a height of 550.
  b.in.layout = {{10, 40, 800, 600}, 90, {820, std::numeric_limits<double>::infinity()}, 1};
  s = b.build()["split"];
  EXPECT_EQ(s["drop"]["y"], 90.0);
  EXPECT_EQ(s["drop"]["h"], 550.0);
  EXPECT_TRUE(s["win"]["h"].is_null()) << "non-finite is null";
  EXPECT_FALSE(s.contains("left"));

  // Not shown: the setting off, the overview, a page in full screen, the active tab elsewhere.
  for (int blocker = 0; blocker < 4; ++blocker) {
    // A fresh Builder for each round, so that one blocker at a time is what hides the split.
    Builder c;
    const auto x = c.open("https://a.example/");
    const auto y = c.open("https://b.example/");
    c.tabs.split_with(x, y);
    if (blocker == 0) c.settings.split_view = false;
    if (blocker == 1) c.in.overview = true;
    if (blocker == 2) c.in.window.page_fullscreen = true;
    if (blocker == 3) c.open("https://c.example/");
    EXPECT_EQ(c.build()["split"]["shown"], false) << blocker;
  }
  Builder p;
  // No tab is open here: the preview by itself makes the split shown, with its ids passed on as
  // given.
  p.in.split_preview = SplitPreview{true, 7, 7, 8, 0.5};
  s = p.build()["split"];
  EXPECT_EQ(s["shown"], true);
  EXPECT_EQ(s["preview"], 7);
  EXPECT_EQ(s["a"], 7);
}

TEST(UiState, TimeLeftNeverWrapsBelowZero) {
  Builder b;
  b.open("https://www.facebook.com/");
  // The limit is in minutes and the usage in seconds: 60 - 20 leaves 40, while 60 - 75 must give 0
  // and not a huge unsigned number. Time filed under facebook.com counts for the www address.
  b.settings.time_limits = {{"facebook.com", 1}};
  b.in.limits.today = "2026-01-05";
  b.usage.day = "2026-01-05";
  b.usage.seconds["2026-01-05"]["facebook.com"] = 75;
  Value limit = b.build()["limit"];
  EXPECT_EQ(limit["host"], "facebook.com");
  EXPECT_EQ(limit["state"], "over");
  EXPECT_EQ(limit["left"], 0);
  b.usage.seconds["2026-01-05"]["facebook.com"] = 20;
  EXPECT_EQ(b.build()["limit"]["left"], 40);
  // The limit is still listed and the usage still filed; the switch alone makes the object null.
  b.settings.time_limits_on = false;
  EXPECT_TRUE(b.build()["limit"].is_null());
}

TEST(UiState, BoundedListsForTheToolbar) {
  Builder b;
  for (int i = 0; i < 90; ++i) {
    core::bookmarks::Bookmark n;
    n.id = static_cast<std::uint64_t>(i + 1);
    n.title = "Mục " + std::to_string(i);
    n.url = "https://e.vn/" + std::to_string(i);
    b.bookmarks.items.push_back(n);
  }
  EXPECT_EQ(b.build()["bookmarksBar"], Value::array()) << "the bar is off";
  b.settings.show_bookmarks_bar = true;
  const Value bar = b.build()["bookmarksBar"];
  // The first 80 of the 90 are kept in order, so the last one sent is number 79. This has to be an
  // ASSERT, because the next line reads index 79.
  ASSERT_EQ(bar.size(), 80u);
  EXPECT_EQ(bar[79]["title"], "Mục 79");

  // Ids run from 100 down to 81, and every fourth record is done, starting with the first. Of
  // those five only id 100 is recent, so it and the 15 unfinished ones qualify, 16 in all, and the
  // list is cut to 12. Id 96 is done and not recent, so it must be absent.
  for (int i = 0; i < 20; ++i) {
    core::downloads::Download d;
    d.id = static_cast<std::uint64_t>(100 - i);
    d.state = i % 4 == 0 ? "done" : (i % 4 == 1 ? "paused" : "progress");
    d.recent = i == 0;
    b.downloads.push_back(d);
  }
  b.downloads[4].recent = false;  // a finished record not kept for the panel
  const Value list = b.build()["downloads"];
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list[0]["id"], 100) << "a finished one kept for the panel stays";
  for (const auto& d : list) EXPECT_NE(d["id"], 96);
}

TEST(UiState, AnIllFormedTitleStillGivesAWritableMessage) {
  Builder b;
  b.open("https://example.com/", "Tin \xff\xfe nhanh");
  b.tabs.update_tab(*b.tabs.active(), [](core::tabs::Tab& t) { t.zoom = kNaN; });
  const Value s = b.build();
  // Each broken byte becomes its own U+FFFD, written EF BF BD in UTF-8, so two bad bytes give two
  // marks.
  EXPECT_EQ(s["tabs"][0]["title"], "Tin \xEF\xBF\xBD\xEF\xBF\xBD nhanh");
  EXPECT_TRUE(s["page"]["zoom"].is_null());
  const std::string script = core::ipc::receive_script(s);
  // One bad text or number must not cost the shell the whole message, so the script may not carry
  // null in place of the state.
  EXPECT_EQ(script.find("__talvoReceive(null)"), std::string::npos);
  EXPECT_NE(script.find("Tin \xEF\xBF\xBD\xEF\xBF\xBD nhanh"), std::string::npos);
}

TEST(UiState, UpdateSnoozedComparesTheVersionsBytes) {
  struct Case {
    const char* offered;
    const char* snoozed;
    bool want;
  } cases[] = {{"0.1.30", "0.1.30", true}, {"0.1.30", "0.1.3", false}, {"", "", false}};
  // "0.1.3" is a prefix of "0.1.30" and must not count as the same version. Two empty strings are
  // equal, yet with nothing offered nothing is snoozed.
  for (const auto& c : cases) {
    Builder b;
    UpdateStatus u;
    u.version = c.offered;
    b.in.update = &u;
    b.in.snoozed_update = c.snoozed;
    EXPECT_EQ(b.build()["updateSnoozed"], c.want) << c.offered << " " << c.snoozed;
  }
}

TEST(UiState, RectanglesAreDividedNotRounded) {
  EXPECT_EQ(rect_json({1, 2, 3, 4.5}, 2), (Value{{"x", 0.5}, {"y", 1.0}, {"w", 1.5}, {"h", 2.25}}));
  // A divisor that is NaN or negative acts as 1, so the rectangle passes through unchanged. A
  // coordinate that is NaN itself becomes null.
  EXPECT_EQ(rect_json({1, 2, 3, 4}, kNaN), (Value{{"x", 1.0}, {"y", 2.0}, {"w", 3.0}, {"h", 4.0}}));
  EXPECT_EQ(rect_json({1, 2, 3, 4}, -1), (Value{{"x", 1.0}, {"y", 2.0}, {"w", 3.0}, {"h", 4.0}}));
  EXPECT_TRUE(rect_json({kNaN, 2, 3, 4}, 1)["x"].is_null());
}

TEST(UiState, WhenTheTickPushes) {
  using std::chrono::milliseconds;
  // The present is handed in as a fixed instant, so the table tests exact limits without sleeping.
  const Instant t0{std::chrono::seconds(100)};
  struct Case {
    bool dirty;
    bool ready;
    bool grew;
    std::optional<Instant> last;
    bool push;
    // When to look again if a push is due but must wait. It is empty when the push happens now,
    // when there is nothing to send, and when the shell is not ready.
    std::optional<Instant> wake;
    // Zero leaves only the frame of 16 ms as the wait. A cost of 20 ms stretches it to 60, so 10
    // ms after the last push 50 remain; 900 ms would make 2700 but is capped at 1000, so after 990
    // ms 10 remain. Growth without a change waits a full second.
    core::Monotonic::duration last_cost{};
  } cases[] = {
      {true, true, false, std::nullopt, true, std::nullopt},
      {true, false, true, std::nullopt, false, std::nullopt},  // the shell is not ready
      {false, true, false, t0 - milliseconds(10), false, std::nullopt},
      {false, true, true, std::nullopt, true, std::nullopt},
      {false, true, true, t0 - milliseconds(999), false, t0 + milliseconds(1)},
      {false, true, true, t0 - milliseconds(1000), true, std::nullopt},
      {true, true, true, t0 - milliseconds(16), true, std::nullopt},  // a change goes out at once
      // ... unless a push went out within the frame: it waits for the frame's end, with the
      // other changes of a burst,
      {true, true, false, t0 - milliseconds(10), false, t0 + milliseconds(6)},
      // or within three times what the last push took, at most a second.
      {true, true, false, t0 - milliseconds(10), false, t0 + milliseconds(50), milliseconds(20)},
      {true, true, false, t0 - milliseconds(60), true, std::nullopt, milliseconds(20)},
      {true, true, false, t0 - milliseconds(990), false, t0 + milliseconds(10), milliseconds(900)},
      {true, true, false, t0 - milliseconds(1000), true, std::nullopt, milliseconds(900)},
  };
  for (const auto& c : cases) {
    const PushDecision d = ui_push_due(c.dirty, c.ready, c.grew, c.last, t0, c.last_cost);
    EXPECT_EQ(d.push, c.push) << c.dirty << c.ready << c.grew << " " << c.last_cost.count();
    EXPECT_EQ(d.wake, c.wake) << c.dirty << c.ready << c.grew << " " << c.last_cost.count();
  }
}

}  // namespace
}  // namespace talvo_browser::win::app
