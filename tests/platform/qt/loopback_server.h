#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the interception tests: it answers from a table of
// paths and writes down every request it got, with its headers.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talvo_browser::testing::qt {

class LoopbackServer {
 public:
  struct Reply {
    std::string content_type;
    std::string body;
  };
  struct Request {
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
  };

  // Paths not in the table get 404.
  explicit LoopbackServer(std::map<std::string, Reply> replies);
  ~LoopbackServer();

  int port() const { return port_; }
  std::string url(const std::string& path) const;
  std::vector<Request> requests() const;
  bool saw(const std::string& path) const;

 private:
  void accept_loop();
  void serve(int fd);

  std::map<std::string, Reply> replies_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<Request> requests_;
};

}  // namespace talvo_browser::testing::qt
