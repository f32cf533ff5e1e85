/*
 * Turns the text files of a /proc tree into process records. read_stat parses the stat file the
 * rest depends on, read_entry adds the type, the program name and the optional figures, and
 * read_descendants groups processes by parent id and walks down from one of them. A process may
 * end between two reads, so a failed read gives an empty result or a fallback, not an error. No
 * state is kept between calls.
 */
#include "platform/posix/proc_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <sstream>
#include <string_view>
#include <unordered_map>

namespace talvo_browser::platform::posix {
namespace {

namespace fs = std::filesystem;

// The whole file; nothing when it cannot be opened or read (a process that ended, a file
// the kernel withholds).
std::optional<std::string> read_file(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buf[4096];
  // Files in /proc report a size of zero, so the text is read until read returns 0 instead of
  // being sized beforehand.
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// The whole text must be the number: "", "12a" and a value too large for T all fail.
// read_descendants relies on this to tell process folders from names such as "self".
template <class T>
bool to_number(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// The value of "--type=" among the NUL-separated arguments.
std::string type_of(std::string_view cmdline) {
  constexpr std::string_view kType = "--type=";
  while (!cmdline.empty()) {
    // For "prog\0--type=gpu\0" the first round drops the five bytes of "prog" and its NUL, and the
    // second returns "gpu". The first match wins.
    std::size_t end = cmdline.find('\0');
    std::string_view arg = cmdline.substr(0, end);
    if (arg.starts_with(kType)) return std::string(arg.substr(kType.size()));
    // The last argument has no NUL after it. Without this stop, npos + 1 would wrap to 0, nothing
    // would be removed and the loop would not end.
    if (end == std::string_view::npos) break;
    cmdline.remove_prefix(end + 1);
  }
  return {};
}

// Private_Clean + Private_Dirty + Swap of smaps_rollup, in bytes.
std::optional<std::uint64_t> rollup_bytes(const fs::path& dir) {
  std::optional<std::string> text = read_file(dir / "smaps_rollup");
  if (!text || text->empty()) return std::nullopt;
  std::istringstream lines(*text);
  std::string line;
  std::uint64_t kib = 0;
  // Tells a process whose counts are all zero from a text without these lines. The latter gives
  // nothing, so that read_entry turns to statm.
  bool any = false;
  while (std::getline(lines, line)) {
    for (std::string_view key : {"Private_Clean:", "Private_Dirty:", "Swap:"}) {
      if (!line.starts_with(key)) continue;
      std::istringstream rest(line.substr(key.size()));
      std::uint64_t v = 0;
      if (rest >> v) {
        // The file counts in KiB: 8 clean, 100 dirty and 0 swapped add up to 108, returned as
        // 110592 bytes.
        kib += v;
        any = true;
      }
    }
  }
  if (!any) return std::nullopt;
  return kib * 1024;
}

// (resident - shared) pages of statm, in bytes.
std::optional<std::uint64_t> statm_bytes(const fs::path& dir) {
  std::optional<std::string> text = read_file(dir / "statm");
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  std::uint64_t size = 0, resident = 0, shared = 0;
  if (!(in >> size >> resident >> shared)) return std::nullopt;
  const long page = ::sysconf(_SC_PAGESIZE);
  // The subtraction is unsigned and would wrap if shared exceeded resident, hence the 0. With 500
  // resident and 200 shared pages of 4096 bytes the result is 1228800.
  return (resident > shared ? resident - shared : 0) * static_cast<std::uint64_t>(page > 0 ? page : 4096);
}

// Converts clock ticks to ten-millionths of a second: at 100 ticks per second, 250 ticks become
// 25000000. Multiplying before dividing keeps the fractions of a second. An unknown tick rate
// gives 0.
std::uint64_t cpu_units(std::uint64_t ticks) {
  const long per_second = ::sysconf(_SC_CLK_TCK);
  if (per_second <= 0) return 0;
  return ticks * 10'000'000 / static_cast<std::uint64_t>(per_second);
}

}  // namespace

std::optional<ProcStat> read_stat(const fs::path& root, std::uint32_t pid) {
  std::optional<std::string> text = read_file(root / std::to_string(pid) / "stat");
  if (!text) return std::nullopt;
  // The name may itself hold spaces and parentheses: it ends at the last ")".
  std::size_t open = text->find('(');
  std::size_t close = text->rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  ProcStat s;
  // The id stands before the parenthesis with a space after it, which to_number would reject.
  std::string_view head = std::string_view(*text).substr(0, open);
  while (head.ends_with(' ')) head.remove_suffix(1);
  if (!to_number(head, s.pid)) return std::nullopt;
  // In "42 (a) b) S 1" the parentheses found are at 3 and 8, so the name is the four characters
  // "a) b".
  s.name = text->substr(open + 1, close - open - 1);
  std::istringstream fields(text->substr(close + 1));
  std::vector<std::string> tokens{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
  // tokens[0] is field 3 (the state).
  if (tokens.size() < 20) return std::nullopt;
  std::uint64_t utime = 0, stime = 0;
  // tokens[i] is field i + 3: the parent is field 4, user and system time are 14 and 15, the start
  // time is 22. The last index used, 19, is why 20 tokens are required.
  if (!to_number(tokens[1], s.parent) || !to_number(tokens[11], utime) || !to_number(tokens[12], stime) ||
      !to_number(tokens[19], s.start_time)) {
    return std::nullopt;
  }
  s.cpu_ticks = utime + stime;
  return s;
}

std::optional<ProcessEntry> read_entry(const fs::path& root, std::uint32_t pid, bool figures) {
  std::optional<ProcStat> stat = read_stat(root, pid);
  if (!stat) return std::nullopt;
  const fs::path dir = root / std::to_string(pid);
  ProcessEntry e;
  e.pid = stat->pid;
  e.parent = stat->parent;
  e.start_time = stat->start_time;
  if (std::optional<std::string> cmdline = read_file(dir / "cmdline")) e.type = type_of(*cmdline);
  // A process that is not dumpable hides its program link: its short name stands in.
  std::error_code ec;
  fs::path exe = fs::read_symlink(dir / "exe", ec);
  e.image = ec ? stat->name : exe.filename().string();
  if (figures) {
    // smaps_rollup can be withheld where statm is still readable, so statm is the second choice; 0
    // means that neither gave a figure.
    std::optional<std::uint64_t> memory = rollup_bytes(dir);
    if (!memory) memory = statm_bytes(dir);
    e.memory = memory.value_or(0);
    e.cpu_time = cpu_units(stat->cpu_ticks);
  }
  return e;
}

std::vector<ProcessEntry> read_descendants(const fs::path& root, std::uint32_t self) {
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> children;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::uint32_t pid = 0;
    // Skipping self keeps it out of the child lists, so it cannot be listed a second time below
    // itself.
    if (!to_number(it->path().filename().string(), pid) || pid == self) continue;
    std::optional<ProcStat> stat = read_stat(root, pid);
    if (stat) children[stat->parent].push_back(pid);
  }
  std::vector<ProcessEntry> out;
  std::optional<ProcessEntry> own = read_entry(root, self, true);
  if (!own) return out;
  out.push_back(std::move(*own));
  // Breadth first, so that a parent always comes before its children.
  for (std::size_t at = 0; at < out.size(); ++at) {
    auto kids = children.find(out[at].pid);
    if (kids == children.end()) continue;
    // Directory order is unspecified; sorting by id makes the order of siblings repeatable.
    std::sort(kids->second.begin(), kids->second.end());
    for (std::uint32_t pid : kids->second) {
      // Since the first pass the process may have ended, been given another parent or had its id
      // reused, so its entry is read afresh and kept only if the parent still matches.
      if (std::optional<ProcessEntry> e = read_entry(root, pid, true); e && e->parent == out[at].pid) {
        out.push_back(std::move(*e));
      }
    }
  }
  return out;
}

}  // namespace talvo_browser::platform::posix
