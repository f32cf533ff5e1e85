#pragma once
// The name server of the loopback-only network: it answers every question "no such name" at
// once, so that nothing under it waits for a lookup to time out, and writes down each name
// asked with the chain of processes that asked it.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvo_browser::loopback_only {

// The whole of a small file (one under /proc, /etc), empty when it cannot be read.
std::string read_text(const std::string& path);

struct Question {
  std::string name;  // as asked, dots between the labels, no final dot
  std::uint16_t type = 0;
};

// The first question of a DNS query, or nothing when the message is no query.
std::optional<Question> read_question(std::string_view message);
// The answer to a query: its id and question echoed, the name said not to exist (NXDOMAIN).
std::string no_such_name(std::string_view query);
// "A", "AAAA", ... or the number.
std::string type_name(std::uint16_t type);

// A process that asked, with its parents up to (not including) the process `stop_at`.
struct Asker {
  std::vector<pid_t> chain;            // the asker first
  std::vector<std::string> commands;   // each one's command line, shortened
};

// Who holds the socket bound to 127.0.0.1:`port` (UDP or TCP) that sent a query.
std::optional<Asker> find_asker(bool tcp, std::uint16_t port, pid_t stop_at);

struct Lookup {
  Question question;
  std::optional<Asker> asker;
};

// Serves 127.0.0.1:53 over UDP and TCP until `stop_fd` becomes readable. Each lookup is handed
// to `seen` before its answer goes out (the asker is still waiting then, its socket open).
class NameServer {
 public:
  // Binds both sockets; an error text when one cannot be bound.
  static std::optional<std::string> open(NameServer& server);
  ~NameServer();

  void serve(int stop_fd, pid_t stop_at, const std::function<void(const Lookup&)>& seen);

 private:
  void answer_tcp(int fd, pid_t stop_at, const std::function<void(const Lookup&)>& seen);

  int udp_ = -1;
  int tcp_ = -1;
};

}  // namespace talvo_browser::loopback_only
