/*
 * Reports a fatal error to the installed hook, then throws it as an exception.
 */
#include "core/log/panic.h"

#include <atomic>

namespace talvo_browser::core {
namespace {
std::atomic<PanicHook> g_hook{nullptr};
}  // namespace

PanicHook set_panic_hook(PanicHook hook) { return g_hook.exchange(hook); }

void run_panic_hook(const PanicInfo& info) {
  if (PanicHook hook = g_hook.load(std::memory_order_acquire)) hook(info);
}

void panic(std::string_view message, std::source_location where) {
  // The hook runs before the throw, while the panicking frames are still on the stack for a
  // backtrace.
  run_panic_hook({message, where.file_name(), where.line(), where.column()});
  throw Panic(std::string(message));
}

}  // namespace talvo_browser::core
