#pragma once
// The real program, offscreen, started the way a user's desktop starts it, each test with its
// own data and runtime folders, and with its network services kept on this machine: a test
// whose program looks a host name up, or tries an address past loopback, fails.

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "devtools_client.h"
#include "local_services.h"
#include "test_support.h"

namespace talvo_browser {

namespace fs = std::filesystem;

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    fs::create_directories(run_dir());
    ::chmod(run_dir().c_str(), 0700);
  }
  ~ProgramTest() override {
    for (pid_t pid : started_) {
      if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    // A test keeps to loopback (testing::LocalServices says how).
    for (const std::string& lookup : local_services_.lookups()) ADD_FAILURE() << "looked up " << lookup;
    for (const std::string& line : testing::reaching_out(log())) ADD_FAILURE() << "reached past loopback: " << line;
  }

  fs::path data_dir() const { return tmp_ / "data"; }
  fs::path run_dir() const { return tmp_ / "run"; }
  fs::path socket() const { return run_dir() / "TalvoBrowser" / ("TalvoBrowser-" + std::to_string(::geteuid()) + ".sock"); }
  std::string log() const {
    std::error_code ec;
    return fs::exists(tmp_ / "data" / "Logs" / "talvo.log", ec) ? testing::read_file(tmp_ / "data" / "Logs" / "talvo.log")
                                                                  : std::string();
  }

  pid_t launch(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
    fs::path data = data_dir();
    const char* outer_flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    std::string engine_flags = outer_flags != nullptr ? outer_flags : "";
    for (const auto& [name, value] : env) {
      if (name == "TALVO_DATA_DIR") data = value;
      if (name == "QTWEBENGINE_CHROMIUM_FLAGS") engine_flags = value;
    }
    // Its network services stay on this machine, whatever else the test set.
    local_services_.keep_in(data);
    engine_flags = testing::LocalServices::engine_flags(engine_flags);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("TALVO_DATA_DIR", (tmp_ / "data").c_str(), 1);
      ::setenv("XDG_RUNTIME_DIR", run_dir().c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (tmp_ / "config").c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
      // A test's own values win (a display server of its own, for one).
      for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
      ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", engine_flags.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(TALVO_BROWSER_PROGRAM)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    started_.push_back(pid);
    return pid;
  }

  // Waits for something the program does (not for time to pass): gives up after a minute.
  static bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 3000; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  bool log_has(const std::string& text) const { return log().find(text) != std::string::npos; }
  // The application core's last line: a worker thread may still log its own end after it.
  std::string last_log_line() const {
    std::istringstream lines(log());
    std::string line, last;
    while (std::getline(lines, line)) {
      if (line.find("[talvo_browser::win::app]") != std::string::npos) last = line;
    }
    return last;
  }
  std::size_t count_in_log(const std::string& text) const {
    const std::string all = log();
    std::size_t n = 0;
    for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }
  // The program with the engine's debugging port open on a free loopback port, debug_port_.
  pid_t launch_debugged(std::vector<std::string> args) {
    debug_port_ = testing::free_loopback_port();
    return launch(std::move(args), {{"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(debug_port_)}});
  }
  // The engine drops a press or a key sent to a page it has not drawn yet (nobody could have
  // aimed at it), though the page has loaded: input waits for the page's first frame.
  static bool drawn(testing::DevToolsSession& page) {
    return eventually(
        [&] { return page.evaluate("performance.getEntriesByType('paint').length > 0") == nlohmann::json(true); });
  }
  // A press and release of the pointer's button at the centre of the page's element, with the
  // modifier keys of the protocol (2 Ctrl, 8 Shift), once the page is drawn.
  static void click(testing::DevToolsSession& page, const std::string& id, const std::string& button,
                    int modifiers = 0) {
    ASSERT_TRUE(drawn(page));
    auto centre = page.evaluate("(function(){var r=document.getElementById('" + id +
                                "').getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()");
    ASSERT_TRUE(centre && centre->is_array());
    const int buttons = button == "right" ? 2 : button == "middle" ? 4 : 1;
    for (const char* type : {"mousePressed", "mouseReleased"}) {
      page.command("Input.dispatchMouseEvent", {{"type", type},
                                                {"x", (*centre)[0]},
                                                {"y", (*centre)[1]},
                                                {"button", button},
                                                {"buttons", buttons},
                                                {"modifiers", modifiers},
                                                {"clickCount", 1}});
    }
  }
  // The id of the first web page's tab, as its opening logged it.
  std::string first_web_tab_id() const {
    const std::string all = log();
    const std::size_t at = all.find(" (trang web) kích hoạt=true");
    const std::size_t from = all.rfind("mở tab ", at) + std::string("mở tab ").size();
    return all.substr(from, at - from);
  }

  static int wait_status(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }
  // The status once the process ends, or nothing when it keeps running (it is then killed).
  static std::optional<int> end_status(pid_t pid) {
    int status = 0;
    if (eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) return status;
    ::kill(pid, SIGKILL);
    return std::nullopt;
  }

  // A connection to the running instance's hand-over socket, or -1.
  int connect_to_instance() const {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = socket().string();
    if (path.size() >= sizeof addr.sun_path) return -1;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      fd = -1;
    }
    return fd;
  }

  testing::LocalServices local_services_;
  testing::TempDir tmp_;
  std::vector<pid_t> started_;
  std::uint16_t debug_port_ = 0;
};

}  // namespace talvo_browser
