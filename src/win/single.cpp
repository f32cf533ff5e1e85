#include "win/single.h"

#include <memory>
#include <system_error>
#include <thread>

#include "core/json/json.h"
#include "core/log/log.h"
#include "core/unicode.h"

namespace talvo_browser::win::single {
namespace {

constexpr std::string_view kTarget = "talvo_browser::win::single";
constexpr std::int64_t kRetryMs = 100;
constexpr std::int64_t kListenRetryMs = 500;
constexpr std::int64_t kAcceptRetryMs = 100;
constexpr std::string_view kAnsweredByte = "1";
constexpr std::string_view kSilentByte = "0";

bool ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string user_name(std::optional<std::string_view> username) {
  if (!username || !core::unicode::is_valid_utf8(*username)) return {};
  std::string out;
  for (char c : *username) {
    if (ascii_alnum(c)) out += c;
  }
  return out;
}

std::string mutex_name(std::uint32_t uid) { return "TalvoBrowser-" + std::to_string(uid); }

std::string pipe_name(std::uint32_t uid) { return "TalvoBrowser-" + std::to_string(uid); }

bool claim_instance(platform::InstanceHost& host) {
  Result<bool> held = host.claim_lock(mutex_name(host.user_id()));
  if (!held) {
    core::log::warn(kTarget, "không tạo được mutex đơn phiên bản: {}", held.error().chain_form());
    return true;
  }
  return *held;
}

bool is_browser_running(platform::InstanceHost& host) { return host.lock_held(mutex_name(host.user_id())); }

std::string encode_args(const std::vector<std::string>& args) {
  core::json::Writer w;
  w.begin_array();
  for (const std::string& arg : args) w.string(core::unicode::lossy_utf8(arg));
  w.end_array();
  // Every string is valid UTF-8 now, so the writer cannot fail.
  return std::move(w).finish().value_or("[]");
}

std::optional<std::vector<std::string>> decode_args(std::string_view bytes) {
  Result<core::json::Value> value = core::json::parse(bytes);
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<std::string> args;
  args.reserve(value->size());
  for (const core::json::Value& item : *value) {
    if (!item.is_string()) return std::nullopt;
    args.push_back(item.get<std::string>());
  }
  return args;
}

ForwardResult forward_args(ClientServices s, const std::vector<std::string>& args, std::int64_t timeout_ms) {
  const std::int64_t deadline = s.clock.monotonic_ms() + timeout_ms;
  std::unique_ptr<platform::LocalStream> stream;
  for (;;) {
    Result<std::unique_ptr<platform::LocalStream>> connected = s.host.connect(pipe_name(s.host.user_id()));
    if (connected && *connected) {
      stream = std::move(*connected);
      break;
    }
    if (s.clock.monotonic_ms() >= deadline) return {};
    s.sleeper.sleep_ms(kRetryMs);
  }
  // Only a listener of this very user is told anything.
  std::optional<platform::PeerCredentials> server = stream->peer();
  if (!server || server->pid == 0 || server->uid != s.host.user_id()) return {};
  if (!stream->write_all(encode_args(args))) return {};
  stream->finish_writing();
  platform::StreamRead answer = stream->read(1, kAnswerWaitMs + 1000);
  if (answer.bytes == kAnsweredByte) return {Handover::Answered, server->pid};
  return {Handover::NotAnswering, server->pid};
}

bool take_message(platform::LocalStream& client, std::uint32_t own_uid, const app::AppProxy& proxy) {
  std::optional<platform::PeerCredentials> peer = client.peer();
  if (!peer || peer->uid != own_uid) {
    core::log::warn(kTarget, "từ chối kết nối đơn phiên bản của người dùng khác (uid {})",
                    peer ? std::to_string(peer->uid) : std::string("?"));
    return false;
  }
  // One byte over the cap tells an oversized message from one that fits exactly.
  platform::StreamRead message = client.read(kMaxMessageBytes + 1, kReadLimitMs);
  // Every hand-over holds at least "[]": nothing at all is a check whether somebody listens.
  if (message.bytes.empty()) return false;
  if (message.bytes.size() <= kMaxMessageBytes) {
    if (std::optional<std::vector<std::string>> args = decode_args(message.bytes)) {
      proxy.send(app::AppEvent{app::AppEvent::ExternalOpen{std::move(*args)}});
    }
  }
  // A dropped message still gets the answer: whether the instance is hung does not depend on
  // what the client sent.
  return true;
}

void serve_client(platform::LocalStream& client, std::uint32_t own_uid, const app::AppProxy& proxy,
                  app::UiProbe& probe) {
  if (!take_message(client, own_uid, proxy)) return;
  bool answered = probe.ping(kAnswerWaitMs);
  (void)client.write_all(answered ? kAnsweredByte : kSilentByte);
}

PipeServer::PipeServer(std::string name, app::AppProxy proxy, platform::InstanceHost& host,
                       platform::Sleeper& sleeper, app::UiProbe& probe)
    : name_(std::move(name)), proxy_(std::move(proxy)), host_(host), sleeper_(sleeper), probe_(probe) {}

void PipeServer::step() {
  if (!listener_) {
    Result<std::unique_ptr<platform::LocalListener>> made = host_.listen(name_);
    if (!made || !*made) {
      if (!failing_) core::log::warn(kTarget, "không tạo được named pipe đơn phiên bản; sẽ thử lại");
      failing_ = true;
      sleeper_.sleep_ms(kListenRetryMs);
      return;
    }
    failing_ = false;
    listener_ = std::move(*made);
  }
  const platform::ArrivalRules rules{kMaxMessageBytes + 1, kReadLimitMs, kMaxClientsAtOnce, kQuietMs};
  Result<std::unique_ptr<platform::LocalStream>> client = listener_->accept(rules);
  if (!client || !*client) {
    sleeper_.sleep_ms(kAcceptRetryMs);
    return;
  }
  if (take_message(**client, host_.user_id(), proxy_)) answer_later(std::move(*client));
}

// The answer waits for the UI thread, up to kAnswerWaitMs: never on the thread that reads.
void PipeServer::answer_later(std::unique_ptr<platform::LocalStream> client) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(client));
    if (answering_) return;
    answering_ = true;
  }
  try {
    std::thread([this] { answer_all(); }).detach();
  } catch (const std::system_error&) {
    answer_all();  // no thread to spare: answered here, as the next clients wait in the queue
  }
}

void PipeServer::answer_all() {
  for (;;) {
    std::vector<std::unique_ptr<platform::LocalStream>> batch;
    {
      std::lock_guard lock(mutex_);
      if (waiting_.empty()) {
        answering_ = false;
        answered_.notify_all();
        return;
      }
      batch.swap(waiting_);
    }
    // One ping answers every client taken before it: the UI thread handles their messages
    // first, in the order they were posted.
    const bool answered = probe_.ping(kAnswerWaitMs);
    for (auto& client : batch) (void)client->write_all(answered ? kAnsweredByte : kSilentByte);
  }  // each client is closed before the next round, and before the last one counts as answered
}

void PipeServer::wait_idle() {
  std::unique_lock lock(mutex_);
  answered_.wait(lock, [&] { return !answering_ && waiting_.empty(); });
}

PipeServer::~PipeServer() { wait_idle(); }

void PipeServer::run() {
  for (;;) step();
}

void run_pipe_server(std::string name, app::AppProxy proxy, platform::InstanceHost& host,
                     platform::Sleeper& sleeper) {
  try {
    std::thread([name = std::move(name), proxy = std::move(proxy), &host, &sleeper]() mutable {
      app::LoopProbe probe(proxy);
      PipeServer server(std::move(name), std::move(proxy), host, sleeper, probe);
      server.run();
    }).detach();
  } catch (const std::system_error& e) {
    core::log::warn(kTarget, "không khởi động được luồng đơn phiên bản: {}", e.what());
  }
}

}  // namespace talvo_browser::win::single
