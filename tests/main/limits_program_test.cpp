// Daily time limits in the real program: a page of a site whose time is used up is covered,
// the popup's extension lifts the cover, and the time spent on a site reaches usage.json.

#include <ctime>

#include <nlohmann/json.hpp>

#include "devtools_client.h"
#include "loopback_server.h"
#include "program_fixture.h"
#include "state_files.h"

namespace talvo_browser {
namespace {

// A page that counts the keys it is given.
constexpr std::string_view kPage = R"(<!doctype html><html><head><title>Trang giới hạn</title></head><body>
<p>Nội dung</p>
<script>window.keys = 0; addEventListener('keydown', () => { window.keys++; });</script></body></html>)";

std::string local_day() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

constexpr std::string_view kCovered = R"((() => {
  const e = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
  return !!e && e.style.zIndex === '2147483647';
})())";

class LimitsProgramTest : public ProgramTest {
 protected:
  // The two test sites reach the loopback server through the engine's proxy setting, whose
  // requests name the whole address.
  LimitsProgramTest()
      : server_({{"http://limited.test/", {"text/html; charset=utf-8", std::string(kPage)}},
                 {"http://counted.test/", {"text/html; charset=utf-8", std::string(kPage)}}}) {
    fs::create_directories(data_dir());
    testing::write_file(data_dir() / "settings.json",
                        R"({"lastRunVersion":"0.1.29","smallWindowLinks":false,"floatChrome":false,"httpsOnly":false,)"
                        R"("timeLimits":[{"host":"limited.test","minutes":5},{"host":"counted.test","minutes":30}],)"
                        R"("window":{"x":-1,"y":-1,"width":780,"height":560,"maximized":false}})");
    testing::write_file(data_dir() / "usage.json",
                        R"({"days":{")" + day_ + R"(":{"limited.test":300}},"today":")" + day_ + R"("})");
  }

  pid_t start(std::vector<std::string> args) {
    port_ = testing::free_loopback_port();
    return launch(std::move(args),
                  {{"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port_)},
                   {"QTWEBENGINE_CHROMIUM_FLAGS", "--proxy-server=http://127.0.0.1:" + std::to_string(server_.port())}});
  }

  std::string day_ = local_day();
  testing::LoopbackServer server_;
  std::uint16_t port_ = 0;
};

TEST_F(LimitsProgramTest, VeilExtensionAndCountedSeconds) {
  pid_t program = start({"http://limited.test/"});
  testing::DevTools tools(port_);
  auto target = tools.wait_for_page("http://limited.test/", 60000);
  ASSERT_TRUE(target) << log();
  auto page = tools.attach(*target);
  ASSERT_TRUE(page);
  ASSERT_TRUE(eventually([&] { return page->evaluate(std::string(kCovered)) == nlohmann::json(true); })) << log();
  page->evaluate("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'a', bubbles: true})), 1");
  EXPECT_EQ(page->evaluate("window.keys"), nlohmann::json(0));

  // The popup layer grants five minutes: the cover goes.
  auto popup_target = tools.wait_for_page("talvo://localhost/popup", 10000);
  ASSERT_TRUE(popup_target) << log();
  auto popup = tools.attach(*popup_target);
  ASSERT_TRUE(popup);
  // The popup page itself, not the blank document listed before it commits.
  ASSERT_TRUE(eventually([&] { return popup->evaluate("typeof window.__popupRender") == nlohmann::json("function"); }));
  ASSERT_EQ(popup->evaluate(
                "window.ipc.postMessage(JSON.stringify({cmd: 'limitAction', action: 'extend5', host: 'limited.test'})), 1"),
            nlohmann::json(1));
  ASSERT_TRUE(eventually([&] { return page->evaluate(std::string(kCovered)) == nlohmann::json(false); })) << log();
  page->evaluate("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'a', bubbles: true})), 1");
  EXPECT_EQ(page->evaluate("window.keys"), nlohmann::json(1));

  // A second site, shown for about four seconds in the focused window, then a quit.
  const auto shown = std::chrono::steady_clock::now();
  pid_t handing = launch({"http://counted.test/"});
  ASSERT_TRUE(WIFEXITED(wait_status(handing)));
  ASSERT_TRUE(tools.wait_for_page("http://counted.test/", 60000)) << log();
  std::this_thread::sleep_for(std::chrono::seconds(4));
  ::kill(program, SIGTERM);
  const int end = wait_status(program);
  const auto ended = std::chrono::steady_clock::now();
  ASSERT_TRUE(WIFEXITED(end)) << log();

  const std::optional<std::string> text = testing::plain_state_file(data_dir(), data_dir() / "usage.json");
  ASSERT_TRUE(text) << "usage.json cannot be read back";
  auto usage = nlohmann::json::parse(*text, nullptr, false);
  ASSERT_TRUE(usage.is_object()) << *text;
  EXPECT_EQ(usage["today"], day_);
  EXPECT_EQ(usage["extra"]["limited.test"], 300);
  const auto counted = usage["days"][day_]["counted.test"].get<std::uint64_t>();
  const auto most = std::chrono::duration_cast<std::chrono::seconds>(ended - shown).count() + 1;
  EXPECT_GE(counted, 3u) << usage.dump();
  EXPECT_LE(counted, static_cast<std::uint64_t>(most)) << usage.dump();
}

}  // namespace
}  // namespace talvo_browser
