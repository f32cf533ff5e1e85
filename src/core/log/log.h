#pragma once
// The logging front end every module writes through. The process entry installs the
// file logger as the sink; until then (and in tests that install none) lines go nowhere.

#include <fmt/format.h>

#include <string_view>

namespace talvo_browser::core::log {

enum class Level { Error, Warn, Info, Debug, Trace };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE"
std::string_view level_name(Level level);

// A sink receives whole messages; it does its own formatting and locking.
using Sink = void (*)(Level level, std::string_view target, std::string_view message);

// Installs the sink (nullptr removes it) and returns the one it replaced.
Sink set_sink(Sink sink);

// The level filter of the log: ERROR, WARN and INFO for every target, DEBUG only for the
// program's own targets (those beginning with "talvo"), TRACE never.
bool admits(Level level, std::string_view target);

// True when a line of this level and target would reach the sink (one is installed and the
// filter admits it); lets callers skip formatting work for lines that are dropped.
bool enabled(Level level, std::string_view target);

void write(Level level, std::string_view target, std::string_view message);

template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  if (enabled(Level::Error, target)) write(Level::Error, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  if (enabled(Level::Warn, target)) write(Level::Warn, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  if (enabled(Level::Info, target)) write(Level::Info, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  if (enabled(Level::Debug, target)) write(Level::Debug, target, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace talvo_browser::core::log
