/*
 * Checks the crash sections that are appended to the log: their format, the limit for each
 * process, and the text for panics and for native signals. Most tests call the report functions
 * directly and parse the log back with sections(). The last one forks a child for each kind of
 * crash, installs the real hooks there, lets it die and reads its log from the parent. The crash
 * log path, the report count and the ring of recent actions belong to the whole process, so tests
 * in one run share them unless they are reset.
 */
#include "core/log/crash.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <thread>

#include "core/log/log_file.h"
#include "core/log/recent_actions.h"
#include "core/log/log.h"
#include "test_support.h"

namespace talvo_browser::core::ipc {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Holds two capture groups, the kind and the number. sections() puts this text in front of its own
// pattern and reads groups 1 to 4 by position, so another group here would shift the details and
// the notes.
const std::string kHeader = R"(\n===== \d+ (PANIC|NATIVE CRASH) \(Talvo 0\.1\.29, lần (\d+)\) =====\n)";

// The crash sections of a log: kind, number, details and the notes, in order.
struct Section {
  std::string kind, number, details;
  std::vector<std::string> notes;
};

std::vector<Section> sections(const std::string& log) {
  // The details use a lazy [\s\S] because they may span several lines, as a backtrace does, and
  // must stop at the first notes heading. The notes group may match no line at all, which is what
  // a report without notes looks like.
  static const std::regex section(kHeader + R"(([\s\S]*?)\n-- việc làm gần nhất --\n((?:\d+ [^\n]*\n)*)=====\n)");
  std::vector<Section> out;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), section); it != std::sregex_iterator(); ++it) {
    Section s{(*it)[1], (*it)[2], (*it)[3], {}};
    std::string notes = (*it)[4];
    for (std::size_t pos = 0; pos < notes.size();) {
      std::size_t end = notes.find('\n', pos);
      // Drops the time in front of a note. For "17 abc" the space is at 2 and the line break at 6,
      // so three characters are taken from 3. The pattern guarantees both a space and a line break
      // on every line, so neither search can fail.
      s.notes.push_back(notes.substr(notes.find(' ', pos) + 1, end - notes.find(' ', pos) - 1));
      pos = end + 1;
    }
    out.push_back(std::move(s));
  }
  return out;
}

class CrashReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_crash_log(tmp_ / "talvo.log");
    // The count runs for the whole process; without the reset, reports from earlier tests would
    // use up the ten allowed and change the numbers expected here.
    reset_crash_count_for_testing();
  }
  std::string log() const { return testing::read_file(tmp_ / "talvo.log"); }
  TempDir tmp_;
};

TEST_F(CrashReportTest, SectionFormat) {
  testing::write_file(tmp_ / "talvo.log", "1 INFO  [t] before\n");
  record_action_str("mở tab");
  record_action_str("điều hướng");
  write_crash_report(kNativeCrashKind, "mã lỗi 0xC0000005 tại ?+0x10 (địa chỉ 0x10)");
  std::string text = log();
  // The earlier line must survive: a report is added to the end of the log, set off by an empty
  // line.
  ASSERT_TRUE(text.starts_with("1 INFO  [t] before\n\n===== "));
  auto found = sections(text);
  ASSERT_EQ(found.size(), 1u) << text;
  EXPECT_EQ(found[0].kind, "NATIVE CRASH");
  EXPECT_EQ(found[0].number, "1");
  EXPECT_EQ(found[0].details, "mã lỗi 0xC0000005 tại ?+0x10 (địa chỉ 0x10)");
  // The ring is not emptied between tests and may hold notes from earlier ones, so only the last
  // two are compared.
  ASSERT_GE(found[0].notes.size(), 2u);
  EXPECT_EQ(found[0].notes.end()[-2], "mở tab");
  EXPECT_EQ(found[0].notes.end()[-1], "điều hướng");
  EXPECT_TRUE(text.ends_with("\n=====\n"));
}

TEST_F(CrashReportTest, AtMostTenReportsAProcess) {
  for (int i = 0; i < 10; ++i) write_crash_report(kPanicKind, "x");
  std::string ten = log();
  auto found = sections(ten);
  ASSERT_EQ(found.size(), 10u);
  EXPECT_EQ(found.back().number, "10");
  // The direct report and the panic hook share one count, so both are refused after the tenth, and
  // the log must stay the same byte for byte.
  write_crash_report(kPanicKind, "x");
  panic_hook({"late", "a.cpp", 1, 1});
  EXPECT_EQ(log(), ten);
}

TEST_F(CrashReportTest, ABusyRingGivesAReportWithoutNotes) {
  // At least one note has to be in the ring, or the visitor below would never be called and no
  // report written.
  record_action_str("held");
  recent_actions().try_visit([&](std::string_view) {});
  bool written = false;
  // The ring is held while the visitor runs, so the report written inside it finds the ring busy.
  // It must go without notes rather than wait for a holder on its own thread. The visitor runs
  // once per note, hence the flag that allows a single report.
  recent_actions().try_visit([&](std::string_view) {
    if (!written) write_crash_report(kPanicKind, "busy");
    written = true;
  });
  auto found = sections(log());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(found[0].notes.empty());
}

TEST_F(CrashReportTest, PanicDetailsNameTheThreadThePlaceAndTheMessage) {
  panic_hook({"random numbers", "src/core/vault/vault.cpp", 12, 5});
  std::thread worker([] {
    ::pthread_setname_np(::pthread_self(), "talvo-worker");
    panic_hook({"line one\nline two", "b.cpp", 3, 4});
  });
  // The worker has to finish before the log is read, or its section could be missing.
  worker.join();
  auto found = sections(log());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].kind, "PANIC");
  EXPECT_TRUE(found[0].details.starts_with("luồng main: panicked at src/core/vault/vault.cpp:12:5:\nrandom numbers\n"))
      << found[0].details;
  EXPECT_NE(found[0].details.find("   0: "), std::string::npos);  // the backtrace follows
  // The line break inside the message is written as a backslash and an n, so a message takes one
  // line and cannot imitate the lines of a section.
  EXPECT_TRUE(found[1].details.starts_with("luồng talvo-worker: panicked at b.cpp:3:4:\nline one\\nline two\n"))
      << found[1].details;
}

TEST_F(CrashReportTest, PanicRunsTheHookThenUnwinds) {
  // The hook is global, so the previous one is kept and put back for later tests. EXPECT_THROW
  // does not leave the test when it fails, so the restore runs even then.
  PanicHook previous = set_panic_hook(&panic_hook);
  EXPECT_THROW(panic("encrypt"), Panic);
  set_panic_hook(previous);
  auto found = sections(log());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NE(found[0].details.find(":\nencrypt\n"), std::string::npos);
  // The place reported is the line that called panic, not one inside the panic function.
  EXPECT_NE(found[0].details.find("log/crash_test.cpp:"), std::string::npos);
}

// The signal alone does not decide the result: SIGBUS gives 0xC0000006 with BUS_ADRERR but
// 0x80000002 with BUS_ADRALN. For SIGSEGV a real fault and a signal sent by a process give the
// same code.
TEST(NativeCrash, SignalsMapToExceptionCodes) {
  struct Case {
    int signal, code;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {SIGSEGV, SEGV_MAPERR, 0xC0000005}, {SIGSEGV, SI_USER, 0xC0000005}, {SIGBUS, BUS_ADRERR, 0xC0000006},
      {SIGBUS, BUS_ADRALN, 0x80000002},   {SIGILL, ILL_ILLOPC, 0xC000001D}, {SIGILL, ILL_PRVOPC, 0xC0000096},
      {SIGFPE, FPE_INTDIV, 0xC0000094},   {SIGFPE, FPE_INTOVF, 0xC0000095}, {SIGFPE, FPE_FLTINV, 0xC0000090},
      {SIGABRT, SI_TKILL, 0xC0000409},
  };
  for (const auto& c : cases) EXPECT_EQ(exception_code(c.signal, c.code), c.expected) << c.signal << "/" << c.code;
}

// Offset and address are printed in upper-case hexadecimal without padding, and zero as 0x0. Only
// the code 0xC0000006 in this table brings a second line, about the drive.
TEST(NativeCrash, DetailsFormat) {
  struct Case {
    std::uint32_t code;
    std::string_view module;
    std::uintptr_t offset, address;
    std::string_view expected;
  };
  const Case cases[] = {
      {0xC0000005, "/usr/lib/x86_64-linux-gnu/libc.so.6", 0x1A2B, 0x7F3C00001A2B,
       "mã lỗi 0xC0000005 tại /usr/lib/x86_64-linux-gnu/libc.so.6+0x1A2B (địa chỉ 0x7F3C00001A2B)"},
      {0xC0000005, "?", 0x10, 0x10, "mã lỗi 0xC0000005 tại ?+0x10 (địa chỉ 0x10)"},
      {0x80000002, "?", 0, 0, "mã lỗi 0x80000002 tại ?+0x0 (địa chỉ 0x0)"},
      {0xC0000006, "/opt/talvo/talvo-browser", 0xABC, 0x55AA00000ABC,
       "mã lỗi 0xC0000006 tại /opt/talvo/talvo-browser+0xABC (địa chỉ 0x55AA00000ABC)\n"
       "ổ đĩa chứa Talvo không đọc được đúng lúc (ổ ngoài ngủ / bị rút / lỗi)"},
  };
  for (const auto& c : cases) {
    char buf[512];
    // The function returns the number of bytes written, and the text is read by that length, not
    // up to a terminating zero.
    std::size_t n = format_native_details(buf, c.code, c.module, c.offset, c.address);
    EXPECT_EQ(std::string_view(buf, n), c.expected);
  }
  // Cut to fit, between characters.
  char tiny[8];
  // The text is exactly 8 bytes: m 1, ã 2, space 1, l 1, ỗ 3. It fills the buffer and leaves no
  // room for a terminator.
  EXPECT_EQ(std::string_view(tiny, format_native_details(tiny, 0xC0000005, "?", 0, 0)), "mã lỗ");
  // With 7 bytes the three-byte ỗ no longer fits after the first 5, so it is dropped whole.
  EXPECT_EQ(std::string_view(tiny, format_native_details(std::span(tiny, 7), 0xC0000005, "?", 0, 0)), "mã l");
}

// Exists only to have an address inside the test program itself.
void in_this_program() {}

TEST(NativeCrash, FindsTheModuleOfAnAddress) {
  // One address lies in the program and one in a shared library; dladdr serves as an independent
  // source for the expected load address.
  for (void* address : {reinterpret_cast<void*>(&in_this_program), reinterpret_cast<void*>(&::dladdr)}) {
    Dl_info info{};
    ASSERT_NE(::dladdr(address, &info), 0);
    char path[4096];
    std::size_t len = 0;
    std::uintptr_t base = 0;
    ASSERT_TRUE(find_module(reinterpret_cast<std::uintptr_t>(address), path, &len, &base));
    // For the main program dladdr reports the name it was started with, which can be relative, so
    // the link in /proc gives the full path. A library name can be a symbolic link and is resolved
    // first.
    fs::path expected = address == reinterpret_cast<void*>(&in_this_program) ? fs::read_symlink("/proc/self/exe")
                                                                              : fs::canonical(info.dli_fname);
    EXPECT_EQ(std::string_view(path, len), expected.string());
    EXPECT_EQ(base, reinterpret_cast<std::uintptr_t>(info.dli_fbase));
  }
  char path[16];
  std::size_t len = 0;
  std::uintptr_t base = 0;
  // No module is mapped at so low an address, so the search has to report failure.
  EXPECT_FALSE(find_module(0x10, path, &len, &base));
}

// A real crash in a child process, with the hooks the program installs.
struct ChildCrash {
  const char* name;
  void (*crash)();
  int signal;
  const char* kind;
  const char* details;  // a regular expression
};

void write_to_a_bad_address() {
  // Being volatile, the address is read at run time, so the compiler cannot see a constant bad
  // pointer and drop the write.
  volatile std::uintptr_t address = 16;
  *reinterpret_cast<volatile int*>(address) = 1;
}
void call_a_bad_address() {
  volatile std::uintptr_t address = 0x10;
  // The jump itself faults, so the failing instruction is at 0x10, outside every module. The
  // report then shows "?" and the bare address as the offset.
  reinterpret_cast<void (*)()>(address)();
}
void abort_the_program() { std::abort(); }
void panic_uncaught() { panic("random numbers"); }
void throw_on_an_unnamed_thread() {
  // An exception that leaves a thread's function ends in std::terminate. The report is still a
  // PANIC section, but with no known thread name or place.
  std::thread([] { throw std::runtime_error("boom"); }).join();
}
// Outside the test framework's own catch, as in the program.
void run_uncaught(void (*crash)()) noexcept { crash(); }

TEST(NativeCrash, AKilledChildLeavesAWellFormedSection) {
  const ChildCrash cases[] = {
      {"segmentation fault", &write_to_a_bad_address, SIGSEGV, "NATIVE CRASH",
       "mã lỗi 0xC0000005 tại .*core_log_crash_test\\+0x[0-9A-F]+ \\(địa chỉ 0x[0-9A-F]+\\)"},
      {"jump outside every module", &call_a_bad_address, SIGSEGV, "NATIVE CRASH",
       "mã lỗi 0xC0000005 tại \\?\\+0x10 \\(địa chỉ 0x10\\)"},
      {"abort", &abort_the_program, SIGABRT, "NATIVE CRASH", "mã lỗi 0xC0000409 tại /.*"},
      {"panic", &panic_uncaught, SIGABRT, "PANIC",
       "luồng main: panicked at .*log/crash_test\\.cpp:\\d+:\\d+:\nrandom numbers\n[\\s\\S]*"},
      {"uncaught exception", &throw_on_an_unnamed_thread, SIGABRT, "PANIC",
       "luồng \\?: panicked at \\?:0:0:\nuncaught exception: boom\n[\\s\\S]*"},
  };
  for (const auto& c : cases) {
    // A new folder for each child, so each log holds one crash. The child ends by a signal or by
    // _exit, neither of which runs destructors, so it does not delete the folder that the parent
    // still has to read.
    TempDir tmp;
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      init_logging(tmp.path());
      install_crash_hooks();
      reset_crash_count_for_testing();  // the parent's reports are not the child's
      log::info("talvo_browser::test", "trước khi hỏng");
      record_action_str("mở tab");
      record_action_str("điều hướng");
      // Goes through a noexcept function, so an escaping exception ends in std::terminate. If the
      // crash function returned, the exit code 99 would make the signal check below fail.
      run_uncaught(c.crash);
      ::_exit(99);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << c.name << " exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;

    std::string text = testing::read_file(tmp / "Logs" / "talvo.log");
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(^\d+ INFO  \[talvo_browser::test\] trước khi hỏng\n)"))) << text;
    auto found = sections(text);
    ASSERT_EQ(found.size(), 1u) << c.name << ":\n" << text;
    EXPECT_EQ(found[0].kind, c.kind) << c.name;
    EXPECT_EQ(found[0].number, "1") << c.name;
    EXPECT_TRUE(std::regex_match(found[0].details, std::regex(c.details))) << c.name << ": " << found[0].details;
    ASSERT_GE(found[0].notes.size(), 2u) << c.name;
    EXPECT_EQ(found[0].notes.end()[-1], "điều hướng") << c.name;

    // The offset is counted from where the module holding the instruction is loaded.
    std::smatch m;
    // The fork copies the address space, so program and functions lie at the same addresses in
    // parent and child. The parent can therefore look up the load address that the child's report
    // was based on.
    if (c.crash == &write_to_a_bad_address) {
      ASSERT_TRUE(std::regex_match(found[0].details, m,
                                   std::regex("mã lỗi 0x[0-9A-F]{8} tại (.*)\\+0x([0-9A-F]+) \\(địa chỉ 0x([0-9A-F]+)\\)")));
      char path[4096];
      std::size_t len = 0;
      std::uintptr_t base = 0;
      ASSERT_TRUE(find_module(reinterpret_cast<std::uintptr_t>(&write_to_a_bad_address), path, &len, &base));
      EXPECT_EQ(m[1].str(), std::string(path, len));
      // Address minus offset must give the load address: 0x55AA00000ABC less 0xABC would be
      // 0x55AA00000000.
      EXPECT_EQ(std::stoull(m[3].str(), nullptr, 16) - std::stoull(m[2].str(), nullptr, 16), base);
    }
  }
}

}  // namespace
}  // namespace talvo_browser::core::ipc
