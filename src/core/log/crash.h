#pragma once
// Crash reports: a section appended to talvo.log for a panic of the program's own or for a
// fatal signal that nothing handles, at most 10 per process:
//
//   (line feed)
//   ===== {ms} {PANIC | NATIVE CRASH} (Talvo {version}, lần {n}) =====
//   {details}
//   -- việc làm gần nhất --
//   {every recent-action note, oldest first}
//   =====
//
// Everything on the way from a signal to the file is async-signal-safe.

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "core/log/panic.h"

namespace talvo_browser::core::ipc {

inline constexpr std::string_view kPanicKind = "PANIC";
inline constexpr std::string_view kNativeCrashKind = "NATIVE CRASH";
inline constexpr unsigned kMaxCrashReports = 10;

// The file crash sections are appended to (init_logging sets talvo.log). Until it is set,
// reports are counted but not written.
void set_crash_log(const std::filesystem::path& log_file);

// Appends one section through a handle of its own (not the logger's lock). The eleventh
// and later reports of a process are not written. Never fails visibly.
void write_crash_report(std::string_view kind, std::string_view details);

// Writes a "PANIC" report: "luồng {thread}: panicked at {file}:{line}:{column}:", a line
// feed, the message, a line feed and the backtrace of the calling thread.
void panic_hook(const PanicInfo& info);

// The exception code a crash by this signal carries in the report: 0xC0000005 for a
// segmentation fault, 0xC0000006 for a bus error on a mapped file (the drive holding it
// failed), 0xC000001D for an illegal instruction, the divide and overflow codes for
// arithmetic faults, 0xC0000409 for an abort.
std::uint32_t exception_code(int signal, int si_code);

// The mapped file that holds the address, from /proc/self/maps: its path (cut to fit) and
// the address it is loaded at. False when the address is in no mapped file.
bool find_module(std::uintptr_t address, std::span<char> path, std::size_t* path_len,
                 std::uintptr_t* base);

// "mã lỗi 0x{code:08X} tại {module}+0x{offset:X} (địa chỉ 0x{address:X})", with a second line
// about the program's drive for 0xC0000006. Returns the length written (cut to fit).
std::size_t format_native_details(std::span<char> out, std::uint32_t code, std::string_view module,
                                  std::uintptr_t offset, std::uintptr_t address);

// The signal handler: writes a "NATIVE CRASH" report for the faulting instruction, then lets
// the signal take its default course (the process ends as it would have).
void native_crash_filter(int signal, siginfo_t* info, void* context);

// Installs the panic hook, a terminate handler that reports uncaught exceptions as panics,
// and native_crash_filter for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate
// stack (so that a stack overflow of the calling thread is reported too). Once per process.
void install_crash_hooks();

void reset_crash_count_for_testing();

}  // namespace talvo_browser::core::ipc
