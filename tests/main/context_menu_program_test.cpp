// The page context menu of the real program: a right-click through the debugging port's
// input, the menu the popup layer is given, a choice, and the page's own click closing it.

#include <algorithm>
#include <thread>

#include "devtools_client.h"
#include "loopback_server.h"
#include "program_fixture.h"

namespace talvo_browser {
namespace {

constexpr std::string_view kPage = R"(<!doctype html><html><head><title>Menu thử</title>
<style>body{margin:0;font:16px sans-serif} a,div{display:block;margin:10px}</style></head><body>
<a id="link" href="/target">liên kết</a>
<div id="covered" style="position:relative;width:120px;height:80px">
  <img src="/pic.png" width="120" height="80">
  <div style="position:absolute;left:0;top:0;right:0;bottom:0;margin:0"></div>
</div>
<a id="inner" href="https://talvo.localhost/settings">cài đặt</a>
<p id="blank">chữ thường</p>
</body></html>)";

// The popup page's renders, kept for the test to read.
constexpr std::string_view kRecordRenders =
    "(function(){var o=window.__popupRender;window.__renders=[];window.__popupRender=function(s,k,d){"
    "window.__renders.push({kind:k,data:d});return o(s,k,d);};return 1;})()";

class ContextMenuProgramTest : public ProgramTest {
 protected:
  ContextMenuProgramTest()
      : server_({{"/", {"text/html; charset=utf-8", std::string(kPage)}},
                 {"/target", {"text/html; charset=utf-8", "<title>Đích</title>"}},
                 {"/pic.png", {"image/png", std::string("\x89PNG\r\n\x1a\n", 8)}}}) {
    fs::create_directories(data_dir());
    testing::write_file(data_dir() / "settings.json",
                        R"({"lastRunVersion":"0.1.29","smallWindowLinks":false,"floatChrome":false,)"
                        R"("window":{"x":-1,"y":-1,"width":900,"height":640,"maximized":false}})");
  }

  // The labels of the last menu the popup page was given.
  static std::vector<std::string> last_menu(testing::DevToolsSession& popup, std::size_t renders) {
    std::vector<std::string> labels;
    eventually([&] {
      auto r = popup.evaluate("window.__renders");
      if (!r || !r->is_array() || r->size() < renders) return false;
      const nlohmann::json& last = r->back();
      if (last.value("kind", "") != "context") return false;
      for (const auto& item : last["data"]["items"]) labels.push_back(item.value("label", "|"));
      return true;
    });
    return labels;
  }

  testing::LoopbackServer server_;
};

TEST_F(ContextMenuProgramTest, RightClicksShowTheMenuAndAChoiceRuns) {
  const std::uint16_t port = testing::free_loopback_port();
  const std::string first = server_.url("/");
  pid_t program = launch({first}, {{"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port)}});
  testing::DevTools tools(port);
  auto page_target = tools.wait_for_page(first, 60000);
  auto popup_target = tools.wait_for_page("talvo://localhost/popup", 60000);
  ASSERT_TRUE(page_target && popup_target) << log();
  auto page = tools.attach(*page_target);
  auto popup = tools.attach(*popup_target);
  ASSERT_TRUE(page && popup);
  ASSERT_TRUE(eventually([&] { return page->evaluate("document.title") == nlohmann::json("Menu thử"); })) << log();
  // The popup page may still be loading: wrap its renderer only once it has one.
  ASSERT_TRUE(eventually([&] { return popup->evaluate("typeof window.__popupRender") == nlohmann::json("function"); }))
      << log();
  ASSERT_EQ(popup->evaluate(std::string(kRecordRenders)), nlohmann::json(1));

  click(*page, "link", "right");
  std::vector<std::string> menu = last_menu(*popup, 1);
  ASSERT_GE(menu.size(), 2u) << log();
  EXPECT_EQ(menu[0], "Mở liên kết trong tab mới");
  EXPECT_EQ(menu[1], "Xem nhanh");
  auto hint = popup->evaluate("window.__renders[0].data.items[1].hint");
  EXPECT_EQ(hint, nlohmann::json("Shift+bấm"));

  popup->evaluate("window.ipc.postMessage(JSON.stringify({cmd: 'contextAction', index: 0})), 1");
  EXPECT_TRUE(eventually([&] { return log_has("menu chuột phải: chọn mục 0 (mở tab)"); })) << log();
  EXPECT_TRUE(eventually([&] { return server_.saw("/target"); })) << log();
  EXPECT_EQ(page->evaluate("document.visibilityState"), nlohmann::json("visible"));

  // A picture under a transparent layer is found by the probe.
  click(*page, "covered", "right");
  menu = last_menu(*popup, 2);
  EXPECT_NE(std::ranges::find(menu, "Lưu hình ảnh…"), menu.end()) << log();

  // The page's own click 300 ms later closes it; a new right-click shows a fresh one.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  click(*page, "blank", "left");
  EXPECT_TRUE(eventually([&] { return log_has("đóng popup context: trang được bấm hoặc cuộn"); })) << log();

  // A link to the program's own pages offers nothing that opens it.
  click(*page, "inner", "right");
  menu = last_menu(*popup, 3);
  ASSERT_FALSE(menu.empty()) << log();
  EXPECT_EQ(std::ranges::find(menu, "Mở liên kết trong tab mới"), menu.end());
  EXPECT_NE(std::ranges::find(menu, "Sao chép địa chỉ liên kết"), menu.end());

  ::kill(program, SIGTERM);
  ASSERT_TRUE(end_status(program)) << log();
}

}  // namespace
}  // namespace talvo_browser
