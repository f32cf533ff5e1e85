// The popup layer of the real program: the shell's main menu opens in the popup window, is
// drawn, placed and shown, and its "Tab mới" entry opens a tab.

#include <fstream>

#include "devtools_client.h"
#include "loopback_server.h"
#include "program_fixture.h"

namespace talvo_browser {
namespace {

class PopupsProgramTest : public ProgramTest {
 protected:
  PopupsProgramTest() : server_({{"/", {"text/html; charset=utf-8", "<title>Trang thử</title>"}}}) {
    fs::create_directories(data_dir());
    testing::write_file(data_dir() / "settings.json",
                        R"({"lastRunVersion":"0.1.29","floatChrome":false,"glass":"auto",)"
                        R"("window":{"x":-1,"y":-1,"width":900,"height":640,"maximized":false}})");
  }

  testing::LoopbackServer server_;
  std::uint16_t port_ = testing::free_loopback_port();
};

TEST_F(PopupsProgramTest, TheMainMenuOpensATab) {
  const std::string page = server_.url("/");
  pid_t program = launch({page}, {{"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port_)}});
  testing::DevTools tools(port_);
  ASSERT_TRUE(tools.wait_for_page(page, 60000)) << log();
  auto shell = tools.attach(*tools.wait_for_page("talvo://localhost/shell", 10000));
  ASSERT_TRUE(shell);
  ASSERT_TRUE(eventually([&] { return log_has("giao diện cửa sổ 0 đã sẵn sàng"); })) << log();
  auto popup_target = tools.wait_for_page("talvo://localhost/popup", 20000);
  ASSERT_TRUE(popup_target) << log();
  auto popup = tools.attach(*popup_target);
  ASSERT_TRUE(popup);
  ASSERT_TRUE(eventually([&] { return popup->evaluate("typeof window.__popupRender") == nlohmann::json("function"); }));

  EXPECT_EQ(shell->evaluate("document.getElementById('b-menu').click(), 1", 10000, true), nlohmann::json(1));
  // Drawn, sized and placed: the panel fills its window and shows the menu's entries.
  ASSERT_TRUE(eventually([&] {
    return popup->evaluate("(function (r) { return r.classList.contains('placed') && !r.classList.contains('pre') &&"
                           " r.textContent.indexOf('Tab mới') >= 0 && r.textContent.indexOf('Cài đặt') >= 0; })"
                           "(document.getElementById('root'))") == nlohmann::json(true);
  })) << log();
  // The window fits the menu: as wide as the panel, taller than its first rows.
  nlohmann::json size;
  EXPECT_TRUE(eventually([&] {
    size = popup->evaluate("[innerWidth, innerHeight]").value_or(nlohmann::json());
    return size.is_array() && size[0] == 316 && size[1].get<int>() > 300;
  })) << size;
  const std::vector<std::uint8_t> png = popup->screenshot();
  EXPECT_GT(png.size(), 1000u);
  if (const char* dir = std::getenv("TALVO_SCREENSHOT_DIR"); dir != nullptr && *dir != '\0') {
    std::ofstream(std::string(dir) + "/program-main-menu.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }

  EXPECT_EQ(popup->evaluate("Array.prototype.filter.call(document.querySelectorAll('#root .mi'), function (r) {"
                            " return r.querySelector('.mi-label').textContent === 'Tab mới'; })[0].click(), 1"),
            nlohmann::json(1));
  EXPECT_TRUE(eventually([&] { return log_has("mở tab 3 (tab mới) kích hoạt=true"); })) << log();
  // The popup closed before its command ran, and told the shell.
  EXPECT_TRUE(eventually([&] { return shell->evaluate("window.Shell.S.popup") == nlohmann::json(nullptr); })) << log();

  ::kill(program, SIGTERM);
  const auto end = end_status(program);
  ASSERT_TRUE(end && WIFEXITED(*end)) << log();
  EXPECT_EQ(WEXITSTATUS(*end), 0);
}

}  // namespace
}  // namespace talvo_browser
