#pragma once
// The single-instance services in memory. Locks held by "another process" and listeners are
// set by the test; a connection's two ends are plain buffers, and the listener's side of a
// hand-over is played by the test's `serve` function, run when the client finishes writing.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/instance.h"

namespace talvo_browser::platform::fake {

struct FakeChannel;

// One end of a connection.
class FakeStream final : public LocalStream {
 public:
  FakeStream(std::shared_ptr<FakeChannel> channel, bool client_side, std::optional<PeerCredentials> peer);
  ~FakeStream() override;
  std::optional<PeerCredentials> peer() const override { return peer_; }
  Result<void> write_all(std::string_view bytes) override;
  void finish_writing() override;
  // Hands over what is there: the peer's writing counts as ended once it finished or closed;
  // otherwise the time limit counts as reached at once.
  StreamRead read(std::size_t limit, std::int64_t timeout_ms) override;

 private:
  std::shared_ptr<FakeChannel> channel_;
  bool client_side_;
  std::optional<PeerCredentials> peer_;
};

class FakeInstanceHost final : public InstanceHost {
 public:
  explicit FakeInstanceHost(std::uint32_t uid = 1000) : uid_(uid) {}

  std::uint32_t user_id() const override { return uid_; }
  Result<bool> claim_lock(std::string_view name) override;
  bool lock_held(std::string_view name) override;
  Result<std::unique_ptr<LocalStream>> connect(std::string_view name) override;
  Result<std::unique_ptr<LocalListener>> listen(std::string_view name) override;

  // ---- For tests.
  // A listener of another process under the name: it runs as `server`, and `serve` plays it.
  struct RemoteListener {
    PeerCredentials server;
    std::function<void(LocalStream& server_end)> serve;
  };
  std::map<std::string, RemoteListener, std::less<>> remote_listeners;
  // Locks another process holds.
  std::set<std::string, std::less<>> locks_of_others;
  // Locks this process took.
  std::set<std::string, std::less<>> locks_held;
  // The lock cannot be made at all.
  bool lock_error = false;
  // Attempts the listener refuses before it is made.
  int listen_failures = 0;
  int connect_attempts = 0;
  // Clients that reach this process's own listener, as the kernel would describe them.
  std::deque<std::pair<PeerCredentials, std::string>> incoming;  // peer, message
  // What the last served incoming client read back.
  std::string last_answer;

 private:
  std::uint32_t uid_;
};

}  // namespace talvo_browser::platform::fake
