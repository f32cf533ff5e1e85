#pragma once
// The real program on one address, with that page and the shell attached through the
// debugging port, for the tests that drive both.

#include <memory>
#include <optional>
#include <string>

#include "devtools_client.h"
#include "program_fixture.h"

namespace talvo_browser {

class AttachedProgramTest : public ProgramTest {
 protected:
  struct Attached {
    pid_t pid = 0;
    std::unique_ptr<testing::DevTools> tools;
    std::unique_ptr<testing::DevToolsSession> page, shell;
  };

  // Once the page has loaded and the shell is ready.
  void launch_attached(const std::string& url, Attached& out) {
    const std::uint16_t port = testing::free_loopback_port();
    out.pid = launch({url}, {{"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port)}});
    out.tools = std::make_unique<testing::DevTools>(port);
    auto target = out.tools->wait_for_page(url, 60000);
    ASSERT_TRUE(target) << log();
    out.page = out.tools->attach(*target);
    ASSERT_TRUE(out.page);
    // The target may stand for the address while the view still shows its first empty page.
    ASSERT_TRUE(eventually([&] {
      return out.page->evaluate("location.href + ' ' + document.readyState") == nlohmann::json(url + " complete");
    })) << log();
    auto shell = out.tools->wait_for_page("talvo://localhost/shell", 10000);
    ASSERT_TRUE(shell) << log();
    out.shell = out.tools->attach(*shell);
    ASSERT_TRUE(out.shell);
    ASSERT_TRUE(eventually([&] { return log_has("giao diện cửa sổ 0 đã sẵn sàng"); })) << log();
  }

  std::size_t log_count(const std::string& text) const {
    const std::string all = log();
    std::size_t n = 0;
    for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }

  // Asked to end, it ends by itself and well.
  void expect_clean_end(pid_t pid) {
    ::kill(pid, SIGTERM);
    const std::optional<int> end = end_status(pid);
    ASSERT_TRUE(end && WIFEXITED(*end)) << log();
    EXPECT_EQ(WEXITSTATUS(*end), 0);
  }
};

}  // namespace talvo_browser
