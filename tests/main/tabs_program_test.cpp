// Tabs of the real program showing real pages: the command line, a second start's hand-over,
// what a web page may not do, the shell closing a tab, and a bookmark folder's links opened all
// at once, driven through the debugging port.

#include <map>
#include <string>

#include "core/tabs/session.h"
#include "devtools_client.h"
#include "loopback_server.h"
#include "program_fixture.h"
#include "state_files.h"

namespace talvo_browser {
namespace {

// A page that tries what a web page must not: the chrome's commands and a pop-up at load.
constexpr std::string_view kPage = R"(<!doctype html><html><head><title>Trang thử</title></head><body>
<script>
  try { window.ipc.postMessage(JSON.stringify({cmd: 'window', action: 'quit'})); } catch (e) {}
  __talvoSend({cmd: 'window', action: 'quit'});
  __talvoSend(JSON.stringify({t: 'x', cmd: 'newTab'}));
  window.open('https://example.com/popup');
</script></body></html>)";

// A page with a script that the planted filter list blocks and a picture it lets through.
constexpr std::string_view kFilteredPage = R"(<!doctype html><html><head><title>Lọc</title>
<script src="/tracker.js"></script></head><body><img src="/ok.png"></body></html>)";

class TabsProgramTest : public ProgramTest {
 protected:
  TabsProgramTest()
      : server_({{"/", {"text/html; charset=utf-8", std::string(kPage)}},
                 {"/second", {"text/html; charset=utf-8", "<title>Trang hai</title>"}},
                 {"/filtered", {"text/html; charset=utf-8", std::string(kFilteredPage)}},
                 {"/tracker.js", {"text/javascript", "document.title = 'chạy';"}},
                 {"/ok.png", {"image/png", "not really a picture"}}}) {
    fs::create_directories(data_dir());
    testing::write_file(data_dir() / "settings.json",
                        R"({"lastRunVersion":"0.1.29","smallWindowLinks":false,"floatChrome":false,)"
                        R"("window":{"x":-1,"y":-1,"width":780,"height":560,"maximized":false}})");
  }

  pid_t start(std::vector<std::string> args) {
    port_ = testing::free_loopback_port();
    return launch(std::move(args), {{"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port_)}});
  }
  bool page_listed(const std::string& url) const {
    for (const testing::DevToolsTarget& t : testing::DevTools(port_).targets()) {
      if (t.url == url) return true;
    }
    return false;
  }

  testing::LoopbackServer server_;
  std::uint16_t port_ = 0;
};

TEST_F(TabsProgramTest, CommandLineAndSecondStartsOpenRealPagesThatCannotCommandTheChrome) {
  const std::string first = server_.url("/");
  pid_t program = start({first});
  ASSERT_TRUE(eventually([&] { return server_.saw("/"); })) << log();
  testing::DevTools tools(port_);
  auto target = tools.wait_for_page(first, 60000);
  ASSERT_TRUE(target) << log();
  auto page = tools.attach(*target);
  ASSERT_TRUE(page);
  ASSERT_TRUE(eventually([&] { return page->evaluate("document.title") == nlohmann::json("Trang thử"); }));
  // The view fills the content rectangle the shell draws in a 780×560 window, once the shell
  // has reported it: until then the view stands where the start-up insets guessed the bars end.
  auto shell_target = tools.wait_for_page("talvo://localhost/shell", 10000);
  ASSERT_TRUE(shell_target) << log();
  auto shell = tools.attach(*shell_target);
  ASSERT_TRUE(shell);
  nlohmann::json size, drawn;
  EXPECT_TRUE(eventually([&] {
    size = page->evaluate("innerWidth + 'x' + innerHeight").value_or(nullptr);
    drawn = shell->evaluate(
                     "(function (r) { return innerWidth + 'x' + innerHeight + ' ' + Math.round(r.width) + 'x' +"
                     " Math.round(r.height); })(document.getElementById('content').getBoundingClientRect())")
                .value_or(nullptr);
    return size.is_string() && drawn == nlohmann::json("780x560 " + size.get<std::string>());
  })) << size << " " << drawn;
  // Refused in the page itself, before the engine is asked for a window.
  EXPECT_TRUE(eventually([&] { return log_has("chặn cửa sổ bật lên (bấm nhầm quảng cáo)"); })) << log();

  // A second start with another address opens a second tab and ends at once.
  const std::string second = server_.url("/second");
  pid_t handing = launch({second});
  const int status = wait_status(handing);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(tools.wait_for_page(second, 60000)) << log();
  EXPECT_EQ(count_in_log("(trang web) kích hoạt=true"), 2u) << log();

  // A second start with nothing to open opens one new-tab page.
  const std::size_t new_tabs = count_in_log("(tab mới) kích hoạt=true");
  pid_t empty = launch({});
  ASSERT_TRUE(WIFEXITED(wait_status(empty)));
  EXPECT_TRUE(eventually([&] { return count_in_log("(tab mới) kích hoạt=true") == new_tabs + 1; })) << log();

  // The page's chrome commands changed nothing: the program runs, with no tab of its asking.
  EXPECT_EQ(::kill(program, 0), 0);
  EXPECT_EQ(count_in_log("mở tab "), new_tabs + 3) << log();
  EXPECT_FALSE(log_has("https://example.com/popup")) << log();

  // The shell closes the first page's tab; its target goes.
  const std::string first_id = first_web_tab_id();
  shell->evaluate("window.ipc.postMessage(JSON.stringify({cmd: 'closeTab', id: " + first_id + "})), 1");
  EXPECT_TRUE(eventually([&] { return !page_listed(first); })) << log();
  EXPECT_TRUE(page_listed(second));

  ::kill(program, SIGTERM);
  const int end = wait_status(program);
  ASSERT_TRUE(WIFEXITED(end)) << log();
  EXPECT_EQ(WEXITSTATUS(end), 0);
}

TEST_F(TabsProgramTest, StartUpBuildsTheFilterEngineFromItsListsAndRunsTheAutomaticImport) {
  // A list updated a moment ago is not downloaded again: the engine is built from the file.
  const std::uint64_t now = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  const std::string nowhere = (data_dir() / "no-such-profile").string();
  testing::write_file(data_dir() / "settings.json",
                      R"({"lastRunVersion":"0.1.29","floatChrome":false,"filterLists":["easylist"],)"
                      R"("lastFilterUpdate":)" + std::to_string(now) +
                          R"(,"autoSync":true,"syncSource":{"browser":"chrome","profilePath":)" +
                          nlohmann::json(nowhere).dump() +
                          R"(,"targetProfile":"default","bookmarks":true,"history":true}})");
  fs::create_directories(data_dir() / "Filters");
  testing::write_file(data_dir() / "Filters" / "easylist.txt", "[Adblock Plus 2.0]\n/tracker.js$script\n");
  pid_t program = start({});
  ASSERT_TRUE(eventually([&] { return log_has("bộ lọc mới: 1 quy tắc từ 1 danh sách"); })) << log();
  pid_t handing = launch({server_.url("/filtered")});
  ASSERT_TRUE(WIFEXITED(wait_status(handing)));
  ASSERT_TRUE(eventually([&] { return server_.saw("/ok.png"); })) << log();
  EXPECT_FALSE(server_.saw("/tracker.js"));

  // An import from a profile folder that is not there ends with its summary; the program runs on.
  EXPECT_TRUE(eventually([&] { return log_has("nhập dữ liệu: 0 dấu trang, 0 lịch sử, "); })) << log();
  EXPECT_EQ(::kill(program, 0), 0);
  ::kill(program, SIGTERM);
  const int end = wait_status(program);
  ASSERT_TRUE(WIFEXITED(end)) << log();
  EXPECT_EQ(WEXITSTATUS(end), 0);
}

// A page visited and left is offered again by the address bar, until the browsing data is cleared.
TEST_F(TabsProgramTest, AVisitedPageIsSuggestedUntilTheBrowsingDataIsCleared) {
  const std::string visited = server_.url("/second");
  pid_t program = start({visited});
  testing::DevTools tools(port_);
  auto visited_target = tools.wait_for_page(visited, 60000);
  ASSERT_TRUE(visited_target) << log();
  // Left only once it is there with its title (the target is listed before the page commits).
  auto visited_page = tools.attach(*visited_target);
  ASSERT_TRUE(visited_page);
  ASSERT_TRUE(eventually([&] {
    return visited_page->evaluate("document.title === 'Trang hai' && document.readyState === 'complete'") ==
           nlohmann::json(true);
  })) << log();
  ASSERT_TRUE(eventually([&] { return log_has("giao diện cửa sổ 0 đã sẵn sàng"); })) << log();
  auto shell = tools.attach(*tools.wait_for_page("talvo://localhost/shell", 10000));
  ASSERT_TRUE(shell);
  auto post = [&](const nlohmann::json& cmd) {
    shell->evaluate("window.ipc.postMessage(" + nlohmann::json(cmd.dump()).dump() + "), 1");
  };
  // Every message the shell receives, kept beside its own handling.
  shell->evaluate(
      "window.__seen = []; var given = window.__talvoReceive;"
      "window.__talvoReceive = function (m) { window.__seen.push(m); return given.apply(this, arguments); }; 1");
  // The tab leaves the page, so that no open tab stands for it.
  post({{"cmd", "navigate"}, {"input", server_.url("/filtered")}});
  ASSERT_TRUE(tools.wait_for_page(server_.url("/filtered"), 60000)) << log();
  // Whether the newest suggestions for the query offer the visited page. The visit is written
  // when the load completes, which can come after the navigation above, so the input is given
  // again every half second until the answer is there.
  const std::string offered =
      "(() => { const s = window.__seen.filter(m => m.type === 'suggestions' && m.query === 'Trang hai');"
      " return s.length ? s[s.length - 1].items.some(i => i.kind === 'history' && i.input === " +
      nlohmann::json(visited).dump() + ") : null; })()";
  const auto offered_becomes = [&](bool want) {
    int asked = 0;
    return eventually([&] {
      if (asked++ % 25 == 0) post({{"cmd", "omniboxInput"}, {"text", "Trang hai"}});
      return shell->evaluate(offered) == nlohmann::json(want);
    });
  };
  EXPECT_TRUE(offered_becomes(true)) << log();

  post({{"cmd", "clearBrowsingData"}});
  ASSERT_TRUE(eventually([&] { return log_has("đã xoá dữ liệu duyệt web của hồ sơ default"); })) << log();
  EXPECT_TRUE(offered_becomes(false)) << log();

  ::kill(program, SIGTERM);
  const int end = wait_status(program);
  ASSERT_TRUE(WIFEXITED(end)) << log();
  EXPECT_EQ(WEXITSTATUS(end), 0);
}

// Many tabs opened at once: every link of a bookmark folder Ctrl+clicked in one go. The tabs are
// in the strip and the saved session at once, the shell's commands are answered meanwhile, and
// the tabs' pages come a few at a time, the one the user shows first.

constexpr int kLinks = 40;

class BackgroundTabsProgramTest : public ProgramTest {
 protected:
  BackgroundTabsProgramTest() {
    // Pages that never finish loading: the first loads of their views hold the rest back, so
    // the test sees the queue at work however fast the machine is.
    for (int i = 0; i + 1 < kLinks; ++i) {
      testing::LoopbackServer::Reply stalled{"text/html; charset=utf-8", "<!doctype html><title>Trang " +
                                                                             std::to_string(i) + "</title><p>" +
                                                                             std::string(2048, 'x')};
      stalled.stall_after = 64;
      slow_.set(path(i), std::move(stalled));
    }
    // The last link's page loads at once, from a server of its own (the engine takes at most six
    // connections to one server, and the stalled pages hold theirs).
    last_.set(path(kLinks - 1), {"text/html; charset=utf-8", "<title>Trang cuối</title>"});

    std::string links;
    for (int i = 0; i < kLinks; ++i) {
      if (i > 0) links += ',';
      links += R"({"id":)" + std::to_string(i + 2) + R"(,"title":"Trang )" + std::to_string(i) + R"(","url":")" +
               url(i) + R"(","added":0})";
    }
    fs::create_directories(data_dir() / "Profiles" / "default");
    testing::write_file(data_dir() / "Profiles" / "default" / "bookmarks.json",
                        R"({"items":[{"id":1,"title":"Đọc sau","children":[)" + links + R"(],"added":0}],"nextId":)" +
                            std::to_string(kLinks + 2) + "}");
    testing::write_file(data_dir() / "settings.json",
                        R"({"lastRunVersion":"0.1.29","floatChrome":false,"showBookmarksBar":true,)"
                        R"("window":{"x":-1,"y":-1,"width":1000,"height":700,"maximized":false}})");
  }

  static std::string path(int i) { return "/p/" + std::to_string(i); }
  std::string url(int i) const { return (i + 1 < kLinks ? slow_ : last_).url(path(i)); }

  // The content views made so far for web pages: every page but the program's own (a view
  // still waiting for a connection shows no address yet).
  static std::size_t web_views(const testing::DevTools& tools) {
    std::size_t n = 0;
    for (const testing::DevToolsTarget& t : tools.targets()) {
      n += t.type == "page" && !t.url.starts_with("talvo:") && !t.url.starts_with("https://talvo.localhost");
    }
    return n;
  }
  // How many of the folder's pages session.json holds.
  std::size_t links_in_session() const {
    std::error_code ec;
    if (!fs::exists(data_dir() / "session.json", ec)) return 0;
    auto plain = testing::plain_state_file(data_dir(), data_dir() / "session.json");
    if (!plain) return 0;
    auto parsed = core::tabs::parse_saved_session(*plain);
    if (!parsed) return 0;
    std::size_t n = 0;
    for (const core::tabs::SavedTab& t : parsed->tabs) {
      for (int i = 0; i < kLinks; ++i) n += t.url == url(i);
    }
    return n;
  }

  testing::LoopbackServer slow_{std::map<std::string, testing::LoopbackServer::Reply>{}};
  testing::LoopbackServer last_{std::map<std::string, testing::LoopbackServer::Reply>{}};
};

TEST_F(BackgroundTabsProgramTest, AFolderOfLinksOpensAtOnceAndItsPagesComeAFewAtATime) {
  launch_debugged({});
  testing::DevTools tools(debug_port_);
  auto shell_target = tools.wait_for_page("talvo://localhost/shell", 60000);
  ASSERT_TRUE(shell_target) << log();
  auto shell = tools.attach(*shell_target);
  ASSERT_TRUE(shell);
  ASSERT_TRUE(eventually([&] { return log_has("giao diện cửa sổ 0 đã sẵn sàng"); })) << log();
  ASSERT_TRUE(eventually([&] {
    return shell->evaluate("document.querySelectorAll('#bm-items .bm.folder').length") == nlohmann::json(1);
  })) << log();
  const auto strip_size = [&] {
    return shell->evaluate("document.querySelectorAll('[aria-selected][data-id]').length").value_or(0).get<int>();
  };
  const int before = strip_size();

  // The folder, opened from the bookmarks bar, and every link in it Ctrl+clicked in one go.
  EXPECT_EQ(shell->evaluate("document.querySelector('#bm-items .bm.folder').click(), 1", 10000, true),
            nlohmann::json(1));
  auto popup_target = tools.wait_for_page("talvo://localhost/popup", 20000);
  ASSERT_TRUE(popup_target) << log();
  auto popup = tools.attach(*popup_target);
  ASSERT_TRUE(popup);
  ASSERT_TRUE(eventually([&] {
    return popup->evaluate("document.querySelectorAll('#root .bm-link').length") == nlohmann::json(kLinks);
  })) << log();
  EXPECT_EQ(popup->evaluate("(function () { var links = document.querySelectorAll('#root .bm-link');"
                            " for (var i = 0; i < links.length; i++) {"
                            "   document.querySelectorAll('#root .bm-link')[i].dispatchEvent("
                            "     new MouseEvent('click', {bubbles: true, ctrlKey: true})); }"
                            " return links.length; })()",
                            10000, true),
            nlohmann::json(kLinks));

  // The shell's next command is answered while most of the pages still wait for their views.
  ASSERT_TRUE(shell->evaluate("(function () { var receive = window.__talvoReceive; window.__answered = false;"
                              " window.__talvoReceive = function (m) {"
                              "   if (m && m.type === 'suggestions' && m.query === 'zqxj') window.__answered = true;"
                              "   return receive.apply(this, arguments); };"
                              " window.ipc.postMessage(JSON.stringify({cmd: 'omniboxInput', text: 'zqxj'})); return 1; })()"));
  ASSERT_TRUE(eventually([&] { return shell->evaluate("window.__answered") == nlohmann::json(true); })) << log();
  ASSERT_TRUE(eventually([&] { return strip_size() == before + kLinks; })) << log();
  EXPECT_LT(web_views(tools), static_cast<std::size_t>(kLinks));

  // The last tab, the queue's last, shown from the strip: its page comes now.
  const auto last_id = shell->evaluate(
      "(function () { var t = document.querySelectorAll('[aria-selected][data-id]'); return t[t.length - 1].dataset.id; })()");
  ASSERT_TRUE(last_id && last_id->is_string());
  EXPECT_EQ(shell->evaluate("document.querySelector('[aria-selected][data-id=\"" + last_id->get<std::string>() +
                                "\"]').dispatchEvent(new PointerEvent('pointerdown', {bubbles: true, button: 0})), 1",
                            10000, true),
            nlohmann::json(1));
  ASSERT_TRUE(eventually([&] { return last_.saw(path(kLinks - 1)); })) << log();
  auto last_page = tools.wait_for_page(url(kLinks - 1), 20000);
  ASSERT_TRUE(last_page) << log();
  auto page = tools.attach(*last_page);
  ASSERT_TRUE(page);
  EXPECT_TRUE(eventually([&] { return page->evaluate("document.title") == nlohmann::json("Trang cuối"); })) << log();
  EXPECT_LT(web_views(tools), static_cast<std::size_t>(kLinks));

  // Every tab is in the saved session with its address, views or not.
  EXPECT_TRUE(eventually([&] { return links_in_session() == static_cast<std::size_t>(kLinks); })) << log();
  EXPECT_LT(web_views(tools), static_cast<std::size_t>(kLinks));
}

}  // namespace
}  // namespace talvo_browser
