/*
 * Checks the process listing against a made-up folder laid out like /proc, then against the real
 * one. A Proc record describes one process, make writes it out as files and links, and the readers
 * are pointed at that root. Beside the wanted family the tree holds unrelated processes, a name
 * that is no number and a folder without a stat file, so the result shows what is skipped as well
 * as what is picked.
 */
#include "platform/posix/proc_tree.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace talvo_browser::platform::posix {
namespace {

namespace fs = std::filesystem;

// The stat format has no labels, so position decides the meaning: utime and stime must land in
// fields 14 and 15 and start in field 22. A figure added or dropped before them would shift what
// the reader takes.
std::string stat_line(std::uint32_t pid, std::string_view name, std::uint32_t parent, std::uint64_t utime,
                      std::uint64_t stime, std::uint64_t start) {
  // Fields 3 to 22 and a few after; the name may hold spaces and parentheses.
  return fmt::format("{} ({}) S {} 1 1 0 -1 4194560 10 0 0 0 {} {} 0 0 20 0 8 0 {} 100000 200 0\n", pid, name, parent,
                     utime, stime, start);
}

struct Proc {
  std::uint32_t pid, parent;
  std::string name;
  std::string cmdline;  // arguments joined with NUL
  std::optional<std::string> exe;
  std::optional<std::string> rollup;  // none: not there; "dir": unreadable
  // The second figure is resident pages and the third shared ones, so a process without a readable
  // rollup is expected to show 50 - 20 = 30 pages.
  std::string statm = "100 50 20 0 0 0 0\n";
  std::uint64_t start = 1000;
};

void make(const fs::path& root, const Proc& p) {
  const fs::path dir = root / std::to_string(p.pid);
  fs::create_directories(dir);
  // Each process gets 300 user and 200 system ticks, 500 together.
  testing::write_file(dir / "stat", stat_line(p.pid, p.name, p.parent, 300, 200, p.start));
  testing::write_file(dir / "cmdline", p.cmdline);
  testing::write_file(dir / "statm", p.statm);
  // A symbolic link may point at nothing, so the program paths used here need not exist on the
  // machine.
  if (p.exe) fs::create_symlink(*p.exe, dir / "exe");
  // A folder of that name exists but cannot be read as text, which exercises the fallback
  // separately from a missing file.
  if (p.rollup && *p.rollup == "dir") fs::create_directories(dir / "smaps_rollup");
  else if (p.rollup) testing::write_file(dir / "smaps_rollup", *p.rollup);
}

std::string args(std::initializer_list<std::string_view> list) {
  std::string out;
  // The NUL follows the last argument too, as in a real cmdline.
  for (auto a : list) out.append(a).push_back('\0');
  return out;
}

TEST(ProcTree, DescendantsWithTheirTypesImagesAndFigures) {
  testing::TempDir root;
  const std::string engine = "/usr/lib/qt6/libexec/QtWebEngineProcess";
  const std::string rollup = "55d0a000-7ffd0000 ---p 00000000 00:00 0 [rollup]\nRss: 900 kB\nPrivate_Clean: 10 kB\n"
                             "Private_Dirty: 20 kB\nSwap: 5 kB\nSwapPss: 5 kB\n";
  make(root.path(), {100, 1, "talvo-browser", args({"talvo-browser"}), "/opt/talvo/talvo-browser", rollup});
  make(root.path(), {200, 100, "QtWebEngineProc", args({engine, "--type=zygote", "--lang=vi"}), engine, rollup});
  make(root.path(), {300, 200, "QtWebEngineProc", args({engine, "--type=zygote"}), std::nullopt, std::nullopt,
                     "100 50 20 0 0 0 0\n", 4242});  // not dumpable: no link, no rollup
  make(root.path(), {301, 200, "Web (Content) x", args({engine, "--type=renderer"}), engine, "dir"});
  make(root.path(), {210, 100, "QtWebEngineProc", args({engine, "--type=gpu-process"}), engine, rollup});
  make(root.path(), {400, 1, "bash", args({"bash"}), "/usr/bin/bash", rollup});  // a stranger
  make(root.path(), {401, 400, "sleep", args({"sleep"}), "/usr/bin/sleep", rollup});
  fs::create_directories(root / "self");
  fs::create_directories(root / "555");  // ended while the folder was read: no stat

  const std::vector<ProcessEntry> got = read_descendants(root.path(), 100);
  std::vector<std::uint32_t> pids;
  for (const auto& e : got) pids.push_back(e.pid);
  // 300 and 301 are children of 200, yet 210 comes before them; a depth-first walk would put it
  // last and fail. 400 and its child 401 hang from process 1, not from 100, and stay out.
  EXPECT_EQ(pids, (std::vector<std::uint32_t>{100, 200, 210, 300, 301}));

  const long tick = ::sysconf(_SC_CLK_TCK);
  const long page = ::sysconf(_SC_PAGESIZE);
  // Memory is Private_Clean, Private_Dirty and one swap figure: 10 + 20 + 5 = 35 kB, with Rss left
  // out. Processor time is in units of 100 ns: at 100 ticks a second, 500 ticks are 5 s, or
  // 50,000,000 units.
  EXPECT_EQ(got[0], (ProcessEntry{.pid = 100, .parent = 1, .start_time = 1000, .type = "", .image = "talvo-browser",
                                  .memory = 35 * 1024, .cpu_time = 500ull * 10'000'000 / tick}));
  EXPECT_EQ(got[1].type, "zygote");
  EXPECT_EQ(got[1].image, "QtWebEngineProcess");
  EXPECT_EQ(got[2].type, "gpu-process");
  // Without the link the short name stands in; without the rollup, resident minus shared.
  EXPECT_EQ(got[3].image, "QtWebEngineProc");
  EXPECT_EQ(got[3].start_time, 4242u);
  EXPECT_EQ(got[3].memory, 30u * static_cast<std::uint64_t>(page));
  EXPECT_EQ(got[4].type, "renderer");
  EXPECT_EQ(got[4].memory, 30u * static_cast<std::uint64_t>(page));

  // A name with parentheses and spaces is read to its last parenthesis.
  EXPECT_EQ(read_stat(root.path(), 301)->name, "Web (Content) x");
  EXPECT_EQ(read_stat(root.path(), 301)->parent, 200u);
  EXPECT_FALSE(read_stat(root.path(), 555));
  // A root process that has no folder gives an empty list.
  EXPECT_TRUE(read_descendants(root.path(), 999).empty());
}

TEST(ProcTree, TheLiveSystemListsThisProcessFirst) {
  const auto self = static_cast<std::uint32_t>(::getpid());
  const std::vector<ProcessEntry> got = read_descendants("/proc", self);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].pid, self);
  EXPECT_GT(got[0].memory, 0u);
  EXPECT_GT(got[0].start_time, 0u);
}

}  // namespace
}  // namespace talvo_browser::platform::posix
