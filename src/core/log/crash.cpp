/*
 * Writes a report to the crash log when the program panics, terminates on an exception or gets a
 * fatal signal. install_crash_hooks connects three ways in: panic_hook, on_terminate, which also
 * goes through the panic hook, and native_crash_filter for signals. All of them end in
 * write_crash_report, which appends to the file named earlier by set_crash_log and stops after a
 * fixed number of reports. The signal path keeps to fixed buffers and plain system calls, because
 * the heap may be locked or damaged by then; the panic path may allocate.
 */
#include "core/log/crash.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fmt/format.h>
#include <mutex>
#include <string>

#include "core/log/recent_actions.h"
#include "core/unicode.h"
#include "core/version.h"

namespace talvo_browser::core::ipc {
namespace {

// Counts attempts, not written reports: one refused for want of a path or a file has used up its
// number too.
std::atomic<unsigned> g_reports{0};
// A plain array, so a signal handler can read it without touching the heap. Empty means that no
// report is written.
char g_log_path[4096] = {};
std::string g_main_thread_name;

// One report at a time gets the large buffer and is written with one system call; a report
// racing it (two threads crashing at once) goes out in smaller pieces.
std::atomic<bool> g_buffer_busy{false};
char g_buffer[64 * 1024];

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Appends text to a fixed buffer and, when given a descriptor, writes the buffer out each time
// it fills; without one, text beyond the capacity is cut. Async-signal-safe.
class Writer {
 public:
  // The buffer must outlive the writer. With a descriptor it must not be empty either, since
  // flushing could then never make room and put would not end.
  Writer(std::span<char> buf, int fd = -1) : buf_(buf), fd_(fd) {}

  void put(std::string_view s) {
    while (!s.empty() && !cut_) {
      if (len_ == buf_.size()) flush();
      std::size_t n = std::min(s.size(), buf_.size() - len_);
      // Backs up while the first byte left out is a continuation byte: with two bytes of room for
      // a three-byte character, n goes from 2 to 0 and the whole character is dropped.
      if (fd_ < 0 && n < s.size()) {
        // The text ends here: never in the middle of a character.
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
        // Stays set, so a later, shorter piece cannot be added behind the cut.
        cut_ = true;
      }
      std::memcpy(buf_.data() + len_, s.data(), n);
      len_ += n;
      s.remove_prefix(n);
    }
  }
  void put_dec(std::uint64_t v) {
    // The largest 64-bit value has 20 decimal digits. They are filled in from the end, as the
    // lowest digit comes out first.
    char tmp[20];
    std::size_t i = sizeof tmp;
    do {
      tmp[--i] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    put({tmp + i, sizeof tmp - i});
  }
  // Capital hexadecimal digits, at least min_digits of them.
  void put_hex(std::uint64_t v, std::size_t min_digits) {
    char tmp[16];
    std::size_t i = sizeof tmp;
    do {
      tmp[--i] = "0123456789ABCDEF"[v & 0xF];
      v >>= 4;
    } while (v != 0);
    while (sizeof tmp - i < min_digits && i > 0) tmp[--i] = '0';
    put({tmp + i, sizeof tmp - i});
  }
  void flush() {
    if (fd_ < 0) return;
    for (std::size_t done = 0; done < len_;) {
      ssize_t n = ::write(fd_, buf_.data() + done, len_ - done);
      // A signal interrupted the call before anything was written, so the same bytes are tried
      // again.
      if (n < 0 && errno == EINTR) continue;
      // On a real write error the rest of the buffer is dropped; the length still goes back to 0,
      // so put can go on and does not loop on a full buffer.
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    len_ = 0;
  }
  std::size_t size() const { return len_; }

 private:
  std::span<char> buf_;
  int fd_;
  std::size_t len_ = 0;
  bool cut_ = false;
};

std::uint64_t now_ms_signal_safe() {
  timespec ts{};
  if (::clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

std::string thread_name() {
  // On Linux the first thread's id equals the process id.
  if (::gettid() == ::getpid()) return "main";
  char name[64] = {};
  // Linux threads inherit the main thread's name: only a name set for the thread counts.
  if (::pthread_getname_np(::pthread_self(), name, sizeof name) == 0 && name[0] != '\0' &&
      name != g_main_thread_name) {
    return unicode::escape_controls(name);
  }
  return "?";
}

// "binary(mangled+0x1f) [0x...]" with the name demangled.
std::string describe_frame(const char* symbol) {
  std::string_view text(symbol);
  std::size_t open = text.find('('), plus = text.find('+', open);
  // A frame without a symbol name, "binary(+0x1f) [0x...]", has its "+" right after the bracket
  // and is returned as it is.
  if (open == std::string_view::npos || plus == std::string_view::npos || plus == open + 1) {
    return std::string(text);
  }
  std::string mangled(text.substr(open + 1, plus - open - 1));
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  // Names that are not mangled C++, such as plain C functions, fail here and keep their original
  // text.
  if (status != 0 || plain == nullptr) return std::string(text);
  std::string out = fmt::format("{}({}{}", text.substr(0, open), plain, text.substr(plus));
  std::free(plain);
  return out;
}

std::string backtrace_text() {
  void* frames[64];
  int n = ::backtrace(frames, 64);
  char** symbols = ::backtrace_symbols(frames, n);
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += '\n';
    out += fmt::format("{:>4}: {}", i, symbols != nullptr ? describe_frame(symbols[i]) : fmt::format("{}", frames[i]));
  }
  // backtrace_symbols returns the pointers and the strings in one block, so this single call frees
  // them all.
  std::free(symbols);
  return out;
}

[[noreturn]] void on_terminate() {
  std::exception_ptr current = std::current_exception();
  std::string message = "std::terminate";
  bool reported = false;
  if (current) {
    try {
      // Throwing the stored exception again is how its type and message are reached.
      std::rethrow_exception(current);
    } catch (const Panic&) {
      reported = true;  // its hook ran where it was raised
    } catch (const std::exception& e) {
      message = fmt::format("uncaught exception: {}", e.what());
    } catch (...) {
      message = "uncaught exception";
    }
  }
  if (!reported) run_panic_hook({message, "?", 0, 0});
  // The panic is reported: the abort that ends the process is not a second crash.
  std::signal(SIGABRT, SIG_DFL);
  std::abort();
}

std::uintptr_t faulting_instruction(const siginfo_t* info, void* context) {
#if defined(__x86_64__)
  if (context != nullptr) {
    // The program counter names the code that failed; si_addr, for a bad memory access, is the
    // data address it touched.
    return static_cast<std::uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
  }
#elif defined(__aarch64__)
  if (context != nullptr) return static_cast<ucontext_t*>(context)->uc_mcontext.pc;
#endif
  return info != nullptr ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
}

// `path` points into the line that was parsed and is valid only until that buffer is filled again.
struct MapsLine {
  std::uintptr_t start = 0, end = 0, offset = 0;
  std::string_view path;
};

// Takes the leading lower-case hex digits off `s` and stops at the first other character:
// "7f00-8f00" gives 0x7f00 and leaves "-8f00". False when there is no digit.
bool parse_hex(std::string_view& s, std::uintptr_t& out) {
  std::size_t i = 0;
  out = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    unsigned d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 16u;
    if (d == 16) break;
    out = out * 16 + d;
  }
  s.remove_prefix(i);
  return i > 0;
}

// Skips one space-separated field and the spaces after it.
void skip_field(std::string_view& s) {
  while (!s.empty() && s.front() != ' ') s.remove_prefix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
}

// "start-end perms offset dev inode   path"
bool parse_maps_line(std::string_view s, MapsLine& out) {
  if (!parse_hex(s, out.start) || s.empty() || s.front() != '-') return false;
  s.remove_prefix(1);
  if (!parse_hex(s, out.end)) return false;
  skip_field(s);  // the rest of the range
  skip_field(s);  // perms
  if (!parse_hex(s, out.offset)) return false;
  skip_field(s);  // the rest of the offset
  skip_field(s);  // dev
  skip_field(s);  // inode
  out.path = s;
  return true;
}

}  // namespace

void set_crash_log(const std::filesystem::path& log_file) {
  const std::string& text = log_file.native();
  // A path that does not fit with its closing zero is ignored, and the one set before stays in
  // force.
  if (text.size() >= sizeof g_log_path) return;
  std::memcpy(g_log_path, text.c_str(), text.size() + 1);
}

void write_crash_report(std::string_view kind, std::string_view details) {
  unsigned n = g_reports.fetch_add(1);
  if (n >= kMaxCrashReports || g_log_path[0] == '\0') return;
  // Append mode puts each write at the end of the file, so reports and other writers do not
  // overwrite one another.
  int fd = ::open(g_log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char small[512];
  // exchange returns the old value: false means this thread has just claimed the large buffer, and
  // others use the one on their stack until it is released.
  bool big = !g_buffer_busy.exchange(true, std::memory_order_acquire);
  Writer w(big ? std::span<char>(g_buffer) : std::span<char>(small), fd);
  w.put("\n===== ");
  w.put_dec(now_ms_signal_safe());
  w.put(" ");
  w.put(kind);
  w.put(" (Talvo ");
  w.put(kVersion);
  w.put(", lần ");
  w.put_dec(n + 1);
  w.put(") =====\n");
  w.put(details);
  w.put("\n-- việc làm gần nhất --\n");
  recent_actions().try_visit([&](std::string_view note) {
    w.put(note);
    w.put("\n");
  });
  w.put("=====\n");
  w.flush();
  // Released only after the flush, or another thread could overwrite text not yet written.
  if (big) g_buffer_busy.store(false, std::memory_order_release);
  ::close(fd);
}

void panic_hook(const PanicInfo& info) {
  // Only saves the work of a backtrace that would be thrown away; the counting itself is done in
  // write_crash_report.
  if (g_reports.load() >= kMaxCrashReports) return;
  std::string details = fmt::format("luồng {}: panicked at {}:{}:{}:\n{}\n{}", thread_name(), info.file, info.line,
                                    info.column, unicode::escape_controls(info.message), backtrace_text());
  write_crash_report(kPanicKind, details);
}

std::uint32_t exception_code(int signal, int si_code) {
  switch (signal) {
    case SIGSEGV: return 0xC0000005;  // access violation
    case SIGBUS: return si_code == BUS_ADRALN ? 0x80000002 : 0xC0000006;  // misalignment, in-page error
    case SIGILL: return si_code == ILL_PRVOPC || si_code == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGFPE:
      switch (si_code) {
        case FPE_INTDIV: return 0xC0000094;
        case FPE_INTOVF: return 0xC0000095;
        case FPE_FLTDIV: return 0xC000008E;
        case FPE_FLTOVF: return 0xC0000091;
        case FPE_FLTUND: return 0xC0000093;
        case FPE_FLTRES: return 0xC000008F;
        default: return 0xC0000090;  // invalid operation
      }
    case SIGABRT: return 0xC0000409;  // fail-fast
    default: return 0;
  }
}

// Reads the process's memory map with plain system calls and puts lines together across reads, as
// a chunk may end in the middle of one. On success it gives the path of the file mapped at
// `address`, cut to the size of `path`, and the base to subtract.
bool find_module(std::uintptr_t address, std::span<char> path, std::size_t* path_len, std::uintptr_t* base) {
  int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The first mapping of a file (offset 0) is where it is loaded; its other mappings follow.
  char loaded_path[4096];
  std::size_t loaded_len = 0;
  std::uintptr_t loaded_at = 0;
  char line[4096 + 128];
  std::size_t len = 0;
  bool overlong = false, found = false, done = false;
  char chunk[4096];
  while (!done) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got && !done; ++i) {
      if (chunk[i] != '\n') {
        if (len < sizeof line) line[len++] = chunk[i];
        else overlong = true;
        continue;
      }
      MapsLine m;
      if (!overlong && parse_maps_line({line, len}, m)) {
        bool is_file = !m.path.empty() && m.path.front() == '/';
        // Remembered until the next file starts, because the code of a library often lies in a
        // later mapping than its offset 0.
        if (is_file && m.offset == 0 && m.path.size() <= sizeof loaded_path) {
          std::memcpy(loaded_path, m.path.data(), m.path.size());
          loaded_len = m.path.size();
          loaded_at = m.start;
        }
        if (address >= m.start && address < m.end) {
          done = true;
          if (is_file) {
            found = true;
            // If the file's first mapping was seen, its start is the base. Otherwise the base is
            // worked out: a mapping at 0x7000 with offset 0x2000 gives 0x5000.
            bool same = m.path == std::string_view(loaded_path, loaded_len);
            *base = same ? loaded_at : m.start - m.offset;
            *path_len = std::min(m.path.size(), path.size());
            std::memcpy(path.data(), m.path.data(), *path_len);
          }
        }
      }
      len = 0;
      overlong = false;
    }
  }
  ::close(fd);
  return found;
}

std::size_t format_native_details(std::span<char> out, std::uint32_t code, std::string_view module,
                                  std::uintptr_t offset, std::uintptr_t address) {
  // No descriptor is given, so text that does not fit is cut and nothing is written to a file
  // here.
  Writer w(out);
  w.put("mã lỗi 0x");
  w.put_hex(code, 8);
  w.put(" tại ");
  w.put(module);
  w.put("+0x");
  w.put_hex(offset, 1);
  w.put(" (địa chỉ 0x");
  w.put_hex(address, 1);
  w.put(")");
  if (code == 0xC0000006) w.put("\nổ đĩa chứa Talvo không đọc được đúng lúc (ổ ngoài ngủ / bị rút / lỗi)");
  return w.size();
}

void native_crash_filter(int signal, siginfo_t* info, void* context) {
  int saved_errno = errno;
  std::uint32_t code = exception_code(signal, info != nullptr ? info->si_code : 0);
  std::uintptr_t address = faulting_instruction(info, context);
  char module[4096];
  std::size_t module_len = 0;
  // Stays 0 when no module is found; the report then shows "?" and the full address as the offset.
  std::uintptr_t base = 0;
  std::string_view module_text = "?";
  if (address != 0 && find_module(address, module, &module_len, &base)) module_text = {module, module_len};
  char details[4096 + 256];
  std::size_t n = format_native_details(details, code, module_text, address - base, address);
  write_crash_report(kNativeCrashKind, {details, n});
  // The crash goes on as if nobody had looked: the default action ends the process.
  std::signal(signal, SIG_DFL);
  ::raise(signal);
  // The raised signal is blocked while its own handler runs, so it takes effect when this function
  // returns.
  errno = saved_errno;
}

void install_crash_hooks() {
  static std::once_flag once;
  std::call_once(once, [] {
    char name[64] = {};
    // thread_name compares against this, so the first call should come from the main thread.
    if (::pthread_getname_np(::pthread_self(), name, sizeof name) == 0) g_main_thread_name = name;
    recent_actions();  // made now, never first inside a signal handler
    set_panic_hook(&panic_hook);
    std::set_terminate(&on_terminate);

    // A stack overflow leaves no room for a handler on the normal stack. The memory is static
    // because it must last as long as the handler, and the setting applies to the calling thread.
    static char alt_stack[256 * 1024];
    stack_t ss{};
    ss.ss_sp = alt_stack;
    ss.ss_size = sizeof alt_stack;
    ::sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_sigaction = &native_crash_filter;
    // SA_RESETHAND restores the default action on entry, so a second fault of the same kind inside
    // the handler ends the process and does not loop.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : kCrashSignals) ::sigaction(sig, &sa, nullptr);
  });
}

void reset_crash_count_for_testing() { g_reports.store(0); }

}  // namespace talvo_browser::core::ipc
