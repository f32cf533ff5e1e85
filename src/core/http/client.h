#pragma once
// The program's one HTTP client, over libcurl: the updater, the news feed, link cards, picture
// and media saves and the extension store all fetch through it. Every request gets an easy
// handle of its own, so requests on different threads share nothing.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace talvo_browser::core::http {

// libcurl's process-wide set-up. The program's entry calls it before any thread starts; the
// client calls it again before every request (only the first call does anything).
void init();

// The address libcurl is about to connect to: the numeric form of the IP ("127.0.0.1",
// "::1") and the port.
struct Address {
  std::string ip;
  std::uint16_t port = 0;
  bool ipv6 = false;
};

// Decides whether a connection may be opened to the address. It sees every address of every
// connection (redirect hops and fall-back addresses included) before any packet is sent, so a
// host name that resolves again to another address is caught too.
using AddressRule = std::function<bool(const Address&)>;

struct Options {
  // Sent as User-Agent when not empty.
  std::string user_agent;
  // Whole exchange, body included; zero means none.
  std::chrono::milliseconds timeout{0};
  // Connecting (name resolution and the TLS handshake included); zero means libcurl's own.
  std::chrono::milliseconds connect_timeout{0};
  // A transfer that moves no byte for this long ends; whole seconds, zero means none.
  std::chrono::seconds stall_timeout{0};
  // Redirects followed, at most this many; nullopt answers a redirect as it came, its Location
  // in the headers.
  std::optional<long> follow_redirects;
  // Refuses plain http, for the first address and every redirect.
  bool https_only = false;
  // "Name: value" lines added to the request; "Name:" removes a header libcurl sends itself.
  std::vector<std::string> headers;
  // Asks for every compression libcurl can decode and hands the body on decoded.
  bool decode_compressed = false;
  // When set, connections go only where it allows, and never through a proxy (a proxy would
  // hide the address actually reached).
  AddressRule address_rule;
  // PEM of certificate authorities trusted in place of the system's, for tests against their
  // own loopback server; the program never sets it.
  std::string ca_pem_for_testing;
  // "host:port:address" entries that answer for the system resolver, so that tests can give
  // a loopback server a public-looking name; the program never sets it.
  std::vector<std::string> resolve_for_testing;
  // "host:port:address:port" entries that send connections for host:port elsewhere, so that
  // tests can answer addresses on the default port from a loopback server on its own port;
  // the program never sets it.
  std::vector<std::string> connect_to_for_testing;
};

// What to do with a body longer than a cap. Bytes are counted as the sink receives them, after
// decoding.
struct BodyLimit {
  std::uint64_t bytes = std::numeric_limits<std::uint64_t>::max();
  // Hands on the first `bytes` bytes and stops the transfer, instead of failing.
  bool cut = false;
};

struct Response {
  long status = 0;
  // The final response's headers as they came, names as the server wrote them.
  std::vector<std::pair<std::string, std::string>> headers;
  // The address that answered, after the redirects followed.
  std::string url;
  // The body, when no sink took it.
  std::string body;
  std::uint64_t body_bytes = 0;
  bool cut = false;

  // The first header of this name (ASCII case ignored).
  std::optional<std::string_view> header(std::string_view name) const;
};

struct Failure {
  enum class Kind {
    Transfer,   // connecting, TLS, limits, a broken body: libcurl's description
    Status,     // the server answered 400 or more
    Refused,    // the address rule refused every address
    BodyLimit,  // the body was longer than the cap
    Sink,       // the sink refused a chunk: its own error, unchanged
  };
  Kind kind = Kind::Transfer;
  Error error;
  // The HTTP status with Kind::Status (and the final response's, when one had begun).
  long status = 0;
  // The final response's headers had arrived: the failure is in reading its body.
  bool in_body = false;

  const std::string& message() const { return error.message(); }
};

template <class T>
using HttpResult = std::expected<T, Failure>;

// Receives the body chunk by chunk; an error stops the transfer and becomes the request's.
using BodySink = std::function<Result<void>(std::string_view chunk)>;

// Chooses the cap once the final response's status and headers are known (a picture may be
// longer than a page); not called for an answer of 400 or more, which fails the request.
using LimitFor = std::function<BodyLimit(const Response& head)>;

class Client {
 public:
  Client() = default;
  explicit Client(Options options) : options_(std::move(options)) {}

  const Options& options() const { return options_; }
  Options& options() { return options_; }

  // GET, the body collected into the response.
  HttpResult<Response> get(std::string_view url, BodyLimit limit = {}) const;
  // GET, the body streamed to the sink.
  HttpResult<Response> get(std::string_view url, const BodySink& sink, BodyLimit limit = {}) const;
  // GET, the body collected up to the cap chosen from the response's head.
  HttpResult<Response> get(std::string_view url, const LimitFor& limit_for) const;
  // GET, the body streamed to the sink under the cap chosen from the response's head.
  HttpResult<Response> get(std::string_view url, const BodySink& sink, const LimitFor& limit_for) const;

 private:
  HttpResult<Response> run(std::string_view url, const BodySink* sink, BodyLimit limit,
                           const LimitFor* limit_for) const;

  Options options_;
};

}  // namespace talvo_browser::core::http
