/*
 * Routes log lines to one process-wide sink held in an atomic pointer. The level filter runs
 * before the sink is called, so a sink receives only admitted lines.
 */
#include "core/log/log.h"

#include <atomic>

namespace talvo_browser::core::log {
namespace {
std::atomic<Sink> g_sink{nullptr};
constexpr std::string_view kOwnPrefix = "talvo";
}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "TRACE";
}

Sink set_sink(Sink sink) { return g_sink.exchange(sink); }

bool admits(Level level, std::string_view target) {
  if (level == Level::Trace) return false;
  if (level == Level::Debug) return target.starts_with(kOwnPrefix);
  return true;
}

bool enabled(Level level, std::string_view target) {
  return g_sink.load(std::memory_order_acquire) != nullptr && admits(level, target);
}

void write(Level level, std::string_view target, std::string_view message) {
  if (!enabled(level, target)) return;
  // The pointer is loaded again because another thread may have removed the sink since enabled()
  // looked. The value tested here is the one called.
  if (Sink sink = g_sink.load(std::memory_order_acquire)) sink(level, target, message);
}

}  // namespace talvo_browser::core::log
