#pragma once
// Reading processes from a /proc tree. The root is a parameter so that a fixture tree can
// stand in for the system's.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/processes.h"

namespace talvo_browser::platform::posix {

// What the stat file of one process says.
struct ProcStat {
  std::uint32_t pid = 0;
  std::uint32_t parent = 0;
  std::uint64_t start_time = 0;  // field 22, clock ticks after boot
  std::uint64_t cpu_ticks = 0;   // user + system time, clock ticks
  std::string name;              // the short name between the parentheses
};

// Nothing when the process has gone or the file is malformed.
std::optional<ProcStat> read_stat(const std::filesystem::path& root, std::uint32_t pid);

// The process's entry; with figures also its private memory and CPU time. Nothing when its
// stat file cannot be read.
std::optional<ProcessEntry> read_entry(const std::filesystem::path& root, std::uint32_t pid, bool figures);

// `self` first, then every process below it, parents before their children; each with its
// figures.
std::vector<ProcessEntry> read_descendants(const std::filesystem::path& root, std::uint32_t self);

}  // namespace talvo_browser::platform::posix
