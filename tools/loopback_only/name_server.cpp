#include "name_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace talvo_browser::loopback_only {
namespace {

// Fixed size of a DNS header; the first question starts right behind it.
constexpr std::size_t kHeader = 12;
constexpr std::size_t kCommandShown = 160;
// An idle TCP asker is dropped after this long, so that one cannot hold the others up.
constexpr int kTcpIdleMs = 200;

// Reads a big-endian number. The casts keep bytes from 0x80 up from being sign-extended where char
// is signed. Bounds are not checked: the caller makes sure that at + 1 is inside the message.
std::uint16_t u16(std::string_view m, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(m[at]) << 8) | static_cast<unsigned char>(m[at + 1]));
}

// Where the first question ends (past its type and class), or 0 when it is cut short.
std::size_t question_end(std::string_view m) {
  // For "a.bc" the labels take 2 and 3 bytes, so the closing zero is at 17 and the result is 22:
  // the zero, two bytes of type, two of class.
  std::size_t at = kHeader;
  while (at < m.size()) {
    const unsigned char length = static_cast<unsigned char>(m[at]);
    if (length == 0) return at + 5 <= m.size() ? at + 5 : 0;
    // A query has no compressed names; anything above 63 is no label length.
    if (length > 63) return 0;
    // A length that points past the message ends the loop, and the question counts as cut short.
    at += 1 + length;
  }
  return 0;
}

std::optional<pid_t> parent_of(pid_t pid) {
  const std::string stat = read_text(fmt::format("/proc/{}/stat", pid));
  // The command name in parentheses may hold spaces and parentheses of its own.
  const std::size_t close = stat.rfind(')');
  // A process that has ended reads as empty text and leaves here.
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  pid_t parent = 0;
  if (!(rest >> state >> parent)) return std::nullopt;
  return parent;
}

std::string command_of(pid_t pid) {
  std::string line = read_text(fmt::format("/proc/{}/cmdline", pid));
  while (!line.empty() && line.back() == '\0') line.pop_back();
  for (char& c : line) {
    if (c == '\0') c = ' ';
  }
  // Only the first word loses its folders, so "/usr/bin/python3 /tmp/t.py" becomes "python3
  // /tmp/t.py".
  if (const std::size_t slash = line.substr(0, line.find(' ')).rfind('/'); slash != std::string::npos) {
    line.erase(0, slash + 1);
  }
  if (line.size() > kCommandShown) line = line.substr(0, kCommandShown) + "…";
  return line;
}

// The inode of the socket bound to `port` in /proc/net/<file> (v4 and v6 tables alike).
std::optional<std::string> socket_inode(const char* file, std::uint16_t port) {
  std::ifstream table(fmt::format("/proc/net/{}", file));
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    // The kernel prints each queue pair and each timer pair joined by a colon, so they read as one
    // field each and the inode is the tenth.
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode)) {
      continue;
    }
    const std::size_t colon = local.rfind(':');
    if (colon == std::string::npos) continue;
    // The port is in hexadecimal: "0100007F:D431" is port 54321. Inode 0 marks a row that no open
    // socket file stands behind, such as a connection in TIME_WAIT, so it leads to no process.
    if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) == port && inode != "0") return inode;
  }
  return std::nullopt;
}

// Finds the process by comparing the links in every /proc/PID/fd folder with "socket:[INODE]".
// When several processes share the socket after a fork, the first one listed is taken.
std::optional<pid_t> holder_of(const std::string& inode) {
  const std::string wanted = "socket:[" + inode + "]";
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return std::nullopt;
  std::optional<pid_t> found;
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    const std::string fd_dir = fmt::format("/proc/{}/fd", pid);
    DIR* fds = ::opendir(fd_dir.c_str());
    // The process may have ended since it was listed, or its folder may not be readable; the
    // search goes on with the others.
    if (fds == nullptr) continue;
    while (dirent* fd = ::readdir(fds)) {
      std::array<char, 64> target{};
      const std::string link = fd_dir + "/" + fd->d_name;
      // readlink adds no terminator, so the comparison goes by the returned length.
      const ssize_t n = ::readlink(link.c_str(), target.data(), target.size() - 1);
      if (n > 0 && std::string_view(target.data(), static_cast<std::size_t>(n)) == wanted) {
        found = static_cast<pid_t>(pid);
        break;
      }
    }
    ::closedir(fds);
    if (found) break;
  }
  ::closedir(proc);
  return found;
}

// Returns a descriptor the caller has to close, or -1 with the reason in `error`.
int bound_socket(int type, std::string& error) {
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = fmt::format("socket: {}", std::strerror(errno));
    return -1;
  }
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(53);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      (type == SOCK_STREAM && ::listen(fd, 64) != 0)) {
    // The text is made before the close, which could overwrite errno.
    error = fmt::format("127.0.0.1:53: {}", std::strerror(errno));
    ::close(fd);
    return -1;
  }
  return fd;
}

bool read_exactly(int fd, char* into, std::size_t size) {
  while (size > 0) {
    pollfd p{fd, POLLIN, 0};
    // The wait starts anew for each piece, so the limit is on silence and not on the whole read. A
    // time-out, an error and a closed connection all give false.
    if (::poll(&p, 1, kTcpIdleMs) <= 0) return false;
    const ssize_t n = ::read(fd, into, size);
    if (n <= 0) return false;
    into += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

Lookup lookup_of(const Question& question, bool tcp, std::uint16_t port, pid_t stop_at) {
  return Lookup{question, find_asker(tcp, port, stop_at)};
}

}  // namespace

// Reads to the end of the stream without asking for the size, since files under /proc report a
// size of 0.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::optional<Question> read_question(std::string_view m) {
  // The length is tested first because u16 does not test it. The top flag bit marks a response,
  // and the number at offset 4 counts the questions.
  if (m.size() < kHeader || (u16(m, 2) & 0x8000) != 0 || u16(m, 4) == 0) return std::nullopt;
  const std::size_t end = question_end(m);
  if (end == 0) return std::nullopt;
  Question q;
  // question_end has already checked every label, so this walk stays inside the message. A
  // question for the root gives an empty name.
  for (std::size_t at = kHeader; m[at] != 0; at += 1 + static_cast<unsigned char>(m[at])) {
    if (!q.name.empty()) q.name += '.';
    q.name.append(m.substr(at + 1, static_cast<unsigned char>(m[at])));
  }
  q.type = u16(m, end - 4);
  return q;
}

// Takes only queries that read_question accepted: the header writes below need a question end
// other than 0.
std::string no_such_name(std::string_view query) {
  const std::size_t end = question_end(query);
  // Whatever follows the first question, such as an EDNS record, is dropped; the counts below are
  // set to match.
  std::string answer(query.substr(0, end));
  // The mask 0x7900 keeps the opcode and the recursion-desired bit: a query with flags 0x0100 is
  // answered with 0x8183.
  const std::uint16_t asked = u16(query, 2);
  // Answer, the query's opcode and recursion wish, recursion available, NXDOMAIN.
  const std::uint16_t flags = static_cast<std::uint16_t>(0x8000 | (asked & 0x7900) | 0x0080 | 3);
  answer[2] = static_cast<char>(flags >> 8);
  answer[3] = static_cast<char>(flags & 0xff);
  // One question back, nothing else.
  const char counts[8] = {0, 1, 0, 0, 0, 0, 0, 0};
  answer.replace(4, 8, counts, 8);
  return answer;
}

std::string type_name(std::uint16_t type) {
  switch (type) {
    case 1: return "A";
    case 5: return "CNAME";
    case 12: return "PTR";
    case 15: return "MX";
    case 16: return "TXT";
    case 28: return "AAAA";
    case 33: return "SRV";
    case 65: return "HTTPS";
    default: return std::to_string(type);
  }
}

std::optional<Asker> find_asker(bool tcp, std::uint16_t port, pid_t stop_at) {
  std::optional<std::string> inode = socket_inode(tcp ? "tcp" : "udp", port);
  if (!inode) inode = socket_inode(tcp ? "tcp6" : "udp6", port);
  if (!inode) return std::nullopt;
  std::optional<pid_t> pid = holder_of(*inode);
  if (!pid) return std::nullopt;
  Asker asker;
  // Ends before process 1 or `stop_at`, and after 32 entries at the latest. If a parent cannot be
  // read, the chain collected so far is still returned.
  for (pid_t at = *pid; at > 1 && at != stop_at && asker.chain.size() < 32;) {
    asker.chain.push_back(at);
    asker.commands.push_back(command_of(at));
    const std::optional<pid_t> parent = parent_of(at);
    if (!parent) break;
    at = *parent;
  }
  return asker;
}

std::optional<std::string> NameServer::open(NameServer& server) {
  std::string error;
  server.udp_ = bound_socket(SOCK_DGRAM, error);
  if (server.udp_ < 0) return error;
  server.tcp_ = bound_socket(SOCK_STREAM, error);
  // The UDP socket stays open in `server` here; the destructor closes it.
  if (server.tcp_ < 0) return error;
  return std::nullopt;
}

NameServer::~NameServer() {
  if (udp_ >= 0) ::close(udp_);
  if (tcp_ >= 0) ::close(tcp_);
}

void NameServer::serve(int stop_fd, pid_t stop_at, const std::function<void(const Lookup&)>& seen) {
  std::array<pollfd, 3> watched{pollfd{udp_, POLLIN, 0}, pollfd{tcp_, POLLIN, 0}, pollfd{stop_fd, POLLIN, 0}};
  std::array<char, 4096> buffer{};
  for (;;) {
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Tested before the queries, so those still waiting when the stop arrives get no answer. A
    // closed write end of a pipe stops the loop too.
    if (watched[2].revents != 0) return;
    if (watched[0].revents & POLLIN) {
      sockaddr_in from{};
      socklen_t from_size = sizeof from;
      const ssize_t n = ::recvfrom(udp_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &from_size);
      if (n > 0) {
        const std::string_view query(buffer.data(), static_cast<std::size_t>(n));
        // A message that is no valid query is neither reported nor answered.
        if (std::optional<Question> question = read_question(query)) {
          seen(lookup_of(*question, false, ntohs(from.sin_port), stop_at));
          const std::string answer = no_such_name(query);
          ::sendto(udp_, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&from), from_size);
        }
      }
    }
    // Each round takes at most one datagram and one connection; poll returns at once while more
    // are waiting.
    if (watched[1].revents & POLLIN) {
      const int fd = ::accept4(tcp_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        // Returns when the peer closes, falls silent or sends something unusable. Closing here
        // covers all its ways out.
        answer_tcp(fd, stop_at, seen);
        ::close(fd);
      }
    }
  }
}

void NameServer::answer_tcp(int fd, pid_t stop_at, const std::function<void(const Lookup&)>& seen) {
  sockaddr_in peer{};
  socklen_t peer_size = sizeof peer;
  ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size);
  // Several queries may come over one connection, each with its length in front.
  for (;;) {
    char length[2];
    if (!read_exactly(fd, length, 2)) return;
    // The two length bytes are big-endian: 0x00 0x1D announces 29 bytes. The buffer can thus be
    // 65535 bytes at most.
    std::string query(u16(std::string_view(length, 2), 0), '\0');
    if (!read_exactly(fd, query.data(), query.size())) return;
    const std::optional<Question> question = read_question(query);
    if (!question) return;
    seen(lookup_of(*question, true, ntohs(peer.sin_port), stop_at));
    const std::string answer = no_such_name(query);
    // The answer is never longer than its query, so its size fits the two bytes.
    const char prefix[2] = {static_cast<char>(answer.size() >> 8), static_cast<char>(answer.size() & 0xff)};
    const std::string framed = std::string(prefix, 2) + answer;
    // MSG_NOSIGNAL turns a peer that has gone into an error return; SIGPIPE would by default end
    // the process.
    if (::send(fd, framed.data(), framed.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(framed.size())) return;
  }
}

}  // namespace talvo_browser::loopback_only
