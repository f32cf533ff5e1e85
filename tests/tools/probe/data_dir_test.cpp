// The probe's state-file domains, run as the test suites run them: where their files go, and
// what is left of them when a run is stopped.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace talvo_browser::probe {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kInput = R"({"theme":"dark"})";

struct Ended {
  int status = 0;
  std::string output;
};

// One run of talvo-probe with the temporary folder `tmpdir` and, when given, a data folder.
class ProbeRun {
 public:
  ProbeRun(const char* domain, const fs::path& tmpdir, std::optional<fs::path> data_dir = std::nullopt) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::setenv("TMPDIR", tmpdir.c_str(), 1);
      if (data_dir) ::setenv("TALVO_DATA_DIR", data_dir->c_str(), 1);
      else ::unsetenv("TALVO_DATA_DIR");
      ::execl(TALVO_PROBE_PROGRAM, "talvo-probe", domain, nullptr);
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~ProbeRun() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }
  // Hands over the input and ends standard input.
  void give(std::string_view input) {
    for (std::size_t done = 0; done < input.size();) {
      ssize_t n = ::write(in_, input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(in_);
    in_ = -1;
  }
  Ended end() {
    Ended e;
    char buf[4096];
    for (ssize_t n; (n = ::read(out_, buf, sizeof buf)) > 0;) e.output.append(buf, static_cast<std::size_t>(n));
    ::waitpid(pid_, &e.status, 0);
    ended_ = true;
    return e;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  bool ended_ = false;
};

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().filename().string());
  return out;
}

fs::path private_folder(const fs::path& tmpdir) { return tmpdir / ("talvo-probe-" + std::to_string(::geteuid())); }

// Waits for something the run does (not for time to pass): gives up after a minute.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Whether the process waits for an flock() that another holds.
bool waits_for_a_lock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  const std::string needle = " " + std::to_string(pid) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("-> FLOCK") != std::string::npos && line.find(needle) != std::string::npos) return true;
  }
  return false;
}

TEST(ProbeDataDir, WithADataFolderTheFilesAreThereAndNothingInTheTemporaryFolder) {
  testing::TempDir tmp;
  fs::create_directories(tmp / "tmp");
  ProbeRun run("settings-save", tmp / "tmp", tmp / "data");
  run.give(kInput);
  Ended ended = run.end();
  ASSERT_TRUE(WIFEXITED(ended.status));
  EXPECT_EQ(WEXITSTATUS(ended.status), 0);
  EXPECT_EQ(ended.output, testing::read_file(tmp / "data" / "settings.json") + "\n");
  EXPECT_NE(ended.output.find("\"theme\": \"dark\""), std::string::npos) << ended.output;
  EXPECT_TRUE(names_in(tmp / "tmp").empty());
}

TEST(ProbeDataDir, ATerminatedRunRemovesItsFolderAndWhatAKilledOneLeft) {
  testing::TempDir tmp;
  fs::path folder = private_folder(tmp.path());
  // A run killed outright left its folder; the test holds its lock for the while.
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all);
  testing::write_file(folder / "settings.json", "left over");
  int lock = ::open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);

  ProbeRun run("settings-load", tmp.path());
  run.give(kInput);
  ASSERT_TRUE(eventually([&] { return waits_for_a_lock(run.pid()); }));
  ::kill(run.pid(), SIGTERM);
  ::close(lock);
  Ended ended = run.end();
  ASSERT_TRUE(WIFSIGNALED(ended.status));
  EXPECT_EQ(WTERMSIG(ended.status), SIGTERM);
  EXPECT_EQ(ended.output, "");
  EXPECT_TRUE(names_in(tmp.path()).empty());
}

TEST(ProbeDataDir, KilledRunsLeaveOneFolderAtMost) {
  testing::TempDir tmp;
  for (int i = 0; i < 30; ++i) {
    ProbeRun run(i % 2 ? "settings-save" : "settings-load", tmp.path());
    run.give(kInput);
    // Kills land at different points of the runs.
    std::this_thread::sleep_for(std::chrono::microseconds(500 * i));
    ::kill(run.pid(), SIGKILL);
    run.end();
    ASSERT_LE(names_in(tmp.path()).size(), 1u);
  }
  ProbeRun run("settings-load", tmp.path());
  run.give(kInput);
  Ended ended = run.end();
  ASSERT_TRUE(WIFEXITED(ended.status));
  EXPECT_NE(ended.output.find("\"theme\":\"dark\""), std::string::npos) << ended.output;
  EXPECT_TRUE(names_in(tmp.path()).empty());
}

}  // namespace
}  // namespace talvo_browser::probe
