#pragma once
// One browser instance per user. The first start holds the instance lock for its whole life
// and listens on a local socket; a second start hands its arguments to it there and ends.
// The running instance takes them on a thread of its own, which reads every connection at once
// without a thread each, posts what arrives to its event loop, and leaves the answers to one
// short-lived thread.
//
// The hand-over is one compact JSON array of strings, ended by the end of the stream. The
// listener then answers one byte: "1" when its UI thread answered a ping in time, "0" when
// not, so that a second start can offer to end a hung instance.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "platform/instance.h"
#include "platform/processes.h"
#include "win/state/events.h"

namespace talvo_browser::win::single {

inline constexpr std::size_t kMaxMessageBytes = 262144;
// A client that says nothing cannot hold the listener longer than this.
inline constexpr std::int64_t kReadLimitMs = 5000;
// How long the listener waits for its UI thread: an instance still starting gets the time a
// window takes to appear (6 s), then the time a window has to answer (4 s).
inline constexpr std::int64_t kAnswerWaitMs = 10000;

// The value of USERNAME, as the caller's environment gives it, reduced to its ASCII letters
// and digits; empty when unset or not UTF-8.
std::string user_name(std::optional<std::string_view> username);
// "TalvoBrowser-{uid}": the instance lock. It lives in the user's own runtime folder, and its
// name follows the uid, never the environment: two starts of one user whose USERNAME differs
// (a desktop launcher and a terminal) must meet at the same lock.
std::string mutex_name(std::uint32_t uid);
// "TalvoBrowser-{uid}": the socket of the hand-over.
std::string pipe_name(std::uint32_t uid);

// True when this process holds the instance lock now (or it cannot be made at all, which
// is logged); false when another process holds it.
bool claim_instance(platform::InstanceHost& host);
// Whether a browser instance of this user holds the instance lock.
bool is_browser_running(platform::InstanceHost& host);

enum class Handover {
  NotReached = 0,    // no instance reached, or the message was not written whole
  Answered = 1,      // written, and the instance's UI thread answered
  NotAnswering = 2,  // written, but the instance's UI thread did not answer
};

struct ForwardResult {
  Handover code = Handover::NotReached;
  std::uint32_t pid = 0;  // the running instance's, with NotAnswering
};

struct ClientServices {
  platform::InstanceHost& host;
  platform::Sleeper& sleeper;
  const core::Clock& clock;
};

// The client side: connects (every 100 ms until the timeout; one attempt for 0), checks that
// the listener runs as this user, writes the arguments and waits for the answer.
ForwardResult forward_args(ClientServices services, const std::vector<std::string>& args,
                           std::int64_t timeout_ms);

// The hand-over text: a compact JSON array of the arguments (invalid UTF-8 replaced).
std::string encode_args(const std::vector<std::string>& args);
// The arguments, when the bytes are exactly one JSON array of strings (white space around it
// allowed).
std::optional<std::vector<std::string>> decode_args(std::string_view bytes);

// The server side of one connection, up to the answer: refuses a peer of another user, reads
// the message within the time and size limits and posts it as ExternalOpen. True when the
// client waits for the answer (it sent something).
bool take_message(platform::LocalStream& client, std::uint32_t own_uid, const app::AppProxy& proxy);
// The whole of it: the message, then the answer as the UI thread gave it.
void serve_client(platform::LocalStream& client, std::uint32_t own_uid, const app::AppProxy& proxy,
                  app::UiProbe& probe);

// How many clients are read at once; one over the cap waits in the socket's queue. A client
// that has said nothing for kQuietMs gives its place to a newcomer, so that a crowd of silent
// clients cannot keep a second start waiting (it sends its message the moment it connects).
inline constexpr std::size_t kMaxClientsAtOnce = 256;
inline constexpr std::int64_t kQuietMs = 200;

class PipeServer {
 public:
  PipeServer(std::string name, app::AppProxy proxy, platform::InstanceHost& host, platform::Sleeper& sleeper,
             app::UiProbe& probe);
  // Waits for the clients still being served.
  ~PipeServer();
  PipeServer(const PipeServer&) = delete;
  PipeServer& operator=(const PipeServer&) = delete;
  // One round: listens when not listening (a failure waits 500 ms), else takes the next client
  // whose message has come, posts it, and leaves its answer to the answering thread.
  void step();
  // Rounds forever.
  [[noreturn]] void run();
  // Waits until every client taken so far has been answered.
  void wait_idle();

 private:
  void answer_later(std::unique_ptr<platform::LocalStream> client);
  void answer_all();

  std::string name_;
  app::AppProxy proxy_;
  platform::InstanceHost& host_;
  platform::Sleeper& sleeper_;
  app::UiProbe& probe_;
  std::unique_ptr<platform::LocalListener> listener_;
  bool failing_ = false;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::vector<std::unique_ptr<platform::LocalStream>> waiting_;  // for their answer
  bool answering_ = false;
};

// Starts the listener's thread for the rest of the process's life; a thread that cannot
// start is logged.
void run_pipe_server(std::string name, app::AppProxy proxy, platform::InstanceHost& host,
                     platform::Sleeper& sleeper);

}  // namespace talvo_browser::win::single
