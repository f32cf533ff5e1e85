// Ctrl+T until the new-tab page is on screen, in the real program: the shell asks for a new tab
// (the same action as the key chord), and the new page's own timeline says when its view began
// to load (before the ask for a view made ahead), when its first state was drawn (the mark
// "newtab-drawn") and when the first frame was made once it was drawn and visible (the mark
// "newtab-shown"). The figures are milliseconds from the ask, medians of the rounds, with a
// history of 100,000 visits in the profile (its most visited sites are on the page).
//
//   build/bench/newtab_bench [ROUNDS] [VISITS] [PAUSE_MS] [SECOND_MS]
//     10 rounds, 100,000 visits and 2,500 ms between rounds by default; with SECOND_MS, each
//     round is two Ctrl+T in a row, the second SECOND_MS after the first page was shown, and
//     both are given
//
// TALVO_BROWSER names another build of the program to measure (a copy from before a change).
// With DISPLAY set the program runs on that X server (Xvfb with a window manager is what the
// figures are meant for), else offscreen; as root the engine's sandbox is switched off. Its
// network services stay on this machine (testing::LocalServices). The page and the shell run
// in different processes of one machine, so their clocks (performance.timeOrigin) agree.

#include <fmt/format.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/history/operations.h"
#include "devtools_client.h"
#include "history_profile.h"
#include "local_services.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
namespace history = talvo_browser::core::history;
namespace testing = talvo_browser::testing;
using nlohmann::json;

constexpr const char* kShellUrl = "talvo://localhost/shell";
constexpr const char* kNewTabUrl = "talvo://localhost/newtab";
constexpr const char* kReadyLine = "giao diện cửa sổ 0 đã sẵn sàng";

bool wait_until(const std::function<bool()>& done, int timeout_ms, int step_ms = 5) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
  }
  return false;
}

std::string read_or_empty(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) ? testing::read_file(path) : std::string();
}

// The legacy plain database of the default profile, which the program takes in at its first
// look at the history: the quickest way to give it many rows.
bool seed_history(const fs::path& data, int visits) {
  if (visits <= 0) return true;
  const fs::path file = data / "Profiles" / "default" / "history.sqlite";
  fs::create_directories(file.parent_path());
  auto conn = history::sqlite::Connection::open(file.string());
  if (!conn || !conn->exec(history::kSchema)) return false;
  history::HistoryDb db{file, std::move(*conn), false};
  auto rows = talvo_browser::bench::generate_history(visits).rows;
  // The page's "most visited" then lists sites of today, as it would for a real user.
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  for (auto& row : rows) row.last_visit += now - talvo_browser::bench::kNow;
  return history::merge_imported(db, rows).has_value();
}

// What one new tab's page says of itself, in ms from the ask.
struct Round {
  double navigation = 0;  // its view began to load the page (below 0: a view made ahead)
  double drawn = 0;       // the first state drawn (below 0: drawn while it waited hidden)
  double shown = 0;       // the first frame made once drawn and on screen
};

// When the page's first frame on screen was made, with its timeline, as one JSON object; null
// until that frame. Absolute times (performance.timeOrigin based), so that a page made before
// the ask reads like one made after it.
constexpr const char* kTimeline = R"JS((function () {
  var shown = performance.getEntriesByName('newtab-shown')[0];
  var drawn = performance.getEntriesByName('newtab-drawn')[0];
  if (!shown || !drawn) return null;
  var o = performance.timeOrigin;
  return { navigation: o, drawn: o + drawn.startTime, shown: o + shown.startTime };
})())JS";

class Program {
 public:
  Program() {
    fs::create_directories(dir_.path() / "data");
    fs::create_directories(dir_.path() / "run");
    ::chmod((dir_.path() / "run").c_str(), 0700);
  }
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      if (!wait_until([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, 15000, 20)) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
      }
    }
  }

  fs::path data() const { return dir_.path() / "data"; }
  std::uint16_t port() const { return port_; }
  std::string log() const { return read_or_empty(data() / "Logs" / "talvo.log"); }

  bool start() {
    testing::write_file(data() / "settings.json",
                        R"({"lastRunVersion":"0.1.29","onboarded":true,"smallWindowLinks":false,"floatChrome":false,)"
                        R"("window":{"x":-1,"y":-1,"width":1280,"height":800,"maximized":false}})");
    services_.keep_in(data());
    const std::string flags = testing::LocalServices::engine_flags("");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("TALVO_DATA_DIR", data().c_str(), 1);
      ::setenv("XDG_RUNTIME_DIR", (dir_.path() / "run").c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
      if (std::getenv("DISPLAY") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
      ::setenv("QTWEBENGINE_REMOTE_DEBUGGING", fmt::format("127.0.0.1:{}", port_).c_str(), 1);
      ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
      const char* other = std::getenv("TALVO_BROWSER");
      char* argv[] = {const_cast<char*>(other != nullptr ? other : TALVO_BROWSER_PROGRAM), nullptr};
      ::execv(argv[0], argv);
      ::_exit(127);
    }
    return pid_ > 0;
  }

 private:
  testing::TempDir dir_;
  testing::LocalServices services_;
  std::uint16_t port_ = testing::free_loopback_port();
  pid_t pid_ = -1;
};

std::set<std::string> newtab_targets(const testing::DevTools& tools) {
  std::set<std::string> ids;
  for (const auto& t : tools.targets()) {
    if (t.url == kNewTabUrl) ids.insert(t.id);
  }
  return ids;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const int visits = argc > 2 ? std::max(0, std::atoi(argv[2])) : 100'000;
  const int pause_ms = argc > 3 ? std::max(0, std::atoi(argv[3])) : 2500;
  const int second_ms = argc > 4 ? std::atoi(argv[4]) : -1;

  Program program;
  if (!seed_history(program.data(), visits)) {
    std::fputs("could not write the history to start from\n", stderr);
    return 1;
  }
  if (!program.start()) return 1;
  testing::DevTools tools(program.port());
  auto shell_target = tools.wait_for_page(kShellUrl, 60000);
  if (!shell_target || !wait_until([&] { return program.log().find(kReadyLine) != std::string::npos; }, 60000, 50)) {
    fmt::print(stderr, "the shell did not start\n{}\n", program.log());
    return 1;
  }
  auto shell = tools.attach(*shell_target);
  if (!shell) return 1;
  // The start-up tab's page on screen: the program has taken in the history by then.
  if (!wait_until([&] { return !newtab_targets(tools).empty(); }, 30000, 20)) return 1;
  if (auto first = tools.attach(*tools.wait_for_page(kNewTabUrl, 1000))) {
    wait_until([&] { return first->evaluate(kTimeline).value_or(json()).is_object(); }, 60000, 20);
  }
  auto shortcut = [&](const char* name) {
    return shell->evaluate(fmt::format("(function () {{ var t = performance.timeOrigin + performance.now();"
                                       " window.ipc.postMessage(JSON.stringify({{cmd: 'shortcut', name: '{}'}})); return t; }})()",
                                       name));
  };

  // Every new-tab page, the hidden ones made ahead included, attached once.
  std::map<std::string, std::unique_ptr<testing::DevToolsSession>> pages;
  // One Ctrl+T until its page is on screen: its timeline and its target, none when it never was.
  auto one_new_tab = [&](std::string& id) -> std::optional<Round> {
    auto asked = shortcut("newTab");
    if (!asked || !asked->is_number()) return std::nullopt;
    const double at = asked->get<double>();
    json timeline;
    wait_until([&] {
      const std::set<std::string> now = newtab_targets(tools);
      std::erase_if(pages, [&](const auto& p) { return !now.contains(p.first); });
      for (const auto& t : tools.targets()) {
        if (t.url != kNewTabUrl || pages.contains(t.id)) continue;
        if (auto session = tools.attach(t, 2000)) pages.emplace(t.id, std::move(session));
      }
      for (auto& [target, session] : pages) {
        json seen = session->evaluate(kTimeline, 2000).value_or(json());
        if (seen.is_object() && seen["shown"].get<double>() > at) {
          id = target;
          timeline = std::move(seen);
          return true;
        }
      }
      return false;
    }, 10000, 2);
    if (id.empty()) return std::nullopt;
    pages.erase(id);
    auto since = [&](const char* key) { return timeline[key].get<double>() - at; };
    return Round{since("navigation"), since("drawn"), since("shown")};
  };
  auto close_shown = [&](const std::string& id) {
    shortcut("closeTab");
    wait_until([&] { return !newtab_targets(tools).contains(id); }, 10000);
  };

  std::vector<Round> done;
  std::vector<Round> seconds;
  for (int r = 0; r < rounds; ++r) {
    // The previous close settles, and the program has the idle time it would have between a
    // user's new tabs.
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    std::string id;
    const std::optional<Round> first = one_new_tab(id);
    if (!first) break;
    done.push_back(*first);
    if (second_ms >= 0) {
      // A second Ctrl+T soon after the first page was shown, as a user opening two in a row.
      std::this_thread::sleep_for(std::chrono::milliseconds(second_ms));
      std::string again;
      const std::optional<Round> second = one_new_tab(again);
      if (!second) break;
      seconds.push_back(*second);
      close_shown(again);
    }
    close_shown(id);
  }
  if (done.empty()) {
    fmt::print(stderr, "no round completed\n{}\n", program.log());
    return 1;
  }

  auto report = [&](const std::vector<Round>& runs, const std::string& which) {
    auto column = [&](double Round::*field) {
      std::vector<double> v;
      for (const Round& r : runs) v.push_back(r.*field);
      return v;
    };
    const auto ahead = std::ranges::count_if(runs, [](const Round& r) { return r.navigation < 0; });
    fmt::print("{} → new-tab page, ms from the ask (median of {} rounds, {} of them a view made ahead; {} history "
               "rows; {} ms between rounds; {})\n",
               which, runs.size(), ahead, visits, pause_ms, std::getenv("DISPLAY") ? "X server" : "offscreen");
    const std::vector<std::pair<const char*, std::vector<double>>> rows = {
        {"view begins to load the page", column(&Round::navigation)},
        {"first state drawn", column(&Round::drawn)},
        {"first frame on screen, drawn", column(&Round::shown)},
    };
    for (const auto& [what, values] : rows) {
      fmt::print("  {:<44} {:>8.1f}   (best {:.1f}, worst {:.1f})\n", what, median(values),
                 *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
    }
  };
  report(done, second_ms >= 0 ? "Ctrl+T, the first of two" : "Ctrl+T");
  if (!seconds.empty()) report(seconds, fmt::format("Ctrl+T again {} ms after the first page was shown", second_ms));
  return 0;
}
