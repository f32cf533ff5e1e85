#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace talvo_browser::testing::qt {

LoopbackServer::LoopbackServer(std::map<std::string, Reply> replies) : replies_(std::move(replies)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free one, so parallel runs do not collide; getsockname below
  // reads back the choice.
  addr.sin_port = 0;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 16) != 0) {
    throw std::runtime_error("loopback server: cannot listen");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, when the listener is ready and the mutex and lists the thread uses have been
  // built.
  acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
  // Set before the shutdown, which makes a blocked accept4 return with an error and so ends the
  // loop.
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  ::close(listener_);
  // Must come before the workers are collected, as this thread is the one that adds them.
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    // Moved out so that the joins happen without the lock; a worker needs it to record its request
    // and would otherwise wait forever.
    workers.swap(workers_);
  }
  for (auto& w : workers) w.join();
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool LoopbackServer::saw(const std::string& path) const {
  auto all = requests();
  return std::any_of(all.begin(), all.end(), [&](const Request& r) { return r.path == path; });
}

void LoopbackServer::accept_loop() {
  while (!stopping_) {
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

void LoopbackServer::serve(int fd) {
  // A connection that never speaks (the engine opens spare ones) is given up after a while.
  timeval timeout{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string data;
  char buf[4096];
  // The head may arrive in pieces, so the whole text is searched again after each one. A request
  // body is not waited for.
  while (data.find("\r\n\r\n") == std::string::npos && data.size() < 65536) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // Zero means the peer has closed; a negative value is an error or the two-second timeout.
    if (n <= 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  auto head_end = data.find("\r\n\r\n");
  if (head_end == std::string::npos) {
    ::close(fd);
    return;
  }
  Request request;
  std::size_t line_end = data.find("\r\n");
  std::string first = data.substr(0, line_end);
  auto sp1 = first.find(' ');
  auto sp2 = first.find(' ', sp1 + 1);
  // For "GET /set HTTP/1.1" the spaces are at 3 and 8, which takes 4 characters from index 4:
  // "/set". A query string stays part of the path and so of the table lookup.
  request.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
  std::size_t pos = line_end + 2;
  // head_end is also where the last header line ends, so after that line pos is head_end + 2 and
  // the loop stops.
  while (pos < head_end) {
    std::size_t end = data.find("\r\n", pos);
    std::string line = data.substr(pos, end - pos);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      // When a header is repeated, the last value replaces the earlier ones.
      request.headers[name] = value;
    }
    pos = end + 2;
  }
  std::string response;
  auto it = replies_.find(request.path);
  if (it == replies_.end()) {
    response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  } else {
    // /set answers with a cookie that the engine would send to a third party (secure, no
    // same-site limit), so the cookie tests have one to refuse.
    std::string cookie = request.path == "/set" ? "Set-Cookie: talvo=1; SameSite=None; Secure; Path=/\r\n" : "";
    response = "HTTP/1.1 200 OK\r\n" + cookie + "Content-Type: " + it->second.content_type +
               "\r\nContent-Length: " + std::to_string(it->second.body.size()) +
               "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + it->second.body;
  }
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }
  std::size_t sent = 0;
  while (sent < response.size()) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished peer into
    // an error instead of a signal that would end the test program.
    ssize_t n = ::send(fd, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace talvo_browser::testing::qt
