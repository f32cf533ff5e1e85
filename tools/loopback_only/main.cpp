// talvo-loopback-only: runs a command in a network of its own that has nothing but the
// loopback interface, so that what runs under it reaches no other machine, and fails the run
// when anything under it looked up a name: on a machine with a network that lookup would have
// left it. The name server of that network answers "no such name" at once, so a lookup never
// waits for a time-out, and it writes each name down with the processes that asked.
//
//   talvo-loopback-only [--] COMMAND [ARG...]
//
// The command sees TALVO_LOOKUPS, a file with one line per lookup: the name, its type and
// the ids of the asking process and its parents ("example.org\tA\t412 400 399"), so that a
// test can tell the lookups its own program made.
//
// Exit status: the command's when it failed (128 + the signal when one ended it); 1 when it
// passed but looked up a name; 125 when the network of its own could not be made (no root,
// and no user namespaces either).

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "name_server.h"

namespace lo = talvo_browser::loopback_only;

namespace {

constexpr int kSetUpFailed = 125;

std::optional<std::string> write_text(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return fmt::format("{}: {}", path, std::strerror(errno));
  const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!whole) return fmt::format("{}: {}", path, std::strerror(errno));
  return std::nullopt;
}

// Without root (or as a root that a container holds back), a user namespace of its own gives
// the rights to make the others; the user keeps their own ids in it, so what runs under it is
// no more privileged than before.
std::optional<std::string> enter_namespaces() {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  bool own_users = uid != 0;
  if (::unshare(CLONE_NEWNET | CLONE_NEWNS | (own_users ? CLONE_NEWUSER : 0)) != 0) {
    if (own_users || errno != EPERM || ::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) != 0) {
      return fmt::format("unshare: {}", std::strerror(errno));
    }
    own_users = true;
  }
  if (own_users) {
    if (auto e = write_text("/proc/self/setgroups", "deny")) return e;
    if (auto e = write_text("/proc/self/uid_map", fmt::format("{} {} 1", uid, uid))) return e;
    if (auto e = write_text("/proc/self/gid_map", fmt::format("{} {} 1", gid, gid))) return e;
  }
  // The files laid over the system's below stay in this namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return fmt::format("mount: {}", std::strerror(errno));
  }
  return std::nullopt;
}

std::optional<std::string> bring_loopback_up() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fmt::format("socket: {}", std::strerror(errno));
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  std::optional<std::string> error;
  if (::ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
    error = fmt::format("lo: {}", std::strerror(errno));
  } else {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0) error = fmt::format("lo: {}", std::strerror(errno));
  }
  ::close(fd);
  return error;
}

// Folders of the files laid over the system's, removed when the run ends.
std::vector<std::string> g_laid;

void remove_laid() {
  for (const std::string& dir : g_laid) {
    ::unlink((dir + "/file").c_str());
    ::rmdir(dir.c_str());
  }
  g_laid.clear();
}

// Lays a file of this text over `target` for this namespace only. A target that is not there
// needs nothing: without resolv.conf the resolver asks 127.0.0.1, without nsswitch.conf it
// asks the name server too. The file keeps its name while the run lasts: nothing can be
// mounted over an unlinked file, and a runner started under this one lays its own over it.
std::optional<std::string> lay_over(const char* target, const std::string& text) {
  struct stat st {};
  if (::stat(target, &st) != 0) return std::nullopt;
  char dir[] = "/tmp/talvo-loopback-only-XXXXXX";
  if (::mkdtemp(dir) == nullptr) return fmt::format("mkdtemp: {}", std::strerror(errno));
  g_laid.emplace_back(dir);
  const std::string file = std::string(dir) + "/file";
  std::optional<std::string> error = write_text(file, text);
  if (!error && ::mount(file.c_str(), target, nullptr, MS_BIND, nullptr) != 0) {
    error = fmt::format("{}: {}", target, std::strerror(errno));
  }
  return error;
}

// Every host lookup goes to the name server of this network: a "hosts:" line naming another
// service (the system's resolver daemon, multicast DNS) would answer from outside it.
std::string nsswitch_through_dns(const std::string& system) {
  std::istringstream lines(system);
  std::string out;
  bool replaced = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("hosts:")) {
      line = "hosts: files dns";
      replaced = true;
    }
    out += line + "\n";
  }
  if (!replaced) out += "hosts: files dns\n";
  return out;
}

std::optional<std::string> set_up_network() {
  if (auto e = enter_namespaces()) return e;
  if (auto e = bring_loopback_up()) return e;
  if (auto e = lay_over("/etc/resolv.conf", "nameserver 127.0.0.1\n")) return e;
  if (auto e = lay_over("/etc/nsswitch.conf", nsswitch_through_dns(lo::read_text("/etc/nsswitch.conf")))) return e;
  return std::nullopt;
}

pid_t g_child = -1;

void pass_on(int signal) {
  if (g_child > 0) ::kill(g_child, signal);
}

void usage() {
  std::fprintf(stderr, "usage: talvo-loopback-only [--] COMMAND [ARG...]\n");
}

std::string chain_text(const std::optional<lo::Asker>& asker) {
  if (!asker) return {};
  std::string out;
  for (pid_t pid : asker->chain) out += (out.empty() ? "" : " ") + std::to_string(pid);
  return out;
}

// The asker and its parents, the test program among them, as one line; the command run under
// this process is left out when it is not the asker itself (it is the same for every lookup).
std::string asker_text(const std::optional<lo::Asker>& asker) {
  if (!asker || asker->commands.empty()) return "an asker that could not be found";
  const std::size_t shown = asker->commands.size() > 1 ? asker->commands.size() - 1 : 1;
  std::string out;
  for (std::size_t i = 0; i < shown; ++i) out += (out.empty() ? "" : " ← ") + asker->commands[i];
  return out;
}

// Who asked for what, each asker and each name once, in the order first seen.
class Seen {
 public:
  void add(const std::string& asker, const std::string& name, const std::string& type) {
    Asked& asked = by_asker_[asker];
    if (asked.types.empty()) askers_.push_back(asker);
    if (asked.types[name].empty()) asked.names.push_back(name);
    asked.types[name].insert(type);
  }
  bool empty() const { return askers_.empty(); }
  void report() const {
    std::fprintf(stderr, "talvo-loopback-only: host names were looked up; nothing run here may reach past this machine:\n");
    for (const std::string& asker : askers_) {
      const Asked& asked = by_asker_.at(asker);
      std::string names;
      for (const std::string& name : asked.names) {
        std::string types;
        for (const std::string& t : asked.types.at(name)) types += (types.empty() ? "" : ", ") + t;
        names += fmt::format("{}{} ({})", names.empty() ? "" : ", ", name, types);
      }
      std::fprintf(stderr, "  by %s:\n    %s\n", asker.c_str(), names.c_str());
    }
  }

 private:
  struct Asked {
    std::vector<std::string> names;
    std::map<std::string, std::set<std::string>> types;
  };
  std::vector<std::string> askers_;
  std::map<std::string, Asked> by_asker_;
};

// Names of this machine by definition: a hosts file without an IPv6 line for localhost sends
// its AAAA question to the name server, which is no test reaching out.
bool names_this_machine(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "localhost" || name.ends_with(".localhost");
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (first < argc && std::strcmp(argv[first], "--") == 0) ++first;
  if (first >= argc || argv[first][0] == '-') {
    usage();
    return 2;
  }
  // Every way out of here, a failed set-up included, removes the files laid over.
  struct RemoveLaid {
    ~RemoveLaid() { remove_laid(); }
  } remove_laid_at_end;
  if (auto e = set_up_network()) {
    std::fprintf(stderr, "talvo-loopback-only: no network of its own: %s\n", e->c_str());
    return kSetUpFailed;
  }
  lo::NameServer server;
  if (auto e = lo::NameServer::open(server)) {
    std::fprintf(stderr, "talvo-loopback-only: no name server: %s\n", e->c_str());
    return kSetUpFailed;
  }
  char log_path[] = "/tmp/talvo-lookups-XXXXXX";
  const int log_fd = ::mkostemp(log_path, O_CLOEXEC | O_APPEND);
  if (log_fd < 0) {
    std::fprintf(stderr, "talvo-loopback-only: %s: %s\n", log_path, std::strerror(errno));
    return kSetUpFailed;
  }
  int stop[2];
  if (::pipe2(stop, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "talvo-loopback-only: pipe: %s\n", std::strerror(errno));
    return kSetUpFailed;
  }

  const pid_t self = ::getpid();
  // Only the serving thread adds, and the report waits for its end.
  Seen seen;
  auto record = [&](const lo::Lookup& lookup) {
    if (names_this_machine(lookup.question.name)) return;
    const std::string type = lo::type_name(lookup.question.type);
    const std::string line = fmt::format("{}\t{}\t{}\n", lookup.question.name, type, chain_text(lookup.asker));
    (void)!::write(log_fd, line.data(), line.size());
    seen.add(asker_text(lookup.asker), lookup.question.name, type);
  };
  // Started before the command, so that its first lookup finds the server listening.
  std::thread serving([&] { server.serve(stop[0], self, record); });

  ::setenv("TALVO_LOOKUPS", log_path, 1);
  g_child = ::fork();
  if (g_child == 0) {
    ::execvp(argv[first], argv + first);
    const std::string why = fmt::format("talvo-loopback-only: {}: {}\n", argv[first], std::strerror(errno));
    (void)!::write(STDERR_FILENO, why.data(), why.size());
    ::_exit(127);
  }
  if (g_child < 0) std::fprintf(stderr, "talvo-loopback-only: fork: %s\n", std::strerror(errno));
  // The terminal's interrupt reaches the command itself; this process waits for its end.
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGQUIT, SIG_IGN);
  ::signal(SIGTERM, pass_on);
  ::signal(SIGHUP, pass_on);
  int status = 0;
  while (g_child > 0 && ::waitpid(g_child, &status, 0) < 0 && errno == EINTR) {
  }
  (void)!::write(stop[1], "x", 1);
  serving.join();
  ::close(log_fd);
  ::unlink(log_path);

  if (!seen.empty()) seen.report();
  if (g_child < 0) return kSetUpFailed;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  const int code = WEXITSTATUS(status);
  if (code != 0) return code;
  return seen.empty() ? 0 : 1;
}
