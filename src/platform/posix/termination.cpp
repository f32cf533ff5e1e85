/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls of a callback on an ordinary thread. The handler
 * merely writes a byte to a pipe, and the thread reads it and runs the callback, free of the
 * limits on signal handlers. Pipe and thread are set up before the handlers, so no signal is
 * caught without a reader.
 */
#include "platform/posix/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/processes.h"

namespace talvo_browser::platform::posix {
namespace {

int g_pipe[2] = {-1, -1};

void on_signal(int) {
  // The interrupted code may be about to read errno, which write can change.
  int saved = errno;
  char byte = 1;
  // Async-signal-safe; a full pipe already holds a request.
  [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void on_termination_request(std::function<void()> request) {
  static std::once_flag once;
  // The first call alone counts, even if its setup fails; later callbacks are ignored.
  std::call_once(once, [&] {
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // Just the read end blocks, so the thread can sleep; the handler must not hang on a full pipe.
    int flags = ::fcntl(g_pipe[0], F_GETFL);
    ::fcntl(g_pipe[0], F_SETFL, flags & ~O_NONBLOCK);
    try {
      std::thread([request = std::move(request)] {
        set_thread_name("talvo-signals");
        for (;;) {
          char byte = 0;
          ssize_t n = ::read(g_pipe[0], &byte, 1);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) return;
          request();
        }
      }).detach();
    } catch (const std::system_error&) {
      return;  // the signals keep their default course
    }
    struct sigaction sa {};
    sa.sa_handler = &on_signal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  });
}

}  // namespace talvo_browser::platform::posix
