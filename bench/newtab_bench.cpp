// Ctrl+T until the new-tab page is drawn, in the real program: the shell asks for a new tab
// (the same action as the key chord), and the new page's own timeline says when its view began
// to load, when its document arrived, when it first painted and when its first state was drawn
// (the mark "newtab-drawn"). The figures are milliseconds from the ask, medians of the rounds,
// with a history of 100,000 visits in the profile (its most visited sites are on the page).
//
//   build/bench/newtab_bench [ROUNDS] [VISITS]     10 rounds and 100,000 visits by default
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
  double navigation = 0;  // its view began to load the page
  double document = 0;    // the document's last byte arrived
  double parsed = 0;      // DOMContentLoaded
  double first_paint = 0;
  double contentful = 0;  // first contentful paint
  double drawn = 0;       // the first state drawn
  double shown() const { return std::max(contentful, drawn); }
};

// The page's timeline as one JSON object, once its first state is drawn.
constexpr const char* kTimeline = R"JS((function () {
  var drawn = performance.getEntriesByName('newtab-drawn')[0];
  if (!drawn) return null;
  var nav = performance.getEntriesByType('navigation')[0] || {};
  var paint = {};
  performance.getEntriesByType('paint').forEach(function (p) { paint[p.name] = p.startTime; });
  if (!('first-contentful-paint' in paint) || !(nav.domContentLoadedEventStart > 0)) return null;
  return { origin: performance.timeOrigin, responseEnd: nav.responseEnd || 0,
           parsed: nav.domContentLoadedEventStart || 0, firstPaint: paint['first-paint'] || 0,
           contentful: paint['first-contentful-paint'], drawn: drawn.startTime };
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
  // The start-up tab's page, drawn: the program has taken in the history by then.
  std::set<std::string> known;
  if (!wait_until([&] { return !(known = newtab_targets(tools)).empty(); }, 30000, 20)) return 1;
  if (auto first = tools.attach(*tools.wait_for_page(kNewTabUrl, 1000))) {
    wait_until([&] { return first->evaluate(kTimeline).value_or(json()).is_object(); }, 60000, 20);
  }
  auto shortcut = [&](const char* name) {
    return shell->evaluate(fmt::format("(function () {{ var t = performance.timeOrigin + performance.now();"
                                       " window.ipc.postMessage(JSON.stringify({{cmd: 'shortcut', name: '{}'}})); return t; }})()",
                                       name));
  };

  std::vector<Round> done;
  for (int r = 0; r < rounds; ++r) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the previous close settles
    auto asked = shortcut("newTab");
    if (!asked || !asked->is_number()) break;
    std::string id;
    wait_until([&] {
      for (const auto& t : newtab_targets(tools)) {
        if (!known.contains(t)) id = t;
      }
      return !id.empty();
    }, 10000);
    if (id.empty()) break;
    known.insert(id);
    std::unique_ptr<testing::DevToolsSession> page;
    for (const auto& t : tools.targets()) {
      if (t.id == id) page = tools.attach(t);
    }
    json timeline;
    if (!page || !wait_until([&] { return (timeline = page->evaluate(kTimeline).value_or(json())).is_object(); }, 10000)) {
      break;
    }
    const double origin = timeline["origin"].get<double>() - asked->get<double>();
    auto at = [&](const char* key) { return origin + timeline[key].get<double>(); };
    done.push_back({origin, at("responseEnd"), at("parsed"), at("firstPaint"), at("contentful"), at("drawn")});
    page.reset();
    shortcut("closeTab");
    wait_until([&] { return !newtab_targets(tools).contains(id); }, 10000);
  }
  if (done.empty()) {
    fmt::print(stderr, "no round completed\n{}\n", program.log());
    return 1;
  }

  auto column = [&](double Round::*field) {
    std::vector<double> v;
    for (const Round& r : done) v.push_back(r.*field);
    return v;
  };
  std::vector<double> shown;
  for (const Round& r : done) shown.push_back(r.shown());
  fmt::print("Ctrl+T → new-tab page, ms from the ask (median of {} rounds, {} history rows, {})\n", done.size(), visits,
             std::getenv("DISPLAY") ? "X server" : "offscreen");
  const std::vector<std::pair<const char*, std::vector<double>>> rows = {
      {"view begins to load the page", column(&Round::navigation)},
      {"document arrived", column(&Round::document)},
      {"DOMContentLoaded", column(&Round::parsed)},
      {"first paint", column(&Round::first_paint)},
      {"first contentful paint", column(&Round::contentful)},
      {"first state drawn", column(&Round::drawn)},
      {"drawn and painted (later of the two above)", shown},
  };
  for (const auto& [what, values] : rows) {
    fmt::print("  {:<44} {:>8.1f}   (best {:.1f}, worst {:.1f})\n", what, median(values),
               *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
  }
  return 0;
}
