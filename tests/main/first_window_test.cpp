// The first window of the real program: its shell and popup pages, what they are told, and
// how the run ends, driven through the engine's debugging port.

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/runstate.h"
#include "core/tabs/session.h"
#include "devtools_client.h"
#include "program_fixture.h"

namespace talvo_browser {
namespace {

class FirstWindowTest : public ProgramTest {
 protected:
  pid_t launch_debuggable() {
    port_ = testing::free_loopback_port();
    return launch({}, {{"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port_)}});
  }

  // A chrome page: the OS tag and the error hook were installed before the page ran.
  void expect_chrome_page(const std::string& url) {
    testing::DevTools tools(port_);
    std::optional<testing::DevToolsTarget> page = tools.wait_for_page(url, 60000);
    ASSERT_TRUE(page) << url << "\n" << log();
    std::unique_ptr<testing::DevToolsSession> session = tools.attach(*page);
    ASSERT_TRUE(session) << url;
    // The target is listed while its first navigation is under way, over the empty document.
    const std::string loaded = "location.href === " + nlohmann::json(url).dump() + " && document.readyState === 'complete'";
    ASSERT_TRUE(eventually([&] { return session->evaluate(loaded) == nlohmann::json(true); })) << url;
    EXPECT_EQ(session->evaluate("document.documentElement.dataset.os"), nlohmann::json("win10")) << url;
    EXPECT_EQ(session->evaluate("typeof window.__talvoReport"), nlohmann::json("function")) << url;
  }

  // Lines of the log that contain the text, in order.
  std::vector<std::string> log_lines_with(const std::string& text) const {
    std::vector<std::string> out;
    std::string all = log();
    std::size_t at = 0;
    while (at < all.size()) {
      std::size_t end = all.find('\n', at);
      if (end == std::string::npos) end = all.size();
      std::string line = all.substr(at, end - at);
      if (line.find(text) != std::string::npos) out.push_back(line);
      at = end + 1;
    }
    return out;
  }

  // A state file as the program's store reads it, with the user's key.
  std::string state_file(const std::string& name) const {
    std::string command = "TALVO_DATA_DIR='" + data_dir().string() + "' XDG_CONFIG_HOME='" + (tmp_ / "config").string() +
                          "' " TALVO_PROBE_PROGRAM " state-file " + name + " </dev/null 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
      ::pclose(p);
    }
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  void end_with_sigterm(pid_t program) {
    ::kill(program, SIGTERM);
    int status = wait_status(program);
    ASSERT_TRUE(WIFEXITED(status)) << log();
    EXPECT_EQ(WEXITSTATUS(status), 0) << log();
    EXPECT_FALSE(core::runstate::load(data_dir() / "run-state.json").running);
  }

  std::uint16_t port_ = 0;
};

TEST_F(FirstWindowTest, ShowsTheShellAndThePopupLayerAndEndsCleanly) {
  pid_t program = launch_debuggable();
  expect_chrome_page("talvo://localhost/shell");
  expect_chrome_page("talvo://localhost/popup");
  EXPECT_TRUE(eventually([&] { return log_has("DEBUG [talvo_browser::win::commands] giao diện cửa sổ 0 đã sẵn sàng"); }))
      << log();

  std::vector<std::string> steps = log_lines_with("khởi động: ");
  ASSERT_EQ(steps.size(), 3u) << log();
  EXPECT_NE(steps[0].find("khởi động: đã đọc cài đặt"), std::string::npos);
  EXPECT_NE(steps[1].find("khởi động: đã đọc hồ sơ"), std::string::npos);
  EXPECT_NE(steps[2].find("khởi động: cửa sổ và WebView2 đã sẵn sàng"), std::string::npos);

  // The shell paints an opaque frame: its picture is neither empty nor one flat colour.
  testing::DevTools tools(port_);
  auto shell = tools.attach(*tools.wait_for_page("talvo://localhost/shell", 10000));
  ASSERT_TRUE(shell);
  // The first state reached the shell: the strip draws the new-tab page's tab.
  EXPECT_TRUE(eventually([&] {
    return shell->evaluate("document.querySelectorAll('#tabs-h .tab').length") == nlohmann::json(1);
  })) << log();
  EXPECT_TRUE(eventually([&] {
    return shell->evaluate("(document.querySelector('#tabs-h .tab .title') || {}).textContent") ==
           nlohmann::json("Tab mới");
  })) << log();
  EXPECT_EQ(shell->evaluate("document.body.classList.contains('layout-h') && "
                            "document.documentElement.classList.contains('on-linux')"),
            nlohmann::json(true));
  std::vector<std::uint8_t> png = shell->screenshot();
  if (const char* dir = std::getenv("TALVO_SCREENSHOT_DIR")) {
    std::ofstream(std::filesystem::path(dir) / "program-shell.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  QImage picture = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
  ASSERT_FALSE(picture.isNull());
  const QRgb corner = picture.pixel(0, 0);
  EXPECT_EQ(qAlpha(corner), 255);
  bool varied = false;
  for (int y = 0; y < picture.height() && !varied; y += 4) {
    for (int x = 0; x < picture.width() && !varied; x += 4) varied = picture.pixel(x, y) != corner;
  }
  EXPECT_TRUE(varied);

  end_with_sigterm(program);
}

TEST_F(FirstWindowTest, APlantedCrashLoopStartsInSafeModeAndKeepsTheSession) {
  fs::create_directories(data_dir());
  core::runstate::save(data_dir() / "run-state.json", {true, 1, "0.1.29", "", 1});
  core::tabs::SavedSession saved;
  saved.tabs.push_back({"default", "https://a.example/", "A", false, std::nullopt, 0});
  saved.active = 0;
  testing::write_file(data_dir() / "session.json", core::tabs::serialize_saved_session(saved).value());

  pid_t program = launch_debuggable();
  expect_chrome_page("talvo://localhost/shell");
  EXPECT_TRUE(log_has("chế độ an toàn: true")) << log();
  ASSERT_TRUE(fs::exists(data_dir() / "session.crashed.json")) << log();
  auto crashed = core::tabs::parse_saved_session(state_file("session.crashed.json"));
  ASSERT_TRUE(crashed) << state_file("session.crashed.json");
  EXPECT_EQ(*crashed, saved);
  end_with_sigterm(program);
}

}  // namespace
}  // namespace talvo_browser
