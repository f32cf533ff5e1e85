/*
 * Runs Xvfb and, on request, openbox as child processes that live as long as an XServer object.
 * start() learns the display number from the server through a pipe, and start_window_manager()
 * passes it on in the child's environment. One object owns each process id, with -1 for none, so a
 * move hands the processes over and they are ended once.
 */
#include "x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvo_browser::testing {
namespace {

void end(pid_t& pid) {
  // kill() with 0 or -1 would signal a whole group or every process it may reach, so such ids must
  // not get past here.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

}  // namespace

std::optional<XServer> XServer::start() {
  if (!std::filesystem::exists("/usr/bin/Xvfb")) return std::nullopt;
  int ready[2];
  // Close-on-exec keeps both ends out of other programs started meanwhile; the server's child
  // lifts it for the write end alone.
  if (::pipe2(ready, O_CLOEXEC) != 0) return std::nullopt;
  // Made before the fork: the child of a process with threads may only exec.
  const std::string fd = std::to_string(ready[1]);
  pid_t server = ::fork();
  if (server < 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return std::nullopt;
  }
  if (server == 0) {
    // The server writes its display number to this descriptor once it takes clients.
    ::fcntl(ready[1], F_SETFD, 0);
    ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  // Collects the digits up to the newline. The write end is already closed on this side, so a
  // server that dies gives end of file at once; otherwise each wait lasts at most 20 seconds.
  std::string number;
  pollfd p{ready[0], POLLIN, 0};
  char c = 0;
  while (::poll(&p, 1, 20000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(ready[0]);
  if (number.empty()) {
    end(server);
    return std::nullopt;
  }
  return XServer(server, ":" + number);
}

XServer::XServer(XServer&& other) noexcept
    : server_(std::exchange(other.server_, -1)),
      window_manager_(std::exchange(other.window_manager_, -1)),
      display_(std::move(other.display_)) {}

XServer::~XServer() {
  // The window manager goes first, while its display still exists.
  end(window_manager_);
  end(server_);
}

bool XServer::start_window_manager() {
  if (window_manager_ > 0) return true;
  if (!std::filesystem::exists("/usr/bin/openbox")) return false;
  const std::string display = "DISPLAY=" + display_;
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    // The inherited DISPLAY is left out, since with two entries a lookup could find the old one.
    if (std::string_view(*e).starts_with("DISPLAY=")) continue;
    env.push_back(*e);
  }
  env.push_back(const_cast<char*>(display.c_str()));
  env.push_back(nullptr);
  // The copies that dup2() makes on 1 and 2 do not inherit close-on-exec, so they outlast the exec
  // while this descriptor does not.
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  window_manager_ = ::fork();
  if (window_manager_ == 0) {
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execle("/usr/bin/openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr), env.data());
    ::_exit(127);
  }
  if (null >= 0) ::close(null);
  return window_manager_ > 0;
}

}  // namespace talvo_browser::testing
