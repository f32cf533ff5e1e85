#pragma once
// The program's own fatal error: code that cannot go on calls panic(). The installed hook
// (the crash-report writer) sees it first, on the panicking thread; then the panic unwinds
// as a Panic exception, which the event loop's guard may contain and which ends the process
// anywhere else.

#include <cstdint>
#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace talvo_browser::core {

struct PanicInfo {
  std::string_view message;
  std::string_view file;  // "?" when the place is not known
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

using PanicHook = void (*)(const PanicInfo& info);

// Installs the hook (nullptr: none) and returns the one it replaced.
PanicHook set_panic_hook(PanicHook hook);

// Runs the hook, if any, for a failure that did not come through panic() (an uncaught
// exception met by a guard).
void run_panic_hook(const PanicInfo& info);

class Panic : public std::exception {
 public:
  explicit Panic(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

[[noreturn]] void panic(std::string_view message,
                        std::source_location where = std::source_location::current());

}  // namespace talvo_browser::core
