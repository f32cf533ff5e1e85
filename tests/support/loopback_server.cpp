/*
 * Serves scripted HTTP answers from background threads. The constructor binds the listeners and
 * starts one acceptor thread, which hands each accepted socket to a worker thread of its own. A
 * worker reads the request head, takes a copy of the matching reply, records the request and then
 * sends the answer. mutex_ guards the reply table, the recorded requests and the list of workers;
 * a pipe and a condition variable wake the threads that wait when the server goes. Destruction
 * depends on its order: acceptor first, then workers, then the sockets and the TLS context they
 * use.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace talvo_browser::testing {
namespace {

// The one instance lives until the program ends, so key and cert are not freed. pem holds the
// certificate alone, not the key.
struct Identity {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  std::string pem;
};

// The certificate is passed as both issuer and subject because it signs itself. X509_add_ext
// stores a copy, so the extension made here must still be freed.
void add_extension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) throw std::runtime_error("loopback server: bad certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A self-signed certificate for the loopback names, made once per program and kept.
const Identity& identity() {
  // Initialising a function's static is thread-safe, so servers made on several threads share one
  // key and certificate. If the lambda throws, the next call tries again.
  static const Identity made = [] {
    Identity id;
    id.key = EVP_EC_gen("P-256");
    id.cert = X509_new();
    if (id.key == nullptr || id.cert == nullptr) throw std::runtime_error("loopback server: no key");
    // X.509 versions count from zero: 2 means version 3, the one that allows the extensions added
    // below.
    X509_set_version(id.cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(id.cert), static_cast<long>(::getpid()));
    // Starting an hour in the past keeps a small clock difference from making the certificate "not
    // yet valid".
    X509_gmtime_adj(X509_getm_notBefore(id.cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(id.cert), 7 * 86400);
    X509_set_pubkey(id.cert, id.key);
    X509_NAME* name = X509_get_subject_name(id.cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("talvo loopback"),
                               -1, -1, 0);
    X509_set_issuer_name(id.cert, name);
    add_extension(id.cert, NID_basic_constraints, "critical,CA:TRUE");
    // url() and url6() name the host by address, and clients match an address against the IP
    // entries, not against a DNS name.
    add_extension(id.cert, NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost");
    // Signing comes after every field and extension is set, since the signature covers them.
    // X509_sign returns the signature's size, and 0 on failure.
    if (X509_sign(id.cert, id.key, EVP_sha256()) == 0) throw std::runtime_error("loopback server: cannot sign");
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, id.cert);
    char* data = nullptr;
    // data points into the BIO's own memory, so the text is copied out before BIO_free.
    long len = BIO_get_mem_data(bio, &data);
    id.pem.assign(data, static_cast<std::size_t>(len));
    BIO_free(bio);
    return id;
  }();
  return made;
}

std::string reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// One chunk is the size in hex, the bytes and a line end: 65536 bytes go out after "10000". An
// empty piece would read as the end of the body; the sending loop in serve() never passes one.
std::string fmt_chunk(std::string_view piece) {
  char size[24];
  std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
  std::string out(size);
  out.append(piece);
  out += "\r\n";
  return out;
}

// Returns the listening socket, or -1 with errno telling why.
int listen_on(int family, int port) {
  int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int rc;
  if (family == AF_INET) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } else {
    int only = 1;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_addr = in6addr_loopback;
    addr.sin6_port = htons(static_cast<std::uint16_t>(port));
    rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  if (rc != 0 || ::listen(fd, 64) != 0) {
    // close() may overwrite errno, and the constructor decides by EADDRINUSE whether to try
    // another port.
    const int why = errno;
    ::close(fd);
    errno = why;
    return -1;
  }
  return fd;
}

// Tells which port the kernel chose after a bind to port 0.
int port_of(int fd) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

// One connection, plain or TLS.
class Connection {
 public:
  // Takes over fd and closes it in the destructor. The five-second limits are set before the TLS
  // handshake, so a silent client cannot hold a worker, and with it the server's destructor, in
  // one call for good. A failed handshake does not throw; it shows in ok().
  Connection(int fd, SSL_CTX* tls) : fd_(fd) {
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (tls != nullptr) {
      ssl_ = SSL_new(tls);
      SSL_set_fd(ssl_, fd);
      if (SSL_accept(ssl_) != 1) ok_ = false;
    }
  }
  ~Connection() {
    if (ssl_ != nullptr) {
      // OpenSSL does not allow SSL_shutdown after a failed handshake or a fatal write error, hence
      // the check.
      if (ok_) SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    ::close(fd_);
  }
  bool ok() const { return ok_; }
  long read(char* buf, std::size_t n) {
    if (ssl_ != nullptr) return SSL_read(ssl_, buf, static_cast<int>(n));
    return ::recv(fd_, buf, n, 0);
  }
  // Loops because send() may take only part of the data. A failure also clears ok_, which makes
  // the destructor skip the TLS goodbye.
  bool write(std::string_view data) {
    while (!data.empty()) {
      long n = ssl_ != nullptr ? SSL_write(ssl_, data.data(), static_cast<int>(data.size()))
                               : ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) {
        ok_ = false;
        return false;
      }
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // True while the peer keeps the connection open and sends nothing.
  bool peer_quiet(int ms) {
    // Any event ends the quiet: bytes, a half-close or an error. A failed poll() counts as not
    // quiet too.
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    int rc = ::poll(&p, 1, ms);
    return rc == 0;
  }

 private:
  int fd_;
  SSL* ssl_ = nullptr;
  bool ok_ = true;
};

}  // namespace

LoopbackServer::Reply LoopbackServer::redirect(std::string location, int status) {
  Reply r;
  r.status = status;
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

// SIGPIPE is ignored for the whole process because SSL_write, unlike the plain send(), cannot be
// given MSG_NOSIGNAL.
LoopbackServer::LoopbackServer(std::map<std::string, Reply> replies, Config config)
    : replies_(std::move(replies)), config_(config) {
  // A client that goes away mid-body must not end the test program.
  ::signal(SIGPIPE, SIG_IGN);
  if (config_.tls) {
    const Identity& id = identity();
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (ctx == nullptr || SSL_CTX_use_certificate(ctx, id.cert) != 1 || SSL_CTX_use_PrivateKey(ctx, id.key) != 1) {
      throw std::runtime_error("loopback server: no TLS context");
    }
    tls_context_ = ctx;
  }
  // Both addresses share one port: "localhost:port" may reach either, and on its own ::1 port
  // number would belong to another test's server listening at the same time.
  for (int attempt = 0; attempt < 50; ++attempt) {
    listener_ = listen_on(AF_INET, 0);
    if (listener_ < 0) break;
    port_ = port_of(listener_);
    listener6_ = listen_on(AF_INET6, port_);
    if (listener6_ >= 0 || errno != EADDRINUSE || attempt == 49) break;
    ::close(listener_);
    listener_ = -1;
  }
  if (listener_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("loopback server: cannot listen");
  if (listener6_ >= 0) port6_ = port_;
  // Started last: the thread reads the listeners, the pipe and the TLS context without a lock.
  acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
  {
    // Set under the mutex so that a worker in pause() cannot check the flag, miss the notification
    // and sleep out its full time.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  char byte = 1;
  (void)::write(wake_[1], &byte, 1);
  // Once the acceptor has ended, no worker can be added to the list taken below.
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    // Workers lock mutex_ while they serve, so joining them with it held would deadlock. The list
    // is moved out and joined unlocked.
    workers.swap(workers_);
  }
  for (auto& w : workers) w.join();
  ::close(listener_);
  if (listener6_ >= 0) ::close(listener6_);
  ::close(wake_[0]);
  ::close(wake_[1]);
  if (tls_context_ != nullptr) SSL_CTX_free(static_cast<SSL_CTX*>(tls_context_));
}

const std::string& LoopbackServer::ca_pem() { return identity().pem; }

// An answer already being sent works on its own copy and does not change.
void LoopbackServer::set(const std::string& path, Reply reply) {
  std::lock_guard lock(mutex_);
  replies_[path] = std::move(reply);
}

std::string LoopbackServer::url(const std::string& path) const {
  return std::string(config_.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::string LoopbackServer::url6(const std::string& path) const {
  if (listener6_ < 0) return "";
  return std::string(config_.tls ? "https" : "http") + "://[::1]:" + std::to_string(port6_) + path;
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Compares the whole request target, so a query must be given as well.
bool LoopbackServer::saw(const std::string& path) const {
  auto all = requests();
  return std::any_of(all.begin(), all.end(), [&](const Request& r) { return r.path == path; });
}

std::optional<LoopbackServer::Reply> LoopbackServer::reply_for(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = replies_.find(path);
  if (it == replies_.end()) return std::nullopt;
  return it->second;
}

bool LoopbackServer::pause(int ms) {
  std::unique_lock lock(mutex_);
  // wait_for releases the mutex while it waits and returns the predicate's value: true means
  // stopping, which is turned round here.
  return !stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void LoopbackServer::accept_loop() {
  while (true) {
    pollfd fds[3] = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}, {listener6_, POLLIN, 0}};
    // The IPv6 entry stands last so that it can be left out by count when ::1 is not bound.
    int n = listener6_ >= 0 ? 3 : 2;
    if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake byte is never read; one is enough, as the acceptor returns on it.
    if (fds[0].revents != 0 || stopping_) return;
    for (int i = 1; i < n; ++i) {
      if ((fds[i].revents & POLLIN) == 0) continue;
      int fd = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      bool ipv6 = i == 2;
      std::lock_guard lock(mutex_);
      // Finished threads stay in the list until the destructor joins them.
      workers_.emplace_back([this, fd, ipv6] { serve(fd, ipv6); });
    }
  }
}

void LoopbackServer::serve(int fd, bool ipv6) {
  Connection conn(fd, static_cast<SSL_CTX*>(tls_context_));
  if (!conn.ok()) return;
  std::string data;
  char buf[4096];
  // Reads until the blank line that ends the head, and stops asking for more at 64 KiB. A head
  // still incomplete then, or at a timeout or close, is neither recorded nor answered.
  while (data.find("\r\n\r\n") == std::string::npos && data.size() < 65536) {
    long n = conn.read(buf, sizeof buf);
    if (n <= 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  auto head_end = data.find("\r\n\r\n");
  if (head_end == std::string::npos) return;

  Request request;
  request.tls = config_.tls;
  request.ipv6 = ipv6;
  std::size_t line_end = data.find("\r\n");
  std::string first = data.substr(0, line_end);
  auto sp1 = first.find(' ');
  auto sp2 = first.find(' ', sp1 + 1);
  request.method = first.substr(0, sp1);
  // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so six characters from 4 give "/a?b=1".
  request.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
  std::size_t pos = line_end + 2;
  // head_end is the line end of the last header, so the search inside always finds one. Without
  // headers pos already lies past it and the loop does not run.
  while (pos < head_end) {
    std::size_t end = data.find("\r\n", pos);
    std::string line = data.substr(pos, end - pos);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      request.header_list.emplace_back(name, value);
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      // For a repeated header the last value wins here; header_list keeps each one, spelled as
      // sent.
      request.headers[name] = value;
    }
    pos = end + 2;
  }
  // Looked up before the request is moved away. Recording comes before answering, so a client that
  // has its answer finds its request in requests().
  std::optional<Reply> found = reply_for(request.path);
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }
  if (!found) {
    conn.write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  const Reply& reply = *found;
  std::uint64_t total = static_cast<std::uint64_t>(reply.body.size()) * reply.repeat;
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
  if (!reply.content_type.empty()) head += "Content-Type: " + reply.content_type + "\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  if (reply.framing == Framing::Length) {
    head += "Content-Length: " + std::to_string(reply.declared_length.value_or(total)) + "\r\n";
  } else if (reply.framing == Framing::Chunked) {
    head += "Transfer-Encoding: chunked\r\n";
  }
  // Nothing is cached unless the reply says how.
  const bool caching = std::ranges::any_of(reply.headers, [](const auto& h) {
    return std::ranges::equal(h.first, std::string_view("cache-control"),
                              [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  });
  if (!caching) head += "Cache-Control: no-store\r\n";
  head += "Connection: close\r\n\r\n";
  if (!conn.write(head)) return;

  std::uint64_t sent = 0;
  // A stall_after beyond the body is cut to total, and then nothing stalls.
  std::uint64_t stop_at = std::min(total, reply.stall_after.value_or(total));
  std::size_t step = reply.piece != 0 ? reply.piece : 65536;
  std::string piece;
  while (sent < stop_at) {
    piece.clear();
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(step, stop_at - sent));
    while (piece.size() < want) {
      // Carries on at the right place in the repeated body. With "abc" three times in pieces of 4
      // the pieces are "abca", "bcab" and "c". The body is not empty here, since total would then
      // be 0.
      std::size_t at = static_cast<std::size_t>((sent + piece.size()) % reply.body.size());
      piece.append(reply.body, at, std::min(want - piece.size(), reply.body.size() - at));
    }
    bool ok = reply.framing == Framing::Chunked ? conn.write(fmt_chunk(piece)) : conn.write(piece);
    if (!ok) return;
    sent += piece.size();
    // No pause follows the last piece.
    if (reply.pause_ms > 0 && sent < stop_at && !pause(reply.pause_ms)) return;
  }
  if (reply.stall_after && sent < total) {
    // Wakes every 50 ms to see whether the server is stopping. The return below leaves out the
    // closing chunk, so the body stays unfinished for the client.
    while (!stopping_ && conn.peer_quiet(50)) {
    }
    return;
  }
  if (reply.framing == Framing::Chunked) conn.write("0\r\n\r\n");
}

}  // namespace talvo_browser::testing
