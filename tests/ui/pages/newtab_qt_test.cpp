// The new-tab page in the real engine, with the test playing the program: the "newtab" first
// state, the settings, news and icon broadcasts, and the page's commands as recorded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/settings/settings.h"
#include "core/settings/value.h"
#include "page_harness.h"

namespace talvo_browser::testing::ui {
namespace {

using core::json::Value;

// The page's clock reads local time: Ho Chi Minh City's, so the start is 16:00 there.
const bool kInVietnamTime = [] {
  ::setenv("TZ", "Asia/Ho_Chi_Minh", 1);
  ::tzset();
  // The lambda returns a value so that a namespace-scope constant can be initialised with it: that
  // initialisation sets the zone before the tests start a page.
  return true;
}();

// In milliseconds, the unit of kClockStartMs and of the items' "published" times.
constexpr std::int64_t kMinute = 60000;

// Starts from the program's default settings and pins the keys these tests depend on, so that a
// changed default does not move their results. Tests take a copy and change what they need.
Value base_settings() {
  Value s = core::settings::settings_to_value(core::settings::Settings{});
  s["theme"] = "light";
  // Off here because a page with news on and none in its first state posts a newsRequest at once,
  // which would mix with the commands under test.
  s["newtabNews"] = false;
  s["newtabBg"] = "default";
  s["newtabDim"] = 25;
  s["newsSources"] = Value::array({"vnexpress", "tuoitre"});
  return s;
}

// The index decides the link, the title and the source: even items come from VnExpress, odd ones
// from Tuổi Trẻ. A negative age gives a "published" of 0, which the page treats as unknown. With
// ago_ms = 37 * kMinute the item is dated 2220000 ms before the start of the clock.
Value news_item(int i, std::int64_t ago_ms, const std::string& image = "") {
  return Value{{"title", "Tin số " + std::to_string(i) + ": một tiêu đề đủ dài để xuống dòng trong ô tin"},
               {"link", "https://tin.example/" + std::to_string(i)},
               {"image", image},
               {"source", i % 2 ? "Tuổi Trẻ" : "VnExpress"},
               {"published", ago_ms < 0 ? 0 : kClockStartMs - ago_ms},
               {"summary", "Tóm tắt của tin số " + std::to_string(i) + "."}};
}

// Newest first and no two of the same age: item 0 is 37 minutes old, item 12 is 13 * 37 = 481
// minutes. With n = 0 the result is an empty array, which the page takes as "no news", unlike
// null, which means "not known yet".
Value news_list(int n) {
  Value list = Value::array();
  for (int i = 0; i < n; ++i) list.push_back(news_item(i, (i + 1) * 37 * kMinute));
  return list;
}

// The message that draws the page. A null `news` says the program has no answer yet and, with news
// on, makes the page ask; an array, even an empty one, is an answer.
Value first_state(Value settings = base_settings(), bool incognito = false, Value news = nullptr) {
  Value sites = Value::array();
  // The titles cover the ways a shortcut gets its name: a first part before a hyphen, bar, middle
  // dot, en dash or colon; no separator at all; a first part that is too long; and markup that
  // must stay text.
  const char* const titles[] = {"VnExpress - Báo tiếng Việt nhiều người xem nhất", "YouTube", "Hộp thư | Thư điện tử",
                                "<img src=x onerror=window.__hit=1>", "Một tiêu đề dài hơn hai mươi tám ký tự nhiều - Trang",
                                "Zing · Nhạc", "Tin – Thời sự", "Ngân hàng", "Bản đồ : Chỉ đường", "Thời tiết", "Thứ mười một"};
  // Eleven sites, one more than the page shows, so that its limit of ten is tried. The bound must
  // match the number of titles above.
  for (int i = 0; i < 11; ++i) {
    sites.push_back(Value{{"url", "https://www.site" + std::to_string(i) + ".example/"}, {"title", titles[i]}});
  }
  // The current profile, p1, is also in the profile list, as the menu tests need, and p2's name
  // holds markup to show that it is drawn as text.
  return Value{{"type", "newtab"},
               {"topSites", std::move(sites)},
               {"bookmarks", Value::array()},
               {"stats", Value{{"todayBlocked", 42}, {"totalBlocked", 123456}, {"totalCookiesBlocked", 789}, {"totalHttpsUpgrades", 3210}}},
               {"profile", Value{{"id", "p1"}, {"name", "Cá nhân"}, {"color", "#3A7BD5"}}},
               {"profiles", Value::array({Value{{"id", "p1"}, {"name", "Cá nhân"}, {"color", "#3A7BD5"}},
                                          Value{{"id", "p2"}, {"name", "<b>Công việc</b>"}, {"color", "#C95F59"}}})},
               {"incognito", incognito},
               {"engine", "Google"},
               {"settings", std::move(settings)},
               {"accents", Value::array({Value{{"name", "Xanh dương"}, {"color", "#3A7BD5"}}, Value{{"name", "Ngọc"}, {"color", "#2C8F8A"}}})},
               {"sources", Value::array({Value{{"id", "vnexpress"}, {"name", "VnExpress"}, {"on", true}},
                                         Value{{"id", "tuoitre"}, {"name", "Tuổi Trẻ"}, {"on", true}},
                                         Value{{"id", "thanhnien"}, {"name", "Thanh Niên"}, {"on", false}}})},
               {"wallpapers", Value::array({Value{{"id", "talvo-pond"}, {"name", "Hồ mav"}}, Value{{"id", "misty-mountains"}, {"name", "Núi sương"}},
                                            Value{{"id", "sunset-sea"}, {"name", "Biển chiều"}}, Value{{"id", "moon-night"}, {"name", "Đêm trăng"}},
                                            Value{{"id", "talvo-leaves"}, {"name", "Lá mav"}},
                                            Value{{"id", "rice-terraces"}, {"name", "Ruộng bậc thang"}}})},
               {"news", std::move(news)}};
}

// A new-tab page that has announced itself and whose command record is empty, so that a test sees
// just the commands its own steps cause. Without `carried` nothing of the program's state is drawn
// until the test delivers first_state().
struct NewtabPage {
  explicit NewtabPage(double width = 1280, double height = 860, std::string carried = "")
      : page(options(width, height, std::move(carried))) {
    // The harness returns from construction once pageReady has arrived, so it is already recorded
    // here. Taking all commands rather than that one also shows that the page posted nothing else
    // before it.
    auto ready = page.take_commands();
    EXPECT_EQ(ready.size(), 1u);
    // A constructor cannot use the ASSERT macros, which return a value-less result from the
    // function, so the size check above does not stop and the index needs its own guard.
    if (!ready.empty()) {
      EXPECT_EQ(ready[0], Value({{"cmd", "pageReady"}, {"page", "newtab"}}));
    }
  }
  // Static because it runs in the initialiser list, before `page` exists.
  static PageOptions options(double width, double height, std::string carried) {
    PageOptions o;
    o.first_state = std::move(carried);
    o.url = "talvo://localhost/newtab";
    o.environment = "talvo-content";
    // This page announces itself with pageReady, not with the harness's default "ready"; waiting
    // for the wrong name would hold up construction.
    o.ready_command = "pageReady";
    o.width = width;
    o.height = height;
    return o;
  }
  // False for a missing element as well as a hidden one. It looks at the element itself: a hidden
  // ancestor does not change the computed display of what is inside it. Dumping the selector as
  // JSON gives a quoted script string, so quotes within it need no care.
  bool shown(const std::string& selector) {
    return page.value("(function(){var e=document.querySelector(" + Value(selector).dump() +
                      ");return !!e && !e.hidden && getComputedStyle(e).display!=='none';})()") == true;
  }
  // The texts in document order, or an empty vector when nothing matches. The array's map is
  // borrowed because a NodeList has none.
  std::vector<std::string> texts(const std::string& selector) {
    return page.value("[].map.call(document.querySelectorAll(" + Value(selector).dump() + "), function (e) { return e.textContent; })")
        .get<std::vector<std::string>>();
  }
  // Sends the settings as a whole, not a difference: a key left out counts as missing, as the
  // dimming test uses.
  void settings(const Value& s) { page.deliver(Value{{"type", "settings"}, {"settings", s}}); }

  PageHarness page;
};

TEST(NewtabPage, ClockGreetingSearchAndShortcuts) {
  NewtabPage n;
  // eval gives JSON text, hence the quotes inside the expected string.
  EXPECT_EQ(n.page.eval("document.title"), "\"Tab mới\"");
  n.page.advance(50);
  EXPECT_EQ(n.page.value("document.activeElement.id"), "q") << "the search box takes the focus";
  // Pictures that fail, as every one does here: what was asked for, and how.
  n.page.eval("window.__failed=[];document.addEventListener('error',function(e){"
              "__failed.push(e.target.getAttribute('src')+' '+e.target.referrerPolicy);},true);true");
  // The listener must be in place before this, since drawing the shortcuts starts the picture
  // requests. Error events do not bubble, so it listens in the capture phase.
  n.page.deliver(first_state());
  // 09:00 UTC is 16:00 at UTC+7.
  EXPECT_EQ(n.page.text("#clock"), "16:00");
  // rfind with position 0 tests for a prefix; what follows the dot is left unchecked.
  EXPECT_EQ(n.page.text("#greet").rfind("Chào buổi chiều · ", 0), 0u) << n.page.text("#greet");
  n.page.advance(2 * 3600000);
  EXPECT_EQ(n.page.text("#clock"), "18:00");
  EXPECT_EQ(n.page.text("#greet").rfind("Chào buổi tối · ", 0), 0u);
  EXPECT_EQ(n.page.text("#engine"), "Google");

  EXPECT_EQ(n.texts("#shortcuts .nm"),
            (std::vector<std::string>{"VnExpress", "site1.example", "Hộp thư", "site3.example", "site4.example", "Zing", "Tin",
                                      "site7.example", "Bản đồ", "site9.example"}))
      << "the first ten, each by its short name or else its host";
  // The full title is kept as the tooltip, with the markup as plain characters.
  EXPECT_EQ(n.page.attribute("#shortcuts [data-site='3']", "title"), "<img src=x onerror=window.__hit=1>");
  EXPECT_EQ(n.page.count("#shortcuts [href]"), 0);
  // The computed value lists one size per column, so the number of parts is the number of columns:
  // ten tiles in two rows of five.
  EXPECT_EQ(n.page.value("getComputedStyle(document.getElementById('shortcuts')).gridTemplateColumns.split(' ').length"), 5);
  // The icon store has none of them: letter tiles.
  for (int i = 0; i < 100 && n.page.count("#shortcuts img") > 0; ++i) n.page.settle(50);
  // Loading fails in real time, not on the fake clock, so the loop above polls for up to 100 * 50
  // ms and stops as soon as no picture is left.
  EXPECT_EQ(n.page.count("#shortcuts img"), 0);
  EXPECT_EQ(n.page.count("#shortcuts .tile"), 10);
  // The trailing space is part of the recorded text: address, space, then an empty referrer
  // policy. indexOf on an array compares whole entries, so a policy set here would fail the check.
  EXPECT_EQ(n.page.value("__failed.indexOf('/site-icon/site0.example?v=1 ') >= 0"), true);
  // The new version number goes into the icon addresses, so the pictures that failed are asked for
  // again under a different address.
  n.page.deliver(R"({"type":"iconsUpdated","v":7})");
  for (int i = 0; i < 100 && n.page.count("#shortcuts img") > 0; ++i) n.page.settle(50);
  EXPECT_EQ(n.page.value("__failed.indexOf('/site-icon/site1.example?v=7 ') >= 0"), true);

  // Plain clicks open here; Ctrl and the middle button open a new tab.
  n.page.click("#shortcuts [data-site='2']");
  n.page.eval("document.querySelector(\"[data-site='3']\").dispatchEvent(new MouseEvent('click',{bubbles:true,ctrlKey:true}));true");
  n.page.eval("document.querySelector(\"[data-site='4']\").dispatchEvent(new MouseEvent('auxclick',{bubbles:true,button:1}));true");
  // Whole commands are compared, which also shows that the plain click carries no newTab key.
  EXPECT_EQ(n.page.take_commands("openUrl"),
            (std::vector<Value>{Value({{"cmd", "openUrl"}, {"url", "https://www.site2.example/"}}),
                                Value({{"cmd", "openUrl"}, {"url", "https://www.site3.example/"}, {"newTab", true}}),
                                Value({{"cmd", "openUrl"}, {"url", "https://www.site4.example/"}, {"newTab", true}})}));
  // requestSubmit fires the submit event as the Enter key would; form.submit() would bypass the
  // page's handler.
  n.page.eval("document.getElementById('q').value='   ';document.getElementById('search').requestSubmit();true");
  EXPECT_TRUE(n.page.take_commands("openUrl").empty());
  n.page.eval("document.getElementById('q').value='  phở hà nội ';document.getElementById('search').requestSubmit();true");
  EXPECT_EQ(n.page.take_commands("openUrl"), std::vector<Value>{Value({{"cmd", "openUrl"}, {"url", "phở hà nội"}})});

  EXPECT_EQ(n.texts("#summary .fig b"), (std::vector<std::string>{"42", "123.456", "789", "3.210"}));
  // Set only if a site title had been parsed as HTML and its broken image had run its handler.
  EXPECT_EQ(n.page.value("window.__hit === undefined"), true);

  // The profile menu.
  n.page.click("#profile-chip");
  EXPECT_TRUE(n.shown("#profile-menu"));
  EXPECT_EQ(n.page.text("#profile-menu .menu-title"), "Mở Tab mới trong hồ sơ");
  EXPECT_EQ(n.page.text("[data-profile='p2']"), "<b>Công việc</b>");
  n.page.click("[data-profile='p1']");
  EXPECT_TRUE(n.page.take_commands("switchProfile").empty()) << "the current one";
  n.page.click("#profile-chip");
  n.page.click("[data-profile='p2']");
  EXPECT_EQ(n.page.take_commands("switchProfile"), std::vector<Value>{Value({{"cmd", "switchProfile"}, {"profile", "p2"}})});
  n.page.click("#profile-chip");
  n.page.click("[data-act='incognito']");
  EXPECT_EQ(n.page.take_commands("newTab"), std::vector<Value>{Value({{"cmd", "newTab"}, {"incognito", true}})});
  n.page.click("#profile-chip");
  n.page.key("Escape");
  EXPECT_FALSE(n.shown("#profile-menu"));
}

TEST(NewtabPage, TheDocumentsOwnFirstStateIsDrawnBeforeTheProgramAnswers) {
  NewtabPage n(1280, 860, first_state().dump());
  EXPECT_EQ(n.page.text("#engine"), "Google");
  EXPECT_EQ(n.page.count("#shortcuts .tile-link"), 10);
  EXPECT_EQ(n.texts("#summary .fig b"), (std::vector<std::string>{"42", "123.456", "789", "3.210"}));
  EXPECT_EQ(n.page.value("performance.getEntriesByName('newtab-drawn').length"), 1);
  // The answer to pageReady repeats it: nothing is drawn again.
  n.page.eval("document.querySelector('#shortcuts .tile-link').id = 'kept'; true");
  n.page.deliver(first_state());
  // The id was put on a live tile as a marker: a redraw builds new tiles and would lose it.
  EXPECT_TRUE(n.page.exists("#kept"));
  // One with something new since is drawn, as the first state, once.
  Value changed = first_state();
  changed["engine"] = "Bing";
  n.page.deliver(changed);
  EXPECT_EQ(n.page.text("#engine"), "Bing");
  EXPECT_FALSE(n.page.exists("#kept"));
  // The mark belongs to the first drawing, so a later redraw adds no second one.
  EXPECT_EQ(n.page.value("performance.getEntriesByName('newtab-drawn').length"), 1);
}

TEST(NewtabPage, APrivatePage) {
  NewtabPage n;
  Value s = base_settings();
  // News is on in the settings, so its absence below comes from private browsing.
  s["newtabNews"] = true;
  n.page.deliver(first_state(s, true));
  EXPECT_EQ(n.page.text("#private .ttl"), "Bạn đang duyệt ẩn danh");
  EXPECT_EQ(n.page.attribute("#q", "placeholder"), "Tìm kiếm ẩn danh");
  EXPECT_EQ(n.page.text("#profile-chip"), "Ẩn danh");
  for (const char* hidden : {"#shortcuts", "#summary", "#news", "#customize"}) EXPECT_FALSE(n.shown(hidden)) << hidden;
  n.page.click("#profile-chip");
  EXPECT_EQ(n.page.count("#profile-menu .i-check, #profile-menu svg.i-check"), 0);
  n.settings(s);
  EXPECT_TRUE(n.page.take_commands("newsRequest").empty()) << "never news in private";
}

TEST(NewtabPage, NewsOffThenOnInThePanel) {
  NewtabPage n;
  n.page.deliver(first_state());
  EXPECT_FALSE(n.shown("#news"));
  n.page.click("#customize");
  EXPECT_TRUE(n.shown("#panel"));
  n.page.click("#panel input[data-key='newtabNews']");
  EXPECT_EQ(n.page.take_commands("setSetting"),
            std::vector<Value>{Value({{"cmd", "setSetting"}, {"key", "newtabNews"}, {"value", true}})});
  Value on = base_settings();
  on["newtabNews"] = true;
  // Plays the program's reply to setSetting: the changed settings are broadcast, and that is what
  // makes the page show the section and ask for news.
  n.settings(on);
  EXPECT_EQ(n.page.take_commands("newsRequest"), std::vector<Value>{Value({{"cmd", "newsRequest"}})});
  EXPECT_EQ(n.page.count("#news-grid .ph"), 8);
  EXPECT_EQ(n.page.text("#sources"), "từ VnExpress, Tuổi Trẻ");
  n.settings(on);
  EXPECT_TRUE(n.page.take_commands("newsRequest").empty()) << "one request at a time";

  // Only the news pictures (the page removes them first): the shortcuts' site icons may still
  // fail to load at any moment.
  n.page.eval("window.__failed=[];document.addEventListener('error',function(e){"
              "if(e.target.classList&&e.target.classList.contains('pic'))"
              "__failed.push(e.target.getAttribute('src')+' '+e.target.referrerPolicy);},true);true");
  // Items 0 to 3 are each bent for one case: a picture that fails, a picture address that is not
  // http(s), an unknown time, and markup in the title.
  Value items = news_list(15);
  items[0]["image"] = "http://127.0.0.1:9/1.jpg";
  items[1]["image"] = "javascript:alert(1)";
  items[2]["published"] = 0;
  items[3]["title"] = "<img src=x onerror=window.__hit=1>";
  n.page.deliver(Value{{"type", "news"}, {"items", items}});
  // Fifteen were sent; the page stops at thirteen, and of these one carries a summary.
  EXPECT_EQ(n.page.count("#news-grid .card-news"), 13);
  EXPECT_EQ(n.page.count("#news-grid .card-news .sum"), 1);
  EXPECT_TRUE(n.page.has_class("#news-grid .card-news", "big"));
  EXPECT_EQ(n.page.count("#news-grid .fade-in"), 13);
  // The class is taken off by the page's own timer, so the fake clock is enough and no real time
  // passes.
  n.page.advance(900);
  EXPECT_EQ(n.page.count("#news-grid .fade-in"), 0);
  EXPECT_FALSE(n.page.exists("[data-news='1'] img")) << "only http(s) pictures";
  EXPECT_EQ(n.page.text("[data-news='2'] .meta"), "VnExpress") << "no age when unknown";
  EXPECT_EQ(n.page.text("[data-news='3'] .ttl"), "<img src=x onerror=window.__hit=1>");
  for (int i = 0; i < 100 && n.page.exists("[data-news='0'] img"); ++i) n.page.settle(50);
  EXPECT_FALSE(n.page.exists("[data-news='0'] img")) << "a picture that fails is removed";
  // One entry proves two things: the refused address was never tried, and news pictures are
  // fetched without a referrer.
  EXPECT_EQ(n.page.value("__failed"), Value::array({"http://127.0.0.1:9/1.jpg no-referrer"}));

  n.page.click("[data-news='4']");
  EXPECT_EQ(n.page.take_commands("openUrl"), std::vector<Value>{Value({{"cmd", "openUrl"}, {"url", "https://tin.example/4"}})});
  n.page.eval("document.querySelector(\"[data-news='5']\").dispatchEvent(new MouseEvent('auxclick',{bubbles:true,button:1}));true");
  EXPECT_EQ(n.page.take_commands("openUrl"),
            std::vector<Value>{Value({{"cmd", "openUrl"}, {"url", "https://tin.example/5"}, {"newTab", true}})});

  // A source switched on goes to the end, and a changed list means new news.
  n.page.click("#news-sources input[data-source='thanhnien']");
  EXPECT_EQ(n.page.take_commands("setSetting"),
            std::vector<Value>{Value({{"cmd", "setSetting"}, {"key", "newsSources"},
                                      {"value", Value::array({"vnexpress", "tuoitre", "thanhnien"})}})});
  Value more = on;
  more["newsSources"] = Value::array({"vnexpress", "tuoitre", "thanhnien"});
  // No newsRequest is taken between here and the reload below, where exactly one is expected, the
  // forced one. So a changed list brings back the placeholders without the page asking by itself.
  n.settings(more);
  EXPECT_EQ(n.page.count("#news-grid .ph"), 8);
  // A news message without items stands for a failed fetch.
  n.page.deliver(R"({"type":"news"})");
  // The double space is where the reload icon sits; an svg adds no text, so it is checked
  // separately.
  EXPECT_EQ(n.page.text("#news-grid .news-empty"), "Chưa tải được tin tức — kiểm tra kết nối mạng rồi bấm  để thử lại.");
  EXPECT_TRUE(n.page.exists("#news-grid .news-empty svg"));
  n.page.click("#news-reload");
  EXPECT_EQ(n.page.take_commands("newsRequest"), std::vector<Value>{Value({{"cmd", "newsRequest"}, {"force", true}})});
  EXPECT_EQ(n.page.count("#news-grid .ph"), 8);
  EXPECT_EQ(n.page.value("window.__hit === undefined"), true);
}

TEST(NewtabPage, NewsAges) {
  NewtabPage n;
  Value s = base_settings();
  s["newtabNews"] = true;
  Value items = Value::array({news_item(0, 90 * kMinute), news_item(1, 30 * 60 * kMinute), news_item(2, 36 * 60 * kMinute),
                              news_item(3, 20 * 1000)});
  n.page.deliver(first_state(s, false, items));
  // Ages go by elapsed time, rounded, not by calendar day: 90 minutes is 1.5 hours and gives 2; 30
  // hours is 1.25 days and gives "yesterday"; 36 hours is 1.5 days and gives 2, though it is still
  // yesterday's date. Twenty seconds is raised to one minute.
  EXPECT_EQ(n.texts("#news-grid .age"), (std::vector<std::string>{"2 giờ trước", "hôm qua", "2 ngày trước", "1 phút trước"}));
  EXPECT_EQ(n.page.count("#news-grid .fade-in"), 0) << "news of the first state does not fade in";
}

// The fetch the first state started can end before the page listens: the page asks once for
// what the core holds, and the placeholders give way to the answer.
TEST(NewtabPage, NewsUnknownInTheFirstStateIsAskedFor) {
  NewtabPage n;
  Value s = base_settings();
  s["newtabNews"] = true;
  n.page.deliver(first_state(s));
  EXPECT_EQ(n.page.take_commands("newsRequest"), std::vector<Value>{Value({{"cmd", "newsRequest"}})});
  EXPECT_EQ(n.page.count("#news-grid .ph"), 8);
  n.settings(s);
  EXPECT_TRUE(n.page.take_commands("newsRequest").empty()) << "one request at a time";
  // An empty answer still ends the wait: placeholders go and the empty message takes their place.
  n.page.deliver(Value{{"type", "news"}, {"items", Value::array()}});
  EXPECT_EQ(n.page.count("#news-grid .ph"), 0);
  EXPECT_TRUE(n.page.exists("#news-grid .news-empty"));
  EXPECT_EQ(n.page.value("document.getAnimations().filter(function (a) { return a.animationName === 'pulse'; }).length"), 0)
      << "nothing pulses once the answer is in";

  NewtabPage known;
  known.page.deliver(first_state(s, false, news_list(3)));
  EXPECT_TRUE(known.page.take_commands("newsRequest").empty()) << "news the document carried";
}

TEST(NewtabPage, BackgroundsTextAndDimming) {
  struct Case {
    const char* bg;
    int dim;
    bool light_text;
    const char* opacity;
    const char* picture;  // part of the background picture, or empty
  };
  const Case cases[] = {
      {"color:#f4ecdc", 20, false, "0", ""},
      {"wp:moon-night", 50, true, "0.5", "/ui/pages/wallpapers/moon-night.svg"},
      {"wp:misty-mountains", 30, false, "0.3", "misty-mountains.svg"},
      {"wp:misty-mountains", 40, true, "0.4", "misty-mountains.svg"},
      {"custom:1700000000000", 25, true, "0.25", "/newtab-bg?v=1700000000000"},
      {"color:#1F2933", 60, true, "0", ""},
      {"default", 60, false, "0", ""},
  };
  // One page goes through all the cases, so a case without a picture also checks that the one
  // before it was cleared.
  NewtabPage n;
  n.page.deliver(first_state());
  for (const Case& c : cases) {
    Value s = base_settings();
    s["newtabBg"] = c.bg;
    s["newtabDim"] = c.dim;
    n.settings(s);
    // Dimming can flip the text colour: misty-mountains has dark text at 30 and light text at 40.
    // A plain colour goes by its own brightness, as its dimming stays at 0 whatever the setting.
    EXPECT_EQ(n.page.has_class("body", "light-text"), c.light_text) << c.bg;
    EXPECT_EQ(n.page.value("document.getElementById('dim').style.opacity"), c.opacity) << c.bg;
    std::string picture = n.page.value("document.getElementById('bg').style.backgroundImage").get<std::string>();
    if (*c.picture) {
      EXPECT_NE(picture.find(c.picture), std::string::npos) << c.bg << " " << picture;
    } else {
      EXPECT_EQ(picture, "") << c.bg;
    }
  }
  // The panel marks the choice; the slider previews at once and sends on release.
  n.page.click("#customize");
  // The last case left the default background in force.
  EXPECT_TRUE(n.page.has_class("#wallpapers [data-bg='default']", "on"));
  n.page.click("#wallpapers [data-bg='wp:moon-night']");
  n.page.click("#colors [data-bg='color:#F4ECDC']");
  EXPECT_EQ(n.page.take_commands("setSetting"),
            (std::vector<Value>{Value({{"cmd", "setSetting"}, {"key", "newtabBg"}, {"value", "wp:moon-night"}}),
                                Value({{"cmd", "setSetting"}, {"key", "newtabBg"}, {"value", "color:#F4ECDC"}})}));
  Value s = base_settings();
  s["newtabBg"] = "wp:sunset-sea";
  s.erase("newtabDim");
  n.settings(s);
  EXPECT_EQ(n.page.value("document.getElementById('dim-range').value"), "25") << "25 when missing";
  // Setting a value from script fires no event, so both are sent by hand: "input" for the slider
  // moving, "change" for its release.
  n.page.eval("var r=document.getElementById('dim-range');r.value='60';r.dispatchEvent(new Event('input',{bubbles:true}));true");
  EXPECT_EQ(n.page.value("document.getElementById('dim').style.opacity"), "0.6");
  EXPECT_TRUE(n.page.take_commands("setSetting").empty()) << "not while moving";
  n.page.eval("document.getElementById('dim-range').dispatchEvent(new Event('change',{bubbles:true}));true");
  EXPECT_EQ(n.page.take_commands("setSetting"),
            std::vector<Value>{Value({{"cmd", "setSetting"}, {"key", "newtabDim"}, {"value", 60}})});
  n.page.key("Escape");
  EXPECT_FALSE(n.shown("#panel"));
}

TEST(NewtabPage, TheUploadIsCheckedForSize) {
  NewtabPage n;
  n.page.deliver(first_state());
  n.page.take_errors();
  // A script cannot put a path into a file input, but it can assign the file list of a
  // DataTransfer. That fires no change event either, so one is dispatched. The file is `bytes`
  // zeros.
  auto choose = [&](int bytes) {
    n.page.eval("(function(){var dt=new DataTransfer();dt.items.add(new File([new Uint8Array(" + std::to_string(bytes) +
                ")],'anh.png',{type:'image/png'}));var i=document.getElementById('upload');i.files=dt.files;"
                "i.dispatchEvent(new Event('change',{bubbles:true}));})();true");
  };
  choose(13 * 1024 * 1024);
  EXPECT_EQ(n.page.text("#talvo-toast"), "Ảnh quá lớn (tối đa 12 MB)");
  EXPECT_EQ(n.page.value("document.getElementById('upload').value"), "");
  choose(8);
  std::vector<Value> sent;
  // The file is read asynchronously in real time, so this waits in steps of 20 ms, at most 50 of
  // them, until the command arrives.
  for (int i = 0; i < 50 && sent.empty(); ++i) {
    n.page.settle(20);
    sent = n.page.take_commands("newtabUpload");
  }
  ASSERT_EQ(sent.size(), 1u);
  // Eight zero bytes are 64 bits: eleven base64 characters and one "=" of padding.
  EXPECT_EQ(sent[0]["data"], "data:image/png;base64,AAAAAAAAAAA=");
  EXPECT_EQ(n.page.value("document.getElementById('upload').value"), "") << "the same file can be chosen again";
}

TEST(NewtabPage, Look) {
  // One picture of the page. The name becomes part of the file name, so it must be unique in the
  // table.
  struct Shot {
    const char* name;
    const char* bg;
    bool incognito;
    int news;  // -1: unknown, 0: empty, else that many items
    bool panel;
    double width;
  };
  const Shot shots[] = {
      {"plain", "default", false, 13, false, 1280},       {"talvo-pond", "wp:talvo-pond", false, 13, false, 1280},
      {"misty-mountains", "wp:misty-mountains", false, 13, false, 1280}, {"sunset-sea", "wp:sunset-sea", false, 13, false, 1280},
      {"moon-night", "wp:moon-night", false, 13, false, 1280}, {"talvo-leaves", "wp:talvo-leaves", false, 13, false, 1280},
      {"rice-terraces", "wp:rice-terraces", false, 13, false, 1280}, {"colour", "color:#23465A", false, 13, false, 1280},
      {"uploaded", "custom:5", false, 13, false, 1280},   {"private", "default", true, -1, false, 1280},
      {"news-loading", "default", false, -1, false, 1280}, {"news-empty", "default", false, 0, false, 1280},
      {"panel", "wp:moon-night", false, 13, true, 1280},  {"narrow", "wp:rice-terraces", false, 13, false, 600},
  };
  for (const char* scheme : {"light", "dark"}) {
    for (const Shot& s : shots) {
      // A fresh page for each picture, so that nothing from the one before, such as an open panel,
      // carries over.
      NewtabPage n(s.width, 900);
      Value set = base_settings();
      set["theme"] = scheme;
      set["newtabBg"] = s.bg;
      set["newtabNews"] = true;
      // Null leaves the placeholders up for the loading picture; news_list(0) gives the empty
      // message.
      Value news = s.news < 0 ? Value(nullptr) : news_list(s.news);
      n.page.deliver(first_state(set, s.incognito, news));
      if (s.panel) n.page.click("#customize");
      // Real time, for pictures to load and styles to settle; errors reported meanwhile are then
      // taken so that they do not fail the test.
      n.page.settle(300);
      n.page.take_errors();
      n.page.screenshot(std::string("newtab-") + s.name + "-" + scheme);
    }
  }
}

}  // namespace
}  // namespace talvo_browser::testing::ui
