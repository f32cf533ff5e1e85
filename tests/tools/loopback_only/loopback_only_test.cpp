// The runner that the test command holds the suites with, run as the test command runs it:
// what runs under it has loopback and nothing else, a lookup is answered at once, and a name
// looked up under it fails the run, named with the command that asked.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace talvo_browser::loopback_only {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// talvo-loopback-only with `sh -c script`, its exit status and what it wrote.
Ran run(const std::string& script) {
  testing::TempDir dir;
  const fs::path out = dir / "out", err = dir / "err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
    ::execl(TALVO_LOOPBACK_ONLY_PROGRAM, TALVO_LOOPBACK_ONLY_PROGRAM, "sh", "-c", script.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Ran ran;
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ran.out = testing::read_file(out);
  ran.err = testing::read_file(err);
  return ran;
}

class LoopbackOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    const Ran probe = run("true");
    // A container that refuses namespaces (no CAP_SYS_ADMIN, unshare filtered) is a fact of
    // the machine, not a missing suite: the test command then runs without the runner and
    // says so, and these cases have nothing to run against, CI or not.
    if (probe.status == 125) {
      GTEST_SKIP() << "no network namespace can be made here (it takes root or user namespaces): " << probe.err;
    }
  }
};

TEST_F(LoopbackOnly, TheCommandHasLoopbackAndNothingElse) {
  // The name server listens on 127.0.0.1, so a connection to it shows loopback up.
  const Ran ran = run(
      "tail -n +3 /proc/net/dev | cut -d: -f1 | tr -d ' '; "
      "bash -c 'exec 3<>/dev/tcp/127.0.0.1/53 && echo connected'");
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "lo\nconnected\n");
}

TEST_F(LoopbackOnly, ALookupIsAnsweredAtOnceAndFailsTheRunNamingWhoAsked) {
  // getent ends with 2 for a name not found; the script itself ends well.
  const Ran ran = run("getent hosts offender.example; echo $?");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "2\n");
  EXPECT_NE(ran.err.find("  by getent hosts offender.example:\n    offender.example (A, AAAA)\n"), std::string::npos)
      << ran.err;
}

TEST_F(LoopbackOnly, TheRecordOfLookupsNamesTheAskerAndItsParents) {
  const Ran ran = run("getent hosts offender.example; echo $$; cat \"$TALVO_LOOKUPS\"");
  std::istringstream lines(ran.out);
  std::string shell;
  std::getline(lines, shell);
  std::vector<std::string> types;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string name, type, asker, parent, more;
    std::getline(fields, name, '\t');
    std::getline(fields, type, '\t');
    fields >> asker >> parent;
    EXPECT_EQ(name, "offender.example");
    EXPECT_NE(asker, shell);
    EXPECT_EQ(parent, shell) << line;
    EXPECT_FALSE(fields >> more) << "the chain ends below the runner: " << line;
    types.push_back(type);
  }
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::string>{"A", "AAAA"}));
}

TEST_F(LoopbackOnly, TheCommandsOwnEndIsTheRunsWhenNothingWasLookedUp) {
  const struct {
    const char* script;
    int status;
  } cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"kill -TERM $$", 128 + 15},
      // Names of this machine by definition count as no lookup.
      {"getent hosts localhost > /dev/null; getent hosts talvo.localhost; exit 0", 0},
      // A failed command stays failed, whatever it looked up.
      {"getent hosts offender.example; exit 4", 4},
  };
  for (const auto& c : cases) {
    const Ran ran = run(c.script);
    EXPECT_EQ(ran.status, c.status) << c.script << "\n" << ran.err;
  }
}

}  // namespace
}  // namespace talvo_browser::loopback_only
