#pragma once
// Plays a program that starts a helper process and then ends, for the tests of helpers that
// must wait for their starter. The starter is a forked child with its output on a pipe; the
// helper it starts (this test program again, running one test) inherits that output. The
// starter ends only once the helper has written "helper waiting", and writes "starter ending"
// just before it does; the output of both is read until both have ended.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

namespace talvo_browser::testing {

// Writes a line on standard output at once (the starter and the helper share a pipe).
inline void say(const char* line) {
  std::fputs(line, stdout);
  std::fflush(stdout);
}

// `start` runs in the starter and starts the helper; false ends the starter at once. Returns
// everything both wrote, or "starter failed" when the starter did not end well.
inline std::string run_starter(const std::function<bool()>& start) {
  int out[2], release[2];
  if (::pipe(out) != 0 || ::pipe(release) != 0) return "no pipe";
  pid_t starter = ::fork();
  if (starter < 0) return "no fork";
  if (starter == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::close(release[1]);
    if (!start()) _exit(3);
    char c;
    while (::read(release[0], &c, 1) < 0 && errno == EINTR) {
    }
    say("starter ending\n");
    _exit(0);
  }
  ::close(out[1]);
  ::close(release[0]);
  std::string seen;
  char buf[4096];
  bool released = false;
  while (true) {
    if (!released && seen.find("helper waiting") != std::string::npos) {
      ::close(release[1]);
      released = true;
    }
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    seen.append(buf, static_cast<std::size_t>(n));
  }
  if (!released) ::close(release[1]);
  ::close(out[0]);
  int status = 0;
  if (::waitpid(starter, &status, 0) != starter || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "starter failed: " + seen;
  }
  return seen;
}

}  // namespace talvo_browser::testing
