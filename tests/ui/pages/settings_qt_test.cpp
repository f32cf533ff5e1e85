// The settings page in the real engine, with the test playing the program: a full settingsData
// message, the broadcasts and the page's commands as recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/settings/settings.h"
#include "core/settings/value.h"
#include "page_harness.h"

namespace talvo_browser::testing::ui {
namespace {

using core::json::Value;

// Starts from the program's own defaults, so new settings turn up here by themselves, and pins the
// values the tests compare against. One host contains markup, to show that hosts are drawn as
// text.
Value base_settings() {
  Value s = core::settings::settings_to_value(core::settings::Settings{});
  s["theme"] = "light";
  s["accent"] = "#2C8F8A";
  s["homepage"] = "https://trang-chu.example/";
  s["filterLists"] = Value::array({"easylist", "easyprivacy", "abpvn"});
  s["shieldExceptions"] = Value::array({"ngan-hang.example", "<b>x</b>.example"});
  s["boosts"] = Value{{"doc.example", {{"on", false}, {"font", "serif"}, {"look", "warm"}, {"css", "p{}"}}}};
  s["hiddenElements"] = Value{{"tin.example", Value::array({".ad", "#banner"})}};
  s["downloadDir"] = "";
  s["timeLimitsOn"] = true;
  s["profileSpaces"] = false;
  return s;
}

// The default argument is built anew for each call, so a test may change its copy freely. Several
// entries are there to be refused or adapted: the colours "red;x" and "url(x)" are not #rrggbb,
// the second accent is the current one in lower case, webview2 is null, and one profile name is an
// image tag whose handler would set __hit.
Value settings_data(Value settings = base_settings()) {
  return Value{
      {"type", "settingsData"},
      {"settings", std::move(settings)},
      {"profiles", Value::array({Value{{"id", "p1"}, {"name", "Cá nhân"}, {"color", "#3A7BD5"}},
                                 Value{{"id", "p2"}, {"name", "<img src=x onerror=window.__hit=1>"}, {"color", "#C95F59"}}})},
      {"profileColors", Value::array({"#3A7BD5", "#2C8F8A", "#C95F59", "red;x"})},
      {"currentProfile", "p1"},
      {"defaultDownloadDir", "/home/an/Tải xuống"},
      {"sidePresets", Value::array({Value{{"id", "zalo"}, {"name", "Zalo"}, {"url", "https://chat.zalo.me/"}, {"kind", "chat"}},
                                    Value{{"id", "spotify"}, {"name", "Spotify"}, {"url", "https://open.spotify.com/"}, {"kind", "music"}}})},
      {"sideWidths", Value::array({380, 460, 560})},
      {"engines", Value::array({Value{{"id", "google"}, {"name", "Google"}}, Value{{"id", "bing"}, {"name", "Bing"}}})},
      {"accents", Value::array({Value{{"name", "Xanh dương"}, {"color", "#3A7BD5"}}, Value{{"name", "Ngọc"}, {"color", "#2c8f8a"}},
                                Value{{"name", "Xấu"}, {"color", "url(x)"}}})},
      {"win11", false},
      {"lists", Value::array({Value{{"id", "easylist"}, {"name", "EasyList"}, {"kind", "ads"}, {"cached", true},
                                    {"url", "https://easylist.example/easylist.txt"}},
                              Value{{"id", "easyprivacy"}, {"name", "EasyPrivacy"}, {"kind", "privacy"}, {"cached", false},
                                    {"url", "https://easylist.example/easyprivacy.txt"}},
                              Value{{"id", "abpvn"}, {"name", "ABPVN"}, {"kind", "regional"}, {"cached", true},
                                    {"url", "http://abpvn.example/abpvn.txt"}}})},
      {"filters", Value{{"status", "Đã cập nhật hôm nay"}, {"rules", 123456}, {"busy", false}}},
      {"version", "1.4.0"},
      {"webview2", nullptr},
      {"dataDir", "/home/an/.local/share/talvo"},
      {"update", Value{{"phase", "upToDate"}}},
      {"stats", Value{{"todayBlocked", 12}, {"totalBlocked", 1234567}, {"totalCookiesBlocked", 890}, {"totalHttpsUpgrades", 4321}}}};
}

// Loads the page at a chosen fragment and takes out the pageReady command, so that the tests start
// with no commands waiting. No settingsData has been delivered yet at that point; each test does
// that itself.
struct SettingsPage {
  explicit SettingsPage(const std::string& fragment = "") : page(options(fragment)) {
    auto ready = page.take_commands();
    EXPECT_EQ(ready.size(), 1u);
    // EXPECT_EQ does not stop on failure, so the size is checked again before the first element is
    // read.
    if (!ready.empty()) {
      EXPECT_EQ(ready[0], Value({{"cmd", "pageReady"}, {"page", "settings"}}));
    }
  }
  // Static because it runs in the constructor's initialiser list, before the page member exists.
  // The fragment is appended as it is and must bring its own "#".
  static PageOptions options(const std::string& fragment) {
    PageOptions o;
    o.url = "talvo://localhost/settings" + fragment;
    o.environment = "talvo-content";
    o.ready_command = "pageReady";
    o.width = 1100;
    o.height = 800;
    return o;
  }
  // The one section shown.
  std::string shown() {
    // The ids are joined with commas, so two sections shown at once give something like
    // "s-general,s-limits" and fail the comparison with a single id.
    return page.value("[].filter.call(document.querySelectorAll('main > section'), function (s) { return !s.hidden; })"
                      ".map(function (s) { return s.id; }).join(',')")
        .get<std::string>();
  }
  // Assigning value from a script fires no event, so one is dispatched by hand, and it bubbles to
  // reach listeners placed on an ancestor. The selector and value go through dump(), which turns
  // them into quoted literals and lets them contain quotes. The event name is pasted as it is.
  void set_value(const std::string& selector, const std::string& value, const char* event = "change") {
    page.eval("(function(){var e=document.querySelector(" + Value(selector).dump() + ");e.value=" + Value(value).dump() +
              ";e.dispatchEvent(new Event('" + event + "',{bubbles:true}));})();true");
  }
  // Unlike the helper of the recovery page, this one quotes the selector through dump(), so
  // attribute selectors with single quotes work.
  std::vector<std::string> texts(const std::string& selector) {
    return page.value("[].map.call(document.querySelectorAll(" + Value(selector).dump() + "), function (e) { return e.textContent; })")
        .get<std::vector<std::string>>();
  }
  // Returns [key, value] when exactly one setSetting was sent, and otherwise the number sent. A
  // comparison with the expected pair then fails and shows whether nothing or too much went out.
  // The commands are taken out, so each call sees what came since the one before.
  Value sent_setting() {
    auto sent = page.take_commands("setSetting");
    if (sent.size() != 1) return Value(static_cast<int>(sent.size()));
    return Value::array({sent[0]["key"], sent[0]["value"]});
  }

  PageHarness page;
};

// The section is picked when the page loads, before any data arrives. The import scan has to wait
// for settingsData, hence the checks on both sides of deliver.
TEST(SettingsPage, TheFragmentPicksTheSectionAndImportScansOnceDataIsIn) {
  struct Case {
    const char* fragment;
    const char* section;
    const char* heading;
  };
  // An unknown fragment and an absent one both lead to the general section.
  for (const Case& c : {Case{"#nothing", "s-general", "Chung"}, Case{"", "s-general", "Chung"},
                        Case{"#privacy", "s-privacy", "Quyền riêng tư & bảo mật"}, Case{"#import", "s-import", "Đồng bộ từ trình duyệt khác"}}) {
    // The fragment is part of the address loaded, so every case needs a page of its own.
    SettingsPage s(c.fragment);
    EXPECT_EQ(s.shown(), c.section) << c.fragment;
    EXPECT_EQ(s.page.text("#" + std::string(c.section) + " h1"), c.heading);
    EXPECT_TRUE(s.page.take_commands("importScan").empty()) << "no scan before settingsData";
    s.page.deliver(settings_data());
    // The std::string is needed: comparing two const char* would compare pointers, not text.
    EXPECT_EQ(s.page.take_commands("importScan").size(), std::string(c.fragment) == "#import" ? 1u : 0u) << c.fragment;
    EXPECT_EQ(s.page.count("nav [data-nav].on"), 1);
  }
  SettingsPage s;
  // eval gives back the result as JSON text, so the quotes belong to the expected string. value
  // gives it parsed.
  EXPECT_EQ(s.page.eval("document.title"), "\"Cài đặt\"");
  EXPECT_EQ(s.texts("nav [data-nav] span"),
            (std::vector<std::string>{"Chung", "Tải xuống", "Giao diện", "Quyền riêng tư", "Bộ lọc quảng cáo", "Hồ sơ", "Tiện ích",
                                      "Thanh bên", "Giới hạn thời gian", "Đồng bộ & nhập", "Đa phương tiện", "Hiệu năng",
                                      "Giới thiệu"}));
  s.page.click("nav [data-nav='limits']");
  EXPECT_EQ(s.shown(), "s-limits");
  // Choosing a section by click also writes the fragment, so the address leads back to the same
  // section.
  EXPECT_EQ(s.page.value("location.hash"), "#limits");
}

// Each case works one control through a script and expects a single setSetting with the right key,
// value and JSON type. The cases share one page, and the program never answers with new settings
// in between.
TEST(SettingsPage, EveryKindOfBoundControlSendsItsSetting) {
  SettingsPage s;
  s.page.deliver(settings_data());
  // Delivering the data makes the page send commands such as usageRequest. They are dropped here
  // so that the cases start from nothing.
  s.page.take_commands();
  struct Case {
    const char* what;
    std::string script;
    Value want;
  };
  // These two helpers only build script text; the loop below runs it. That lets a click and a
  // changed field share one table.
  auto click = [](const std::string& sel) { return "document.querySelector(" + Value(sel).dump() + ").click()"; };
  auto change = [](const std::string& sel, const std::string& v) {
    return "(function(){var e=document.querySelector(" + Value(sel).dump() + ");e.value=" + Value(v).dump() +
           ";e.dispatchEvent(new Event('change',{bubbles:true}));})()";
  };
  // Values read from a select are strings in the page. The width and the sleep time must go out as
  // numbers, while the video quality stays the string "1080". For a filter list the whole
  // remaining list is sent: easylist, easyprivacy and abpvn without easyprivacy leaves easylist
  // and abpvn.
  const Case cases[] = {
      {"switch on", click("input[data-key='compact']"), Value::array({"compact", true})},
      {"switch off", click("input[data-key='adblock']"), Value::array({"adblock", false})},
      {"segmented", click(".segmented[data-key='theme'] [data-value='dark']"), Value::array({"theme", "dark"})},
      {"segmented startup", click(".segmented[data-key='startup'] [data-value='newtab']"), Value::array({"startup", "newtab"})},
      {"text, trimmed", change("input[data-key='homepage']", "  tin.example  "), Value::array({"homepage", "tin.example"})},
      {"list of text", change("select[data-key='youtubeQuality']", "1080"), Value::array({"youtubeQuality", "1080"})},
      {"list of engines", change("select[data-key='searchEngine']", "bing"), Value::array({"searchEngine", "bing"})},
      {"width as a number", change("select[data-key='sidePanelWidth']", "460"), Value::array({"sidePanelWidth", 460})},
      {"sleep as a number", change("select[data-key='sleepAfterMinutes']", "120"), Value::array({"sleepAfterMinutes", 120})},
      {"accent swatch", click("#accents [data-color='#3A7BD5']"), Value::array({"accent", "#3A7BD5"})},
      {"filter list off", click("#filter-lists input[data-list='easyprivacy']"),
       Value::array({"filterLists", Value::array({"easylist", "abpvn"})})},
      {"preload", click(".segmented[data-key='preload'] [data-value='full']"), Value::array({"preload", "full"})},
  };
  for (const Case& c : cases) {
    // The trailing true makes the script end in a plain value, whatever the action itself returns.
    s.page.eval(c.script + ";true");
    EXPECT_EQ(s.sent_setting(), c.want) << c.what;
  }
  // Segmented buttons mark what the program says, not what was pressed.
  EXPECT_TRUE(s.page.has_class(".segmented[data-key='theme'] [data-value='light']", "on"));
  // The dark button was pressed in the loop, but no settings message followed, so the light theme
  // of base_settings keeps the mark.
  EXPECT_FALSE(s.page.has_class(".segmented[data-key='theme'] [data-value='dark']", "on"));
}

// Goes through three stages: a full settingsData, then a settings broadcast that changes some
// values, then a second page given messages with members missing.
TEST(SettingsPage, DrawsTheDataAndRedrawsFromTheBroadcast) {
  SettingsPage s;
  s.page.deliver(settings_data());
  auto usage = s.page.take_commands("usageRequest");
  EXPECT_EQ(usage.size(), 1u) << "asked for on settingsData";
  // The property keeps the setting's own spelling in capitals, while the swatch below keeps the
  // lower case of the accents list. The two still have to be matched.
  EXPECT_EQ(s.page.value("document.documentElement.style.getPropertyValue('--accent')"), "#2C8F8A");
  EXPECT_TRUE(s.page.has_class("#accents [data-color='#2c8f8a']", "on")) << "matched without regard to case";
  EXPECT_EQ(s.page.count("#accents .swatch"), 2) << "a colour that is not #rrggbb is left out";
  EXPECT_EQ(s.page.attribute("#accents [data-color='#3A7BD5']", "title"), "Xanh dương");
  EXPECT_EQ(s.texts("select[data-key='sidePanelWidth'] option"), (std::vector<std::string>{"Hẹp (380px)", "Vừa (460px)", "Rộng (560px)"}));
  EXPECT_EQ(s.page.text("#glass-help"), "Windows 10: “Tự động” dùng hiệu ứng làm mờ; Acrylic có thể giật khi kéo cửa sổ.");
  // Gives true if the row is laid out and otherwise its computed display. offsetParent is also
  // null inside a hidden section, so "none" shows that the row itself is hidden and not merely its
  // section.
  EXPECT_EQ(s.page.value("!!document.querySelector('#row-glass').offsetParent || getComputedStyle(document.querySelector('#row-glass')).display"),
            "none")
      << "no glass here";
  // Joins the status with the rule count, grouped by dots in the Vietnamese way: 123456 becomes
  // 123.456.
  EXPECT_EQ(s.page.text("#intro-filters"), "Đã cập nhật hôm nay · 123.456 quy tắc");
  // webview2 is null in the data, and a dash takes the place of the engine version.
  EXPECT_EQ(s.page.text("#version"), "Phiên bản 1.4.0 · Chromium —");
  EXPECT_EQ(s.page.text("#data-dir"), "/home/an/.local/share/talvo");
  // The total counts are drawn in a fixed order. The figure for today is in the message but not
  // among these lines.
  EXPECT_EQ(s.texts("#stats span"), (std::vector<std::string>{"1.234.567 quảng cáo & trình theo dõi", "890 cookie bên thứ ba",
                                                               "4.321 lần nâng cấp HTTPS"}));
  // The site's boost has on set to false, which adds the "đang tắt" part. The title below lists
  // what is customised: font, look and css, one phrase for each.
  EXPECT_EQ(s.texts("#chips-boosts .chip"), std::vector<std::string>{"doc.example · đang tắt"});
  EXPECT_EQ(s.page.attribute("#chips-boosts .chip", "title"), "chữ có chân, màu ấm, CSS riêng");
  // The number is the count of hidden selectors for that site, here ".ad" and "#banner".
  EXPECT_EQ(s.texts("#chips-hidden .chip"), std::vector<std::string>{"tin.example · 2"});
  EXPECT_EQ(s.texts("#chips-shield .chip")[1], "<b>x</b>.example");
  s.page.click("#chips-shield [data-shield='ngan-hang.example']");
  auto toggled = s.page.take_commands("toggleShield");
  // ASSERT rather than EXPECT, because the next line reads the first element.
  ASSERT_EQ(toggled.size(), 1u);
  EXPECT_EQ(toggled[0]["host"], "ngan-hang.example");
  // The download folder: the default one, and "Mặc định" only while a folder is set.
  EXPECT_EQ(s.page.text("#row-download-dir .sub"), "/home/an/Tải xuống");
  EXPECT_EQ(s.page.value("document.getElementById('dl-reset').hidden"), true);
  EXPECT_EQ(s.page.text("#row-auto-sync .sub"), "Chưa chọn nguồn (bấm “Quét” và tick “Tự động đồng bộ”).");
  // With profileSpaces false the grouping row is offered. The broadcast below turns the setting on
  // and the row goes away.
  EXPECT_EQ(s.page.value("document.getElementById('row-group-by-profile').hidden"), false);

  // A broadcast while the homepage field has the focus leaves what is being typed.
  s.page.eval("var h=document.querySelector(\"input[data-key='homepage']\");h.focus();h.value='đang gõ';true");
  // Starts from the same base, so whatever is not changed here should look as before.
  Value changed = base_settings();
  changed["theme"] = "dark";
  changed["homepage"] = "https://khac.example/";
  changed["youtubeQuality"] = "720";
  changed["downloadDir"] = "/mnt/tai";
  changed["profileSpaces"] = true;
  changed["filterLists"] = Value::array({"abpvn"});
  changed["boosts"] = Value::object();
  changed["syncSource"] = Value{{"browser", "Chrome"}, {"profilePath", "/home/an/.config/c/Default"}};
  // The broadcast brings the settings alone. Filter list names, accents and the like have to come
  // from the settingsData the page received earlier.
  s.page.deliver(Value{{"type", "settings"}, {"settings", changed}});
  EXPECT_EQ(s.page.value("document.querySelector(\"input[data-key='homepage']\").value"), "đang gõ");
  // This select does not have the focus, so it follows the broadcast although the homepage field
  // does not.
  EXPECT_EQ(s.page.value("document.querySelector(\"select[data-key='youtubeQuality']\").value"), "720");
  EXPECT_EQ(s.page.attribute("html", "data-scheme"), "dark");
  EXPECT_TRUE(s.page.has_class(".segmented[data-key='theme'] [data-value='dark']", "on"));
  EXPECT_FALSE(s.page.has_class(".segmented[data-key='theme'] [data-value='light']", "on"));
  EXPECT_EQ(s.page.text("#row-download-dir .sub"), "/mnt/tai");
  EXPECT_EQ(s.page.value("document.getElementById('dl-reset').hidden"), false);
  EXPECT_EQ(s.page.value("document.getElementById('row-group-by-profile').hidden"), true);
  // The boxes keep the order of the lists in settingsData: easylist, easyprivacy, abpvn. Just the
  // last is still in filterLists.
  EXPECT_EQ(s.page.value("[].map.call(document.querySelectorAll('#filter-lists input'), function (e) { return e.checked; })"),
            Value::array({false, false, true}));
  // Reads the container and not its chips, because with no boosts left a sentence takes their
  // place.
  EXPECT_EQ(s.texts("#chips-boosts"), std::vector<std::string>{"Chưa tuỳ chỉnh trang nào."});
  EXPECT_EQ(s.page.text("#row-auto-sync .sub"), "Nguồn: Chrome — /home/an/.config/c/Default");

  // Missing members draw what they can.
  SettingsPage bare;
  // deliver takes JSON text as well as a Value. This message has settings but no sideWidths and no
  // defaultDownloadDir, so the page has to fall back on its own widths and on a general name for
  // the folder.
  bare.page.deliver(R"({"type":"settingsData","settings":{"downloadDir":""}})");
  EXPECT_EQ(bare.texts("select[data-key='sidePanelWidth'] option"), (std::vector<std::string>{"Hẹp (380px)", "Vừa (460px)", "Rộng (560px)"}));
  EXPECT_EQ(bare.page.text("#row-download-dir .sub"), "Thư mục Tải xuống của máy");
  EXPECT_EQ(bare.page.value("document.getElementById('dl-reset').hidden"), true);
  // An unknown type and two messages without their lists. The page must get through them one after
  // another, and the last still draws its "nothing found" line.
  bare.page.deliver(R"({"type":"nothing-like-this"})");
  bare.page.deliver(R"({"type":"usage"})");
  bare.page.deliver(R"({"type":"importSources"})");
  EXPECT_EQ(bare.page.text("#row-import-scan .sub"), "Không tìm thấy trình duyệt nào hỗ trợ.");
}

// Names of profiles and browsers come from outside the page, so several here contain tags. They
// must appear letter for letter, create no elements and run no handler, which the __hit check at
// the end confirms.
TEST(SettingsPage, ProfilesAndOutsideTextShownAsText) {
  SettingsPage s("#profiles");
  s.page.deliver(settings_data());
  s.page.take_commands();
  EXPECT_EQ(s.page.value("document.querySelector(\"[data-pid='p2'] .profile-name\").value"), "<img src=x onerror=window.__hit=1>");
  EXPECT_EQ(s.page.count("#profile-list img"), 0);
  // Four colours are sent and "red;x" is dropped, which leaves three.
  EXPECT_EQ(s.page.count("[data-pid='p1'] .swatch"), 3) << "a colour that is not #rrggbb gets no swatch";
  EXPECT_EQ(s.page.text("[data-pid='p1'] .tag"), "Đang dùng");
  EXPECT_FALSE(s.page.exists("[data-pid='p2'] .tag"));
  // Replaces the browser's dialog before the click. It accepts, and keeps the question so that its
  // wording can be checked.
  s.page.eval("window.confirm = function (q) { window.__asked = q; return true; };true");
  s.page.click("[data-pid='p2'] .del-profile");
  EXPECT_EQ(s.page.value("window.__asked"),
            "Xoá hồ sơ “<img src=x onerror=window.__hit=1>”? Tất cả tab, cookie, lịch sử và dấu trang của hồ sơ này sẽ bị xoá.");
  EXPECT_EQ(s.page.take_commands("deleteProfile"), std::vector<Value>{Value({{"cmd", "deleteProfile"}, {"id", "p2"}})});
  // An update carries the id and just the member that changed: the colour here, the trimmed name
  // further down.
  s.page.click("[data-pid='p1'] [data-pcolor='#C95F59']");
  EXPECT_EQ(s.page.take_commands("updateProfile"),
            std::vector<Value>{Value({{"cmd", "updateProfile"}, {"id", "p1"}, {"color", "#C95F59"}})});
  s.set_value("[data-pid='p1'] .profile-name", "  Công việc ");
  EXPECT_EQ(s.page.take_commands("updateProfile"),
            std::vector<Value>{Value({{"cmd", "updateProfile"}, {"id", "p1"}, {"name", "Công việc"}})});

  // A blank new name sends nothing; a name is trimmed and the field emptied.
  s.page.eval("document.getElementById('new-profile').value='   ';true");
  s.page.click("#create-profile");
  EXPECT_TRUE(s.page.take_commands("createProfile").empty());
  s.page.eval("document.getElementById('new-profile').value='  Gia đình ';true");
  s.page.click("#create-profile");
  EXPECT_EQ(s.page.take_commands("createProfile"), std::vector<Value>{Value({{"cmd", "createProfile"}, {"name", "Gia đình"}})});
  // Emptied after a successful create, ready for the next name.
  EXPECT_EQ(s.page.value("document.getElementById('new-profile').value"), "");

  // Alone, a profile cannot be deleted.
  Value one = settings_data();
  one["profiles"] = Value::array({Value{{"id", "p1"}, {"name", "Cá nhân"}, {"color", "#3A7BD5"}}});
  s.page.deliver(one);
  // This message leaves a single profile, so the first delete button found is its own.
  EXPECT_EQ(s.page.value("document.querySelector('.del-profile').disabled"), true);

  // Import: browser and profile names from the disk are text too.
  s.page.deliver(R"({"type":"importSources","browsers":[{"id":"chrome","name":"<i>Chrome</i>","engine":"chromium","profiles":[
      {"name":"<b>Default</b>","path":"/home/an/.config/c/Default","hasBookmarks":true,"hasHistory":true},
      {"name":"Work","path":"/home/an/.config/c/Work","hasBookmarks":false,"hasHistory":true}]}]})");
  EXPECT_EQ(s.page.text("#import-found .browser .name"), "<i>Chrome</i>");
  // Each label joins the profile name with what can be imported from it, so the second profile,
  // which has no bookmarks, mentions history alone.
  EXPECT_EQ(s.texts("#import-found label"), (std::vector<std::string>{"<b>Default</b> — dấu trang, lịch sử", "Work — lịch sử"}));
  EXPECT_EQ(s.page.count("#import-found i, #import-found b"), 0);
  EXPECT_EQ(s.page.text("#row-import-scan .sub"), "Tìm thấy 1 trình duyệt.");
  // The value is made of two positions counted from zero: browser 0 and its profile 1, which is
  // why the command below carries the path of "Work".
  s.page.click("#import-found input[value='0:1']");
  s.page.click("#import-run");
  auto run = s.page.take_commands("importRun");
  ASSERT_EQ(run.size(), 1u);
  // The command names the source by browser id and path, and the target by the current profile,
  // p1. The bookmarks flag is true although this source reports none.
  EXPECT_EQ(run[0], Value({{"cmd", "importRun"}, {"browser", "chrome"}, {"path", "/home/an/.config/c/Work"}, {"bookmarks", true},
                           {"history", true}, {"profile", "p1"}, {"remember", false}}));
  // Disabled from the click until importDone arrives, so a second import cannot be started
  // meanwhile.
  EXPECT_EQ(s.page.value("document.getElementById('import-run').disabled"), true);
  s.page.deliver(R"({"type":"importDone","result":{"bookmarks":1200,"history":5,"errors":["<b>hỏng</b>"]}})");
  // Counts are grouped by dots as elsewhere, and each error is put on a line of its own below the
  // summary.
  EXPECT_EQ(s.page.text("#import-result"), "Đã nhập 1.200 dấu trang và 5 mục lịch sử.\n<b>hỏng</b>");
  EXPECT_EQ(s.page.value("document.getElementById('import-run').disabled"), false);
  EXPECT_EQ(s.page.value("window.__hit === undefined"), true);
}

// Messages about extensions name a profile, and the current one is p1. Those for p2 must leave the
// list and the status line untouched; those for p1 are drawn.
TEST(SettingsPage, ExtensionsOfTheCurrentProfileOnly) {
  SettingsPage s("#extensions");
  s.page.deliver(settings_data());
  s.page.take_commands();
  EXPECT_EQ(s.page.value("document.getElementById('ext-installed').hidden"), true);
  // One of each message type that carries a profile. The list and the hidden status line are
  // checked after all three.
  const char* const other[] = {
      R"({"type":"extensions","profile":"p2","items":[{"dir":"d","name":"Khác","version":"1"}]})",
      R"({"type":"extensionInstalled","profile":"p2","name":"Khác"})",
      R"({"type":"extensionError","profile":"p2","message":"Lỗi khác"})",
  };
  for (const char* m : other) s.page.deliver(m);
  EXPECT_EQ(s.page.count("#ext-list .item"), 0);
  EXPECT_EQ(s.page.value("document.getElementById('ext-status').hidden"), true);

  // Three entries that differ on purpose: a1 is enabled and from the store, b2 is disabled with an
  // error and an unusable icon, c3 has neither description nor error and leaves out several
  // members.
  s.page.deliver(R"({"type":"extensions","profile":"p1","busy":true,"items":[
      {"dir":"a1","name":"<img src=x onerror=window.__hit=1>","version":"2.0","icon":"","description":"Tối cho mọi trang",
       "error":"","enabled":true,"fromStore":true,"hasOptions":true,"hasPopup":false},
      {"dir":"b2","name":"Dịch","version":"1.1","icon":"javascript:void 0","description":"","error":"manifest hỏng",
       "enabled":false,"fromStore":false,"hasOptions":true,"hasPopup":true},
      {"dir":"c3","name":"Ghi chú","version":"0.3","description":"","error":"","enabled":true,"fromStore":false}]})");
  EXPECT_EQ(s.page.value("document.getElementById('ext-installed').hidden"), false);
  // The line under the name is chosen by what is there: a description for a1, the load error for
  // b2, and for c3, which has neither, where it was installed from.
  EXPECT_EQ(s.texts("#ext-list .item .sub"),
            (std::vector<std::string>{"Tối cho mọi trang", "Không nạp được: manifest hỏng", "Cài từ máy tính"}));
  EXPECT_EQ(s.page.text("[data-dir='a1'] .name"), "<img src=x onerror=window.__hit=1> 2.0");
  EXPECT_EQ(s.page.count("#ext-list img"), 0) << "no icon, or one not of the program: the puzzle";
  EXPECT_TRUE(s.page.has_class("[data-dir='b2']", "off"));
  EXPECT_TRUE(s.page.exists("[data-dir='a1'] .ext-options"));
  // b2 does have an options page, but the button is drawn for enabled extensions only.
  EXPECT_FALSE(s.page.exists("[data-dir='b2'] .ext-options")) << "disabled";
  // Follows from busy being true in the message, as does the loading text in the status line.
  EXPECT_EQ(s.page.value("document.getElementById('ext-install').disabled"), true);
  EXPECT_EQ(s.page.text("#ext-status"), "Đang tải từ Chrome Web Store…");
  // b2 is off, so the click asks for it to be enabled.
  s.page.click("[data-dir='b2'] .ext-enabled");
  EXPECT_EQ(s.page.take_commands("extSetEnabled"),
            std::vector<Value>{Value({{"cmd", "extSetEnabled"}, {"dir", "b2"}, {"enabled", true}})});
  // Now the dialog is declined, and the removal must not be sent.
  s.page.eval("window.confirm = function () { return false; };true");
  s.page.click("[data-dir='a1'] .ext-remove");
  EXPECT_TRUE(s.page.take_commands("extRemove").empty()) << "declined";

  s.page.eval("document.getElementById('ext-input').value='  https://chromewebstore.google.com/detail/x/abc  ';true");
  // Ends the busy state first. While the install button is disabled, a click on it does nothing.
  s.page.deliver(R"({"type":"extensions","profile":"p1","busy":false,"items":[]})");
  s.page.click("#ext-install");
  EXPECT_EQ(s.page.take_commands("extInstallStore"),
            std::vector<Value>{Value({{"cmd", "extInstallStore"}, {"input", "https://chromewebstore.google.com/detail/x/abc"}})});
  s.page.deliver(R"({"type":"extensionInstalled","profile":"p1","name":"<b>Tối</b>"})");
  EXPECT_EQ(s.page.text("#ext-status"), "Đã cài “<b>Tối</b>”. Tải lại các trang đang mở (F5) để tiện ích hoạt động trên đó.");
  // The field is emptied when the program reports success, not when the button is pressed, so a
  // failed attempt does not lose the text.
  EXPECT_EQ(s.page.value("document.getElementById('ext-input').value"), "");
  s.page.deliver(R"({"type":"extensionError","profile":"p1","message":"Không tải được"})");
  EXPECT_TRUE(s.page.has_class("#ext-status", "error"));
  // The status line still shows the error from the message before; the safe mode notice must
  // replace it.
  s.page.deliver(R"({"type":"extensions","profile":"p1","safeMode":true,"items":[]})");
  EXPECT_EQ(s.page.text("#ext-status"), "Talvo đang ở chế độ an toàn: tiện ích tạm không được nạp trong lần chạy này.");
  EXPECT_EQ(s.page.value("window.__hit === undefined"), true);
}

// Covers the usage rows with their redraw and polling rules first, then the side apps from the
// settings. Time moves through advance, so the polling can be checked without waiting.
TEST(SettingsPage, TimeLimitsAndSideApps) {
  SettingsPage s("#limits");
  Value settings = base_settings();
  // The first app is also one of the presets, the second is the user's own. That decides which
  // presets are still offered further down.
  settings["sideApps"] = Value::array({Value{{"id", "zalo"}, {"name", "Zalo"}, {"url", "https://chat.zalo.me/"}},
                                       Value{{"id", "x1"}, {"name", "<b>Riêng</b>"}, {"url", "https://rieng.example/"}}});
  s.page.deliver(settings_data(settings));
  s.page.take_commands();
  // used and allowed are in seconds, minutes is the limit chosen. For the first row 1500 / 60 =
  // 25, so the allowance is just used up and the program reports it as over.
  s.page.deliver(R"({"type":"usage","rows":[
      {"host":"youtube.com","minutes":25,"used":1500,"allowed":1500,"state":"over"},
      {"host":"facebook.com","minutes":60,"used":0,"allowed":3600,"state":"within"}],
    "presets":[{"host":"youtube.com","name":"YouTube"},{"host":"tiktok.com","name":"TikTok"}]})");
  EXPECT_EQ(s.texts("[data-host='youtube.com'] .limit-row-minutes option")[4], "25 phút mỗi ngày");
  // The unary plus turns each option's string into a number. The choices rise from 5 to 360 and
  // include the current limit, 25, in its place.
  EXPECT_EQ(s.page.value("[].map.call(document.querySelectorAll(\"[data-host='youtube.com'] option\"), function (o) { return +o.value; })"),
            Value::array({5, 10, 15, 20, 25, 30, 45, 60, 90, 120, 180, 240, 360}));
  EXPECT_EQ(s.page.value("document.querySelector(\"[data-host='youtube.com'] select\").value"), "25");
  EXPECT_EQ(s.page.text("[data-host='youtube.com'] .sub"), "Hôm nay 25 phút / 25 phút · Đã hết");
  // A use of zero gets words of its own instead of "0 phút", and 3600 seconds are written as one
  // hour.
  EXPECT_EQ(s.page.text("[data-host='facebook.com'] .sub"), "Hôm nay chưa dùng / 1 giờ");
  EXPECT_EQ(s.texts("#limit-presets .btn"), std::vector<std::string>{"TikTok"}) << "a limited preset is left out";
  s.page.click("#limit-presets [data-limit='tiktok.com']");
  // A preset starts with a limit of 30 minutes, which can be changed in its row afterwards.
  EXPECT_EQ(s.page.take_commands("limitSet"), std::vector<Value>{Value({{"cmd", "limitSet"}, {"host", "tiktok.com"}, {"minutes", 30}})});
  s.set_value("[data-host='facebook.com'] select", "90");
  EXPECT_EQ(s.page.take_commands("limitSet"), std::vector<Value>{Value({{"cmd", "limitSet"}, {"host", "facebook.com"}, {"minutes", 90}})});
  s.page.click("[data-host='facebook.com'] .limit-remove");
  // Clicking sends the command but does not take the row away. The list changes when the program
  // sends new usage, as the count of two below shows.
  EXPECT_EQ(s.page.take_commands("limitRemove"), std::vector<Value>{Value({{"cmd", "limitRemove"}, {"host", "facebook.com"}})});

  // An open list is not redrawn under the user; it is once it closes.
  s.page.eval("document.querySelector(\"[data-host='youtube.com'] select\").focus();true");
  // This message has one row, but the select in the first row holds the focus, so the two old rows
  // must stay for now.
  s.page.deliver(R"({"type":"usage","rows":[{"host":"youtube.com","minutes":45,"used":60,"allowed":2700,"state":"within"}],"presets":[]})");
  EXPECT_EQ(s.page.count("#limit-list .item"), 2);
  s.page.eval("document.activeElement.blur();true");
  // The postponed redraw does not happen within the blur itself but shortly after, so the clock is
  // moved a little.
  s.page.advance(1);
  EXPECT_EQ(s.page.count("#limit-list .item"), 1);
  EXPECT_EQ(s.page.text("#limit-presets"), "Bạn đã đặt hạn mức cho mọi trang gợi ý.");

  // Every 20 s while there are rows.
  EXPECT_TRUE(s.page.take_commands("usageRequest").empty());
  // Together with the step above this makes 19001 ms, still short of 20 s. The next 1000 go past
  // it and one request is due.
  s.page.advance(19000);
  EXPECT_TRUE(s.page.take_commands("usageRequest").empty());
  s.page.advance(1000);
  EXPECT_EQ(s.page.take_commands("usageRequest").size(), 1u);
  s.page.deliver(R"({"type":"usage","rows":[],"presets":[]})");
  // Twice the interval, so a timer still running after the empty list would have shown itself.
  s.page.advance(40000);
  EXPECT_TRUE(s.page.take_commands("usageRequest").empty()) << "no rows, no asking";

  // Side apps: the pinned ones, the presets left and the pin row.
  EXPECT_EQ(s.texts("#side-list .item .name"), (std::vector<std::string>{"Zalo", "<b>Riêng</b>"}));
  // The first app cannot move up and the last cannot move down.
  EXPECT_EQ(s.page.value("document.querySelector(\"[data-app='zalo'] .side-up\").disabled"), true);
  EXPECT_EQ(s.page.value("document.querySelector(\"[data-app='x1'] .side-down\").disabled"), true);
  // The other preset is already pinned and therefore not offered again.
  EXPECT_EQ(s.texts("#side-presets .btn"), std::vector<std::string>{"Spotify"});
  s.page.click("[data-app='x1'] .side-up");
  // delta is a step in the list, and -1 moves the app one place up.
  EXPECT_EQ(s.page.take_commands("sideAppMove"), std::vector<Value>{Value({{"cmd", "sideAppMove"}, {"id", "x1"}, {"delta", -1}})});
  s.page.eval("document.getElementById('side-name').value=' Ghi chú ';document.getElementById('side-url').value='  ';true");
  s.page.click("#side-pin");
  // A name without an address is not enough. The fields are left as they are, since the next
  // attempt fills in the address alone and still sends the name.
  EXPECT_TRUE(s.page.take_commands("sideAppAdd").empty());
  s.page.eval("document.getElementById('side-url').value=' note.example ';true");
  s.page.click("#side-pin");
  EXPECT_EQ(s.page.take_commands("sideAppAdd"),
            std::vector<Value>{Value({{"cmd", "sideAppAdd"}, {"name", "Ghi chú"}, {"url", "note.example"}})});
  // Joins the two fields, so one comparison shows that both were emptied.
  EXPECT_EQ(s.page.value("document.getElementById('side-name').value + document.getElementById('side-url').value"), "");
}

// Takes a picture of every section in both schemes and compares no text. Here the scheme comes
// through the theme setting, as it does in use.
TEST(SettingsPage, Look) {
  for (const char* scheme : {"light", "dark"}) {
    SettingsPage s;
    Value settings = base_settings();
    settings["theme"] = scheme;
    s.page.deliver(settings_data(settings));
    // This and the two messages after it give the limits, extensions and import sections something
    // to draw.
    s.page.deliver(R"({"type":"usage","rows":[{"host":"youtube.com","minutes":25,"used":1200,"allowed":1500,"state":"warning"}],
                       "presets":[{"host":"tiktok.com","name":"TikTok"}]})");
    s.page.deliver(R"({"type":"extensions","profile":"p1","items":[{"dir":"a1","name":"Tối","version":"2.0","description":"Tối cho mọi trang",
                       "enabled":true,"hasOptions":true}]})");
    s.page.deliver(R"({"type":"importSources","browsers":[{"id":"chrome","name":"Chrome","profiles":[
                       {"name":"Default","path":"/p","hasBookmarks":true,"hasHistory":true}]}]})");
    s.page.take_errors();
    for (const char* section : {"general", "downloads", "appearance", "privacy", "filters", "profiles", "extensions", "sidebar",
                                "limits", "import", "media", "performance", "about"}) {
      // Changing the fragment switches the section without loading the page again, so the
      // delivered data stays in place for all the pictures.
      s.page.eval(std::string("location.hash='") + section + "';true");
      s.page.settle(60);
      s.page.screenshot(std::string("settings-") + section + "-" + scheme);
    }
  }
}

}  // namespace
}  // namespace talvo_browser::testing::ui
