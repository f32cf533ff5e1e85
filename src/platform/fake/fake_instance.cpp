/*
 * Joins two FakeStream ends through a shared FakeChannel, with one string per direction as the
 * wire. For an outgoing connection, connect() returns the client end, and finish_writing() runs
 * the remote listener's serve function to its end before returning, so the answer is ready to
 * read. For an incoming one, accept() returns a server end whose input is already filled, and
 * destroying that end copies the answer out to the host.
 */
#include "platform/fake/fake_instance.h"

namespace talvo_browser::platform::fake {

struct FakeChannel {
  std::string to_server, to_client;
  // Done: finished writing (or gone). Gone: closed.
  bool client_done = false, server_done = false;
  bool client_gone = false, server_gone = false;
  std::function<void(LocalStream&)> serve;
  // Set only by connect(). This end holds the channel that owns it, a cycle broken when serving
  // finishes or the client end is destroyed.
  std::unique_ptr<FakeStream> server_end;
  std::string* answer_sink = nullptr;
};

FakeStream::FakeStream(std::shared_ptr<FakeChannel> channel, bool client_side, std::optional<PeerCredentials> peer)
    : channel_(std::move(channel)), client_side_(client_side), peer_(peer) {}

FakeStream::~FakeStream() {
  if (client_side_) {
    channel_->client_done = channel_->client_gone = true;
    channel_->server_end.reset();  // a listener that never served goes with its client
  } else {
    channel_->server_done = channel_->server_gone = true;
    // The answer appears only when the accepted stream is destroyed, and the host holding the
    // string must still exist then.
    if (channel_->answer_sink != nullptr) *channel_->answer_sink = channel_->to_client;
  }
}

Result<void> FakeStream::write_all(std::string_view bytes) {
  // Only a closed peer refuses bytes; one that has merely finished writing still takes them.
  if (client_side_ ? channel_->server_gone : channel_->client_gone) return fail("the peer went away");
  (client_side_ ? channel_->to_server : channel_->to_client).append(bytes);
  return {};
}

void FakeStream::finish_writing() {
  if (!client_side_) {
    channel_->server_done = true;
    return;
  }
  channel_->client_done = true;
  // The listener's side runs now, as the other process would while the client waits.
  if (channel_->serve && channel_->server_end) {
    auto serve = std::move(channel_->serve);
    serve(*channel_->server_end);
    // Destroying the server end marks it gone, so the client's later reads report the end; a
    // second finish_writing() finds no server end and serves nothing.
    channel_->server_end.reset();
  }
}

StreamRead FakeStream::read(std::size_t limit, std::int64_t /*timeout_ms*/) {
  std::string& in = client_side_ ? channel_->to_client : channel_->to_server;
  bool peer_done = client_side_ ? channel_->server_done || !channel_->server_end : channel_->client_done;
  StreamRead out;
  out.bytes = in.substr(0, limit);
  in.erase(0, out.bytes.size());
  // A full read sets neither flag. With 5 bytes waiting and the peer done, a limit of 8 gives 5
  // bytes and the end at once, while a limit of 5 needs another read to see it.
  if (out.bytes.size() < limit) {
    out.ended = peer_done;
    out.timed_out = !peer_done;
  }
  return out;
}

Result<bool> FakeInstanceHost::claim_lock(std::string_view name) {
  if (lock_error) return fail("khoá giả lập không tạo được");
  if (locks_of_others.contains(name)) return false;
  // Claiming a lock this host already holds succeeds again.
  locks_held.emplace(name);
  return true;
}

bool FakeInstanceHost::lock_held(std::string_view name) {
  return locks_of_others.contains(name) || locks_held.contains(name);
}

Result<std::unique_ptr<LocalStream>> FakeInstanceHost::connect(std::string_view name) {
  // Refused attempts count too.
  ++connect_attempts;
  auto it = remote_listeners.find(name);
  if (it == remote_listeners.end()) return fail("connect: Connection refused", ErrorKind::NotFound);
  auto channel = std::make_shared<FakeChannel>();
  channel->serve = it->second.serve;
  channel->server_end = std::make_unique<FakeStream>(channel, false, PeerCredentials{0, uid_});
  return std::unique_ptr<LocalStream>(std::make_unique<FakeStream>(channel, true, it->second.server));
}

namespace {

class FakeListener final : public LocalListener {
 public:
  explicit FakeListener(FakeInstanceHost& host) : host_(host) {}
  // Every incoming client has sent its whole message already: each is ready as it comes.
  Result<std::unique_ptr<LocalStream>> accept(const ArrivalRules& /*rules*/) override {
    if (host_.incoming.empty()) return fail("accept: no client");
    // Moved into locals first, because pop_front() destroys the queue entry.
    auto [peer, message] = std::move(host_.incoming.front());
    host_.incoming.pop_front();
    auto channel = std::make_shared<FakeChannel>();
    channel->to_server = std::move(message);
    channel->client_done = true;
    channel->answer_sink = &host_.last_answer;
    // Cleared so that an earlier client's answer is not taken for this one's.
    host_.last_answer.clear();
    return std::unique_ptr<LocalStream>(std::make_unique<FakeStream>(channel, false, peer));
  }

 private:
  FakeInstanceHost& host_;
};

}  // namespace

Result<std::unique_ptr<LocalListener>> FakeInstanceHost::listen(std::string_view /*name*/) {
  // With 2 planned, two calls fail and the third returns a listener.
  if (listen_failures > 0) {
    --listen_failures;
    return fail("bind: Address already in use");
  }
  return std::unique_ptr<LocalListener>(std::make_unique<FakeListener>(*this));
}

}  // namespace talvo_browser::platform::fake
