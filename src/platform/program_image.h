#pragma once
// The mapped image of the running program, for keeping it in memory when it runs from a
// filesystem that may go to sleep or away (a removable or network drive).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace talvo_browser::platform {

// One mapping of the program file in this process.
struct ImageRegion {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  bool accessible = false;  // readable or executable (a guard or no-access mapping is not)
};

class ProgramImage {
 public:
  virtual ~ProgramImage() = default;
  // Whether the program file lives on the filesystem of the system's root; nothing when the
  // program's path cannot be had.
  virtual std::optional<bool> on_system_filesystem() = 0;
  // The mappings of the program file, in address order.
  virtual std::vector<ImageRegion> regions() = 0;
  virtual std::size_t page_size() const = 0;
  // Raises this process's limit of locked memory towards `wanted` bytes as far as it may go
  // and returns the limit in force.
  virtual std::uint64_t raise_lock_limit(std::uint64_t wanted) = 0;
  // Locks the pages in memory; false when the system refused.
  virtual bool lock(std::uintptr_t start, std::size_t length) = 0;
};

}  // namespace talvo_browser::platform
