#pragma once
// A small HTTP/1.1 server for the tests that fetch: it listens on 127.0.0.1 and ::1 on one
// port, plain or with TLS (a certificate made once per test program, trusted through
// ca_pem()), answers from a table of scripted replies and writes down every request it got.
// One request per connection; every answer closes it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace talvo_browser::testing {

class LoopbackServer {
 public:
  // How the body goes on the wire.
  enum class Framing {
    Length,   // Content-Length (the real length unless declared_length says otherwise)
    Chunked,  // Transfer-Encoding: chunked
    Close,    // no length: the body ends when the connection closes
  };

  struct Reply {
    std::string content_type;
    std::string body;
    int status = 200;
    // Sent as given; without a Cache-Control of its own the reply says "no-store".
    std::vector<std::pair<std::string, std::string>> headers;
    Framing framing = Framing::Length;
    // The body is sent this many times over (large bodies without holding them in memory).
    std::uint64_t repeat = 1;
    // A Content-Length other than the body's: more makes a short body, the connection closing
    // early.
    std::optional<std::uint64_t> declared_length;
    // Sent in pieces of this size with this pause between them (0: in 64 KiB pieces at once).
    std::size_t piece = 0;
    int pause_ms = 0;
    // After this many body bytes the server sends nothing more and holds the connection
    // until the client goes or the server stops.
    std::optional<std::uint64_t> stall_after;
  };

  struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;                   // names in lower case
    std::vector<std::pair<std::string, std::string>> header_list;  // as sent, in order
    bool tls = false;
    bool ipv6 = false;
  };

  struct Config {
    bool tls = false;
  };

  static Reply redirect(std::string location, int status = 302);

  // Paths (with their query) not in the table get 404.
  explicit LoopbackServer(std::map<std::string, Reply> replies) : LoopbackServer(std::move(replies), Config{}) {}
  LoopbackServer(std::map<std::string, Reply> replies, Config config);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Changes or adds a reply while the server runs.
  void set(const std::string& path, Reply reply);

  int port() const { return port_; }
  int port6() const { return port6_; }
  // "http://127.0.0.1:port/path" (https with TLS).
  std::string url(const std::string& path) const;
  // The same on ::1; empty when ::1 could not be bound.
  std::string url6(const std::string& path) const;
  std::vector<Request> requests() const;
  bool saw(const std::string& path) const;

  // The PEM of the certificate every TLS server of this program presents (its own CA).
  static const std::string& ca_pem();

 private:
  void accept_loop();
  void serve(int fd, bool ipv6);
  std::optional<Reply> reply_for(const std::string& path) const;
  // Waits up to ms; false when the server is stopping.
  bool pause(int ms);

  std::map<std::string, Reply> replies_;
  Config config_;
  int listener_ = -1;
  int listener6_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  int port6_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  std::vector<std::thread> workers_;
  std::vector<Request> requests_;
  void* tls_context_ = nullptr;
};

}  // namespace talvo_browser::testing
