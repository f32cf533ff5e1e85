/*
 * Sends commands to the dispatcher over an app state built on a fake platform, then reads back
 * tabs, windows, settings, threads and scripts. The Dispatcher fixture opens a web tab and an
 * internal page tab, and run() decodes a JSON command and passes it to handle_cmd with a chosen
 * source, so who sends a command is tested along with what it does. Fake views keep the scripts
 * they were given, which is how messages to pages are checked. Two tests walk the command variants
 * by index to cover admission and handlers; others call helpers such as set_setting, page_ready,
 * suggestions and command_profile directly. GoogleTest builds a new fixture for each test, so
 * state carries over only between the steps of one test.
 */
#include "win/commands/commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "app_state_fixture.h"
#include "core/history/operations.h"
#include "core/ipc/cmd.h"
#include "core/ipc/cmd_initial.h"
#include "core/ipc/scripts.h"
#include "core/json/json.h"
#include "test_support.h"
#include "win/app/chrome/settings.h"
#include "win/app/tabs/bookmarks.h"
#include "win/app/chrome/layout.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::commands {
namespace {

using C = core::ipc::Cmd;
using core::ipc::kCmdIndex;
using core::json::Value;

// A command of that variant with every field at its default.
C default_cmd(std::size_t index) { return core::ipc::cmd_initial(index); }

// The state with a web page tab and an internal page tab, each with a fake view.
struct Dispatcher : ::testing::Test {
  // Commands that keep bookmarks, history or the task manager's risk marker write into the data folders.
  talvo_browser::testing::TempDir data;
  // Must stay below data: members are built in order and destroyed in reverse, so the folder
  // exists before the state and outlives it.
  testing::AppStateFixture f{data.path()};
  std::uint64_t web_tab = 0;
  std::uint64_t page_tab = 0;

  // The last argument of open decides which tab is active: the web tab starts active and the
  // internal page sits in the background.
  void SetUp() override {
    f.state.profiles = core::profiles::ProfileStore::make_default();
    web_tab = f.state.window.tabs.open("default", false, "https://a.example/", std::nullopt, true);
    page_tab = f.state.window.tabs.open("default", false, "https://talvo.localhost/settings", std::nullopt, false);
    add_view(f.state.window, web_tab);
    add_view(f.state.window, page_tab);
  }

  // Takes the address from the tab itself, so the tab must already be open in w. The view is
  // stored under the tab's id, where scripts() looks it up.
  void add_view(app::BrowserWindow& w, std::uint64_t tab) {
    auto view = f.state.environment->create_view(*w.main_window, {.url = w.tabs.find(tab)->url}).value();
    w.views[tab] = content::ContentView{tab, std::move(view)};
  }

  // Returns a copy of what the view has run so far, oldest first. The list only grows, so tests
  // take its size before an action and compare afterwards. A tab without a view makes at() throw.
  std::vector<std::string> scripts(std::uint64_t tab) {
    auto* view = dynamic_cast<platform::fake::FakeWebView*>(f.state.window.views.at(tab).web.get());
    return view->scripts_run();
  }
  std::vector<std::string> popup_scripts() {
    return dynamic_cast<platform::fake::FakeWebView*>(f.state.window.popup_view.get())->scripts_run();
  }

  // Builds the whole script a page would receive, so comparing with it checks the full message and
  // not just a fragment.
  static std::string to_page(const Value& message) {
    return core::ipc::page_call_script<core::ipc::PageFunction::Receive>(message);
  }

  // value() throws when the JSON does not decode, so this suits well-formed commands only. A bad
  // command nested in a popupAction still gets through, because it is decoded later, by the
  // handler.
  void run(const std::string& json, CmdSource source) { handle_cmd(f.state, core::ipc::decode_cmd(json).value(), source); }
};

// Matches part of a message, since the texts looked for are followed by details that vary.
bool logged(const std::vector<talvo_browser::testing::LogLine>& lines, std::string_view text) {
  for (const auto& l : lines) {
    if (l.message.find(text) != std::string::npos) return true;
  }
  return false;
}

// Every variant from every source: dropped, run or pending, as the source rules say.
TEST_F(Dispatcher, EveryVariantFromEverySource) {
  // Refused when they come from a page. The three popup names that are also in popup_only are
  // refused from the shell too, which leaves the popup as their one sender.
  const std::set<std::string_view> chrome_only = {"ready",     "contentInsets", "window",       "detachTab",
                                                  "popup",     "popupUpdate",   "popupKey",     "popupReady",
                                                  "popupSize", "popupAction",   "hoverTab",     "hoverEnd"};
  // Refused from the shell and from the popup.
  const std::set<std::string_view> page_only = {"importScan", "limitSet", "limitRemove", "usageRequest"};
  const std::set<std::string_view> popup_only = {"contextAction", "limitAction", "popupSize",
                                                 "popupAction",   "popupReady",  "toShell"};
  // popupKey is dropped while the popup is closed, even from the shell, so without this line its
  // shell and popup rows would fail.
  f.state.window.popup.open = true;
  for (std::size_t i = 0; i < core::ipc::kCmdVariantCount; ++i) {
    const std::string_view tag = core::ipc::cmd_variant_tag(i);
    const C cmd = default_cmd(i);
    // Ties the tag to the command: both come from the same index, and a default built for another
    // variant would be judged by the wrong rule.
    ASSERT_EQ(cmd.index(), i);
    for (CmdSource source : {CmdSource(CmdSource::Shell), CmdSource(CmdSource::Popup), CmdSource::page(page_tab)}) {
      // importRun has a clause of its own because the shell and the popup may send it and a page
      // may not, which fits none of the three sets read on its own terms. Example: popupSize from
      // the shell is not caught by chrome_only, but popup_only drops it; from the popup no clause
      // applies and it runs.
      bool dropped = (source.kind == CmdSource::Page && chrome_only.contains(tag)) ||
                     (source.kind != CmdSource::Page && page_only.contains(tag)) ||
                     (source.kind != CmdSource::Popup && popup_only.contains(tag)) ||
                     (source.kind == CmdSource::Page && tag == "importRun");
      EXPECT_EQ(admit(f.state, cmd, source), dropped ? Admission::Drop : Admission::Run)
          << tag << " from " << source.label();
    }
  }
  f.state.window.popup.open = false;
  // The same command that ran from the shell in the loop is now dropped, with the closed popup as
  // the one difference.
  EXPECT_EQ(admit(f.state, default_cmd(kCmdIndex<C::PopupKey>), CmdSource::Shell), Admission::Drop);
}

// Every variant reaches its handler from a source that may send it, even with every field left
// empty: nothing a page or the shell can send crashes the dispatcher.
TEST_F(Dispatcher, EveryVariantWithEmptyFieldsIsCarriedOut) {
  f.state.window.popup.open = true;
  for (std::size_t i = 0; i < core::ipc::kCmdVariantCount; ++i) {
    // These two variants are left out, so the test says nothing about their handlers.
    if (i == kCmdIndex<C::Restart> || i == kCmdIndex<C::CreateProfile>) continue;
    // A source that may not send the variant would have it dropped at admission, and the loop
    // would pass without reaching the handler. New variants limited to the popup or to pages must
    // be added here or to page_only below.
    const CmdSource source = core::ipc::cmd_variant_tag(i) == "contextAction" || i == kCmdIndex<C::LimitAction> ||
                                     i == kCmdIndex<C::PopupSize> || i == kCmdIndex<C::PopupAction> ||
                                     i == kCmdIndex<C::PopupReady> || i == kCmdIndex<C::ToShell>
                                 ? CmdSource(CmdSource::Popup)
                                 : CmdSource(CmdSource::Shell);
    const bool page_only = i == kCmdIndex<C::ImportScan> || i == kCmdIndex<C::LimitSet> ||
                           i == kCmdIndex<C::LimitRemove> || i == kCmdIndex<C::UsageRequest>;
    // The second run meets whatever state the first one left. Nothing is reset between variants
    // either, so later commands also run on the leftovers of earlier ones. There is no
    // expectation: the test passes by getting to the end.
    for (int twice = 0; twice < 2; ++twice) {
      handle_cmd(f.state, default_cmd(i), page_only ? CmdSource::page(page_tab) : source);
    }
  }
}

TEST_F(Dispatcher, PagesCannotDriveTheWindowNorWebPagesTheInternalOnes) {
  run(R"({"cmd":"window","action":"quit"})", CmdSource::page(page_tab));
  run(R"({"cmd":"window","action":"resize","dir":"se"})", CmdSource::page(page_tab));
  EXPECT_FALSE(f.state.quit);
  EXPECT_FALSE(f.native(f.state.window).minimized());
  run(R"({"cmd":"window","action":"resize","dir":"se"})", CmdSource::Shell);
  // "up" is not a resize direction, so no drag may start, while "se" just before it does start
  // one. Both are checked against the recorder below.
  run(R"({"cmd":"window","action":"resize","dir":"up"})", CmdSource::Shell);
  run(R"({"cmd":"window","action":"minimize"})", CmdSource::Shell);
  EXPECT_TRUE(f.native(f.state.window).minimized());
  // The recorder keeps calls as text with the window's id in it, so the id is needed to build the
  // expected lines.
  const std::string id = std::to_string(f.state.window.main_window->id());
  EXPECT_TRUE(f.platform.recorder().called("window " + id + " drag resize se"));
  EXPECT_FALSE(f.platform.recorder().called("window " + id + " drag resize up"));
  // Quitting only raises a flag, which is why the same state can go on being used below.
  run(R"({"cmd":"window","action":"quit"})", CmdSource::Shell);
  EXPECT_TRUE(f.state.quit);

  // A blocked pop-up that names the program's own pages is forgotten, never opened.
  f.state.window.tabs.activate(web_tab);
  // The first address has capitals and a trailing dot in its host, and it still names the
  // program's own host. Comparing the raw text with talvo.localhost would miss it.
  f.state.window.tabs.update_tab(
      web_tab, [](core::tabs::Tab& t) { t.popups = {"https://TALVO.localhost./settings", "https://b.example/"}; });
  // An open popup tells the two outcomes apart: the refused address leaves it open, and the one
  // that is opened closes it.
  f.state.window.popup.open = true;
  run(R"({"cmd":"openBlockedPopup","url":"https://TALVO.localhost./settings"})", CmdSource::Shell);
  // The refused address leaves the list as well, so it is not offered again, and its neighbour
  // stays.
  EXPECT_EQ(f.state.window.tabs.find(web_tab)->popups, std::vector<std::string>{"https://b.example/"});
  EXPECT_TRUE(f.state.window.popup.open);
  run(R"({"cmd":"openBlockedPopup","url":"https://b.example/"})", CmdSource::Shell);
  EXPECT_TRUE(f.state.window.tabs.find(web_tab)->popups.empty());
  EXPECT_FALSE(f.state.window.popup.open);
}

TEST_F(Dispatcher, PopupCommands) {
  f.state.window.popup.open = true;
  run(R"({"cmd":"popupKey","key":"ArrowDown"})", CmdSource::Shell);
  run(R"({"cmd":"popupKey","key":"Tab"})", CmdSource::Shell);
  // One script for two keys: ArrowDown is forwarded and Tab is not.
  EXPECT_EQ(popup_scripts(), std::vector<std::string>{R"(window.__popupKey && window.__popupKey("ArrowDown");)"});

  talvo_browser::testing::LogCapture log;
  // The inner command runs as the popup's: contextAction is one only it may send.
  run(R"({"cmd":"popupAction","action":{"cmd":"newTab","url":"b.example.com"},"keepOpen":true})", CmdSource::Popup);
  EXPECT_EQ(f.state.window.tabs.tabs().back().url, "https://b.example.com/");
  EXPECT_TRUE(f.state.window.popup.open);
  // Counted after the tab opened above, so the two bad actions below can be shown to add none.
  const std::size_t tabs = f.state.window.tabs.tabs().size();
  // A popupAction inside a popupAction is not carried out. The popup closes all the same, because
  // keepOpen is missing from the outer command.
  run(R"({"cmd":"popupAction","action":{"cmd":"popupAction","action":{"cmd":"newTab"}}})", CmdSource::Popup);
  EXPECT_EQ(f.state.window.tabs.tabs().size(), tabs);
  EXPECT_FALSE(f.state.window.popup.open);
  // The outer command decodes, the inner one does not: the handler logs it and opens nothing.
  run(R"({"cmd":"popupAction","action":{"cmd":"nothing"}})", CmdSource::Popup);
  EXPECT_TRUE(logged(log.lines(), "popup action không hợp lệ: "));
  EXPECT_EQ(f.state.window.tabs.tabs().size(), tabs);
}

TEST(ContentInsets, ScaleAndClamp) {
  struct Case {
    double width;
    // Empty when the shell has reported no width; the scale is then 1.
    std::optional<double> vw;
    double scale;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The scale is width / vw rounded to two decimals: 1280 / 853 = 1.5006 gives 1.5 and 1280 / 1241
  // = 1.031 gives 1.03. A ratio close to 1 counts as 1, as 1280 / 1260 = 1.016 shows. Ratios of
  // 0.5 and 3 are still accepted, but beyond them the result falls back to 1 and not to the
  // nearest bound: 1280 / 2700 = 0.47 and 1000 / 300 = 3.33 both give 1.
  const Case cases[] = {
      {1280, std::nullopt, 1.0}, {1280, 1280, 1.0},  {1280, 1260, 1.0},  {1280, 1024, 1.25}, {1280, 853, 1.5},
      {1280, 199, 1.0},          {1280, nan, 1.0},   {1280, inf, 1.0},   {1280, 2560, 0.5},  {1280, 2700, 1.0},
      {900, 300, 3.0},           {1000, 300, 1.0},   {1280, 1241, 1.03},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(shell_scale(c.width, c.vw), c.scale) << c.width << "/" << c.vw.value_or(-1);
  // 40 * 1.25 = 50. Results are held between 0 and 4000, yet infinity gives 0 and not 4000: values
  // that are not finite are turned down before the clamp can apply.
  EXPECT_EQ(scaled_inset(40, 1.25), 50);
  EXPECT_EQ(scaled_inset(-5, 1), 0);
  EXPECT_EQ(scaled_inset(1e9, 1), 4000);
  EXPECT_EQ(scaled_inset(nan, 1), 0);
  EXPECT_EQ(scaled_inset(inf, 1), 0);
}

TEST_F(Dispatcher, SetSettingEffectsAndBroadcast) {
  struct Case {
    const char* key;
    Value value;
    // Compared exactly, so an empty list means that no thread may start.
    std::vector<std::string> threads;  // the worker threads started
    bool closes_popup = false;
    // {} stands for the window's id, filled in at run time. An empty text means no effect is
    // checked.
    const char* effect = "";       // a window-effect call it makes, after the window's id
    std::size_t page_scripts = 1;  // scripts the internal page gets
  };
  // The order of the rows matters, because settings carry over from one to the next. The second
  // newsSources row sets the value already in place: it still marks the settings dirty and sends
  // them to the page, but starts no thread.
  const Case cases[] = {
      {"tabLayout", "vertical", {}, true},
      {"theme", "dark", {}, false, "window theme {} dark", 2},
      {"glass", "mica", {}, false, "effect {} blur 16,20,25,140"},
      // The limits brought in line: the settings and today's usage, then the settings again.
      {"timeLimitsOn", false, {}, false, "", 3},
      {"timeLimitsOn", false, {}},
      {"newsSources", Value::array({"dantri"}), {"news"}},
      {"newsSources", Value::array({"dantri"}), {}},
      {"adblock", false, {"filters"}},
      {"filterLists", Value::array({"easylist"}), {"filters"}},
      {"motion", false, {}},
  };
  for (const Case& c : cases) {
    f.threads.started.clear();
    // Started threads are recorded and not run here, so nothing else would lower these flags.
    // Clearing them gives each row the same start; adblock and filterLists both expect a filters
    // thread, for example.
    f.state.news_loading = f.state.filters_updating = false;
    f.state.settings_dirty = false;
    f.state.window.popup.open = true;
    f.platform.recorder().clear_calls();
    const std::size_t page_before = scripts(page_tab).size();
    app::set_setting(f.state, c.key, c.value);
    EXPECT_EQ(f.threads.names(), c.threads) << c.key;
    EXPECT_TRUE(f.state.settings_dirty) << c.key;
    // The popup is opened again before each row, so this also proves that settings other than
    // tabLayout leave it open.
    EXPECT_EQ(f.state.window.popup.open, !c.closes_popup) << c.key;
    if (*c.effect != '\0') {
      EXPECT_TRUE(f.platform.recorder().called(fmt::format(fmt::runtime(c.effect), f.state.window.main_window->id())))
          << c.key;
    }
    // An ASSERT because the next line calls back(): page_scripts is at least 1 in each row, so the
    // list cannot be empty past this point.
    ASSERT_EQ(scripts(page_tab).size(), page_before + c.page_scripts) << c.key;
    // The settings message comes last; extra scripts, as for theme, go before it.
    EXPECT_NE(scripts(page_tab).back().find(R"("type":"settings")"), std::string::npos);
  }
  // None of the changes so far reached the web page: the settings message is for internal pages.
  EXPECT_TRUE(scripts(web_tab).empty());
  EXPECT_EQ(f.state.settings.tab_layout, core::settings::TabLayout::Vertical);
  // The layout change laid the window out again: the shell covers the client area.
  EXPECT_EQ(f.state.window.shell_view->bounds().width, app::client_size(f.state).width);
  EXPECT_FALSE(f.state.settings.motion);

  // A page configuration key reaches every content view.
  app::set_setting(f.state, "smoothScroll", false);
  // rfind with position 0 tests for a prefix, so the arguments of the call are left open.
  EXPECT_EQ(scripts(web_tab).back().rfind("window.__talvoSetConfig && window.__talvoSetConfig(", 0), 0u);

  // Refusals change, mark and send nothing.
  talvo_browser::testing::LogCapture log;
  // The calls above left the flag raised; it must be down for the refusals to prove that they do
  // not raise it.
  f.state.settings_dirty = false;
  const auto before = f.state.settings;
  const std::size_t sent = scripts(page_tab).size();
  // Three kinds of refusal: a key that may not be set this way, a key that does not exist, and a
  // known key with a value of the wrong type. The first and the last are told apart by their log
  // messages below.
  app::set_setting(f.state, "window", Value::object());
  app::set_setting(f.state, "noSuchKey", true);
  app::set_setting(f.state, "theme", 7);
  EXPECT_EQ(f.state.settings, before);
  EXPECT_FALSE(f.state.settings_dirty);
  EXPECT_EQ(scripts(page_tab).size(), sent);
  EXPECT_TRUE(logged(log.lines(), "setting không hợp lệ: window"));
  EXPECT_TRUE(logged(log.lines(), "giá trị setting theme không hợp lệ: "));
}

TEST_F(Dispatcher, SetSettingFromAPageReachesPagesOfEveryWindow) {
  // A parked window sits in state.windows while state.window stays the current one, so a broadcast
  // has to walk both.
  app::WindowId second = f.park_window();
  auto& parked = f.state.windows.back();
  ASSERT_EQ(parked.window_id, second);
  std::uint64_t far_page = parked.tabs.open("default", false, "https://talvo.localhost/newtab", std::nullopt, true);
  add_view(parked, far_page);
  run(R"({"cmd":"setSetting","key":"compact","value":true})", CmdSource::page(page_tab));
  // Looked up again and not through parked, a reference that would dangle if the command had
  // reallocated the list of windows.
  auto* far = dynamic_cast<platform::fake::FakeWebView*>(f.state.windows.back().views.at(far_page).web.get());
  ASSERT_EQ(far->scripts_run().size(), 1u);
  // Both pages get the same text, so the message is not tailored to the sender's window.
  EXPECT_EQ(far->scripts_run()[0], scripts(page_tab).back());
  // Reaching the other window's page must not make that window current; 0 is the id of the first
  // one.
  EXPECT_EQ(f.state.window.window_id, 0u);
}

TEST_F(Dispatcher, FirstMessagesOfThePages) {
  // Makes the whatsnew message say justUpdated and name the version it came from.
  f.state.updated_from = "0.1.28";
  page_ready(f.state, "whatsnew", page_tab);
  page_ready(f.state, "downloads", page_tab);
  // Changed between two announcements: the last ui message must carry the new value, which shows
  // that it is read when the page announces itself.
  f.state.settings.motion = false;
  f.platform.recorder().fail("runtime");  // an engine whose version cannot be read
  page_ready(f.state, "about", page_tab);
  const auto s = scripts(page_tab);
  // Three pages with two messages each: first ui, then the page's own data. Even indexes are
  // therefore ui messages and odd ones the data.
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s[0], to_page(core::json::parse(R"({"motion":true,"type":"ui"})").value()));
  EXPECT_EQ(s[1], to_page(core::json::parse(
                      R"({"from":"0.1.28","justUpdated":true,"type":"whatsnew","version":"0.1.29"})").value()));
  EXPECT_EQ(s[2], s[0]);
  // The downloads page gets the whole list.
  EXPECT_NE(s[3].find(R"("type":"downloads")"), std::string::npos) << s[3];
  EXPECT_EQ(s[4], to_page(core::json::parse(R"({"motion":false,"type":"ui"})").value()));
  EXPECT_EQ(s[5], to_page(core::json::parse(
                      R"({"autoUpdate":true,"stats":{"todayBlocked":0,"totalBlocked":0,"totalCookiesBlocked":0,)"
                      R"("totalHttpsUpgrades":0},"type":"about","update":{"checkedAt":0,"current":"0.1.29",)"
                      R"("manual":false,"message":"","notes":"","phase":"idle","received":0,"total":0,)"
                      R"("version":""},"version":"0.1.29","webview2":null})").value()));

  // Through the dispatcher only a page's announcement counts.
  run(R"({"cmd":"pageReady","page":"settings"})", CmdSource::Shell);
  // The shell's announcement added nothing.
  EXPECT_EQ(scripts(page_tab).size(), 6u);
  run(R"({"cmd":"pageReady","page":"settings"})", CmdSource::page(page_tab));
  ASSERT_EQ(scripts(page_tab).size(), 8u);
  for (const char* member : {R"("type":"settingsData")", R"("engines":[{"id":"google","name":"Google"})",
                             R"("currentProfile":"default")", R"("win11":false)", R"("lists":[)"}) {
    // Index 7 is the data message of the fourth pair; index 6 is its ui message.
    EXPECT_NE(scripts(page_tab)[7].find(member), std::string::npos) << member;
  }
}

TEST_F(Dispatcher, NewsAnswersOnlyThePageThatAsked) {
  // With no news held, the request starts a fetch and the page gets nothing yet.
  run(R"({"cmd":"newsRequest"})", CmdSource::page(page_tab));
  EXPECT_TRUE(scripts(page_tab).empty());
  // Stamped with the clock's current time, so the news counts as fresh and the later requests do
  // not fetch again.
  f.state.news = app::CachedNews{f.clock.monotonic(), {{"Tin", "https://n.example/1", "", "VnExpress", 5, "Tóm tắt"}}};
  run(R"({"cmd":"newsRequest"})", CmdSource::Shell);
  EXPECT_TRUE(scripts(page_tab).empty());
  run(R"({"cmd":"newsRequest"})", CmdSource::page(page_tab));
  ASSERT_EQ(scripts(page_tab).size(), 1u);
  EXPECT_EQ(scripts(page_tab)[0],
            to_page(core::json::parse(R"({"items":[{"image":"","link":"https://n.example/1","published":5,)"
                                      R"("source":"VnExpress","summary":"Tóm tắt","title":"Tin"}],"type":"news"})")
                        .value()));
  // Only the first request, with no news yet, fetches.
  EXPECT_EQ(f.threads.names(), std::vector<std::string>{"news"});
}

TEST_F(Dispatcher, NavigateAndOpenUrl) {
  f.state.window.tabs.activate(web_tab);
  run(R"({"cmd":"navigate","input":"127.0.0.1:8080/x"})", CmdSource::Shell);
  EXPECT_EQ(f.state.window.tabs.find(web_tab)->url, "http://127.0.0.1:8080/x");
  // Blank input is ignored and the tab keeps its address.
  run(R"({"cmd":"navigate","input":"   "})", CmdSource::Shell);
  EXPECT_EQ(f.state.window.tabs.find(web_tab)->url, "http://127.0.0.1:8080/x");
  run(R"({"cmd":"openUrl","url":"talvo://history","newTab":true})", CmdSource::page(page_tab));
  EXPECT_EQ(f.state.window.tabs.tabs().back().url, "https://talvo.localhost/history");
  run(R"({"cmd":"newTab","incognito":true})", CmdSource::Shell);
  EXPECT_TRUE(f.state.window.tabs.tabs().back().incognito);
}

TEST_F(Dispatcher, TabCommandsMakeTheirWindowCurrent) {
  app::WindowId second = f.park_window();
  std::uint64_t far = f.state.windows.back().tabs.open("default", false, "https://c.example/", std::nullopt, true);
  // Keeps the second window from running empty when the first tab is closed.
  std::uint64_t last = f.state.windows.back().tabs.open("default", false, "https://d.example/", std::nullopt, false);
  run(R"({"cmd":"closeTab","id":)" + std::to_string(far) + "}", CmdSource::Shell);
  EXPECT_EQ(f.state.window.window_id, second);
  // state.window is the second window by now, so this searches the window that held the tab.
  EXPECT_EQ(f.state.window.tabs.find(far), nullptr);
  // A tab that no window holds changes nothing.
  run(R"({"cmd":"activateTab","id":424242})", CmdSource::Shell);
  EXPECT_EQ(f.state.window.window_id, second);
  // Closing the last tab asks to close the current window, which must be the tab's.
  (void)multiwin::activate_window(f.state, 0);
  run(R"({"cmd":"closeTab","id":)" + std::to_string(last) + "}", CmdSource::Shell);
  EXPECT_TRUE(f.state.close_requested);
  EXPECT_EQ(f.state.window.window_id, second);
}

TEST_F(Dispatcher, ProfileOfACommand) {
  std::uint64_t private_tab = f.state.window.tabs.open("default", true, "https://p.example/", std::nullopt, false);
  f.state.window.tabs.activate(web_tab);
  // For the shell and the popup the active tab decides; for a page it is the sending tab,
  // whichever tab is active. A private tab and an unknown id both give no profile.
  EXPECT_EQ(command_profile(f.state, CmdSource::Shell), "default");
  EXPECT_EQ(command_profile(f.state, CmdSource::page(page_tab)), "default");
  EXPECT_EQ(command_profile(f.state, CmdSource::page(private_tab)), std::nullopt);
  EXPECT_EQ(command_profile(f.state, CmdSource::page(999)), std::nullopt);
  f.state.window.tabs.activate(private_tab);
  EXPECT_EQ(command_profile(f.state, CmdSource::Popup), std::nullopt);

  // Unlike command_profile, this does not fall back to the active tab: the shell has no sending
  // tab, so there is no answer.
  EXPECT_EQ(sender_profile(f.state, CmdSource::Shell), std::nullopt);
  EXPECT_EQ(sender_profile(f.state, CmdSource::page(page_tab)), (std::pair<std::uint64_t, std::string>{page_tab, "default"}));
  EXPECT_EQ(existing_profile("default", f.state.profiles), "default");
  // Profile ids are matched exactly, capitals included.
  EXPECT_EQ(existing_profile("Default", f.state.profiles), std::nullopt);
  EXPECT_EQ(existing_profile(std::nullopt, f.state.profiles), std::nullopt);
  // A profile that is given wins and is returned unchecked: "p1" is not in this state's store, and
  // the store is not even passed in. Without one, the flag decides whether the tab's own profile
  // is used.
  EXPECT_EQ(page_tab_profile("p1", true, page_tab, f.state.window.tabs), "p1");
  EXPECT_EQ(page_tab_profile(std::nullopt, true, page_tab, f.state.window.tabs), "default");
  EXPECT_EQ(page_tab_profile(std::nullopt, false, page_tab, f.state.window.tabs), std::nullopt);
}

TEST_F(Dispatcher, SuggestionsGoToTheShell) {
  f.state.window.tabs.update_tab(web_tab, [](core::tabs::Tab& t) { t.title = "Ví dụ A"; });
  auto s = suggestions(f.state, "a.exa");
  EXPECT_EQ(s["type"], "suggestions");
  EXPECT_EQ(s["query"], "a.exa");
  // The completion is the host without its scheme, so it continues the text just as it was typed.
  EXPECT_EQ(s["inline"], "a.example");
  ASSERT_GE(s["items"].size(), 2u);
  // "a.exa" has a dot but is still offered as a search first, whereas "example.com" below is taken
  // for an address.
  EXPECT_EQ(s["items"][0]["kind"], "search");
  EXPECT_EQ(s["items"][0]["detail"], "Tìm với Google");
  EXPECT_EQ(s["items"].back()["kind"], "tab");
  EXPECT_EQ(s["items"].back()["tabId"], web_tab);

  auto page = suggestions(f.state, "talvo://hist");
  EXPECT_EQ(page["inline"], "talvo://history");
  auto url = suggestions(f.state, "example.com");
  EXPECT_EQ(url["items"][0]["kind"], "url");
  EXPECT_EQ(url["items"][0]["title"], "https://example.com/");
  EXPECT_TRUE(suggestions(f.state, "  ")["items"].empty());

  // Sent through the dispatcher this time, to see that the answer goes to the shell's view.
  run(R"({"cmd":"omniboxInput","text":"hi"})", CmdSource::Shell);
  auto* shell = dynamic_cast<platform::fake::FakeWebView*>(f.state.window.shell_view.get());
  ASSERT_FALSE(shell->scripts_run().empty());
  EXPECT_NE(shell->scripts_run().back().find(R"("type":"suggestions")"), std::string::npos);
}

// History rows ranked by visits and age, with the typed text taken literally; bookmarks; no
// address twice; none of the history for a private tab.
TEST_F(Dispatcher, SuggestionsFromHistoryAndBookmarks) {
  const std::int64_t now = f.clock.now_ms();
  constexpr std::int64_t kDay = 86'400'000;
  // Each row is address, title, visits and time. "docs" is found in titles as well as in
  // addresses. Three visits just now rank above thirty old ones, since 30 / 11 is about 2.7, and
  // rows with one visit follow from newest to oldest. As an SQL LIKE pattern, "50%" would also
  // match 500 and "a_b" would also match axb; those rows are there to catch that.
  const std::vector<core::history::ImportedVisit> visits = {
      {"https://docs.example/50%25", "Giảm 50% hôm nay", 1, now - 1000},
      {"https://docs.example/500", "Giảm 500", 9, now},
      {"https://docs.example/a_b", "Mục a_b", 1, now - 2000},
      {"https://docs.example/axb", "Mục axb", 1, now - 3000},
      {"https://old.example/", "docs cũ", 30, now - 70 * kDay},  // 30 / 11
      {"https://fresh.example/", "docs mới", 3, now},
      {"https://a.example/", "docs A", 50, now},  // the open tab
  };
  auto* db = core::history::open_for_profile(f.state.history, f.state.data_dir, "default");
  ASSERT_NE(db, nullptr);
  ASSERT_TRUE(core::history::merge_imported(*db, visits).has_value());
  auto& marks = app::bookmarks_for(f.state, "default");
  // The same address as the visit with 9 visits, so it must appear once, as a bookmark and not as
  // history.
  marks.add("Tài liệu docs", "https://docs.example/500", f.clock);
  marks.add("Khác", "https://other.com/", f.clock);
  // The tab's address does not contain "docs", so the title is what makes it match.
  f.state.window.tabs.update_tab(web_tab, [](core::tabs::Tab& t) { t.title = "docs A"; });

  // Flattens each suggestion to its kind and input, so a comparison covers the order and the
  // complete list.
  auto rows = [&](std::string_view typed) {
    std::vector<std::string> out;
    const Value answer = suggestions(f.state, typed);
    for (const Value& item : answer["items"]) {
      out.push_back(item.at("kind").get<std::string>() + " " + item.at("input").get<std::string>());
    }
    return out;
  };
  struct Case {
    std::string_view typed;
    std::vector<std::string> rows;
  };
  // The kind goes before the score: search, open tab, bookmark, then history. "khác" finds the
  // bookmark "Khác", so case is ignored.
  const Case cases[] = {
      {"docs",
       {"search docs", "tab https://a.example/", "bookmark https://docs.example/500", "history https://fresh.example/",
        "history https://old.example/", "history https://docs.example/50%25", "history https://docs.example/a_b",
        "history https://docs.example/axb"}},
      {"50%", {"search 50%", "history https://docs.example/50%25"}},
      {"a_b", {"search a_b", "history https://docs.example/a_b"}},
      {"khác", {"search khác", "bookmark https://other.com/"}},
      // The address typed is offered once, as the address.
      {"other.com", {"url other.com", "search other.com"}},
  };
  for (const Case& c : cases) EXPECT_EQ(rows(c.typed), c.rows) << c.typed;
  // The completion stops at the host: docs.example is known only through addresses with a path,
  // and the path is not filled in.
  EXPECT_EQ(suggestions(f.state, "fre")["inline"], "fresh.example");
  EXPECT_EQ(suggestions(f.state, "docs.ex")["inline"], "docs.example");

  // Opened as the active tab, which makes the suggestions those of a private tab. The tab and
  // bookmark rows stay and the history rows go.
  f.state.window.tabs.open("default", true, "https://p.example/", std::nullopt, true);
  EXPECT_EQ(rows("docs"), (std::vector<std::string>{"search docs", "tab https://a.example/",
                                                    "bookmark https://docs.example/500"}));
  // fresh.example is known only from history, so nothing is left to complete.
  EXPECT_EQ(suggestions(f.state, "fre")["inline"], "");
}

}  // namespace
}  // namespace talvo_browser::win::commands
