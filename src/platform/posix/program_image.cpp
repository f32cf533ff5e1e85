/*
 * Finds the running program's file and its mappings, and locks ranges of memory. regions passes
 * the text of /proc/self/maps and the program's path to image_regions, which does the parsing
 * without touching the system. raise_lock_limit belongs before lock, because an unprivileged mlock
 * fails beyond RLIMIT_MEMLOCK.
 */
#include "platform/posix/program_image.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace talvo_browser::platform::posix {
namespace {

std::optional<std::string> program_path() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return exe.string();
}

// The whole text must be hexadecimal digits without a 0x prefix, as the maps file writes
// addresses.
bool parse_hex(std::string_view s, std::uintptr_t& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, 16);
  return ec == std::errc() && end == s.data() + s.size();
}

class PosixProgramImage final : public ProgramImage {
 public:
  // Compares the device numbers of the program's file and of "/". Nothing means the answer is
  // unknown, for instance when the file has been removed and cannot be examined; it is not the
  // same as false.
  std::optional<bool> on_system_filesystem() override {
    std::optional<std::string> exe = program_path();
    struct stat program {}, root {};
    if (!exe || ::stat(exe->c_str(), &program) != 0 || ::stat("/", &root) != 0) return std::nullopt;
    return program.st_dev == root.st_dev;
  }

  std::vector<ImageRegion> regions() override {
    std::optional<std::string> exe = program_path();
    if (!exe) return {};
    std::ifstream in("/proc/self/maps");
    std::stringstream text;
    text << in.rdbuf();
    return image_regions(text.str(), *exe);
  }

  std::size_t page_size() const override { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

  // Returns how much of the wanted limit is in force, or 0 when it cannot be read. With a current
  // limit of 64 KiB, a ceiling of 1 MiB and 8 MiB wanted, the first attempt raises both to 8 MiB;
  // if that is refused, the second reaches the ceiling and 1 MiB is returned.
  std::uint64_t raise_lock_limit(std::uint64_t wanted) override {
    rlimit limit{};
    if (::getrlimit(RLIMIT_MEMLOCK, &limit) != 0) return 0;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return wanted;
    rlimit raised = limit;
    raised.rlim_cur = wanted;
    if (raised.rlim_max != RLIM_INFINITY && raised.rlim_max < wanted) raised.rlim_max = wanted;
    if (::setrlimit(RLIMIT_MEMLOCK, &raised) == 0) return wanted;
    // Without the right to raise the ceiling, up to it.
    raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_MEMLOCK, &raised) == 0) return limit.rlim_max;
    return limit.rlim_cur;
  }

  bool lock(std::uintptr_t start, std::size_t length) override {
    return ::mlock(reinterpret_cast<const void*>(start), length) == 0;
  }
};

}  // namespace

// "00400000-00452000 r-xp 00000000 08:02 17 /opt/app" gives start 0x400000, end 0x452000
// (exclusive) and accessible, if path is "/opt/app". Malformed lines are skipped.
std::vector<ImageRegion> image_regions(std::string_view maps, std::string_view path) {
  std::vector<ImageRegion> out;
  while (!maps.empty()) {
    std::size_t nl = maps.find('\n');
    std::string_view line = maps.substr(0, nl);
    maps.remove_prefix(nl == std::string_view::npos ? maps.size() : nl + 1);
    // "start-end perms offset dev inode   path"
    std::size_t slash = line.find('/');
    // Everything from the first slash to the end of the line is compared, so spaces in the path do
    // no harm.
    if (slash == std::string_view::npos || line.substr(slash) != path) continue;
    std::size_t dash = line.find('-'), space = line.find(' ');
    if (dash == std::string_view::npos || space == std::string_view::npos || dash > space) continue;
    ImageRegion r;
    if (!parse_hex(line.substr(0, dash), r.start) || !parse_hex(line.substr(dash + 1, space - dash - 1), r.end)) {
      continue;
    }
    std::string_view perms = line.substr(space + 1, 4);
    // "r--p" and "r-xp" count as accessible, "---p" does not.
    r.accessible = perms.size() == 4 && (perms[0] == 'r' || perms[2] == 'x');
    out.push_back(r);
  }
  return out;
}

ProgramImage& program_image() {
  static PosixProgramImage* image = new PosixProgramImage;
  return *image;
}

}  // namespace talvo_browser::platform::posix
