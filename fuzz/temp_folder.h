#pragma once
// One private folder per fuzz process under /tmp, removed at exit; emptied per input.

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace talvo_browser::fuzz {

inline char g_folder[] = "/tmp/talvo-fuzz-XXXXXX";

inline void remove_folder() {
  std::error_code ec;
  std::filesystem::remove_all(g_folder, ec);
}

inline std::filesystem::path folder() {
  static const bool made = [] {
    if (::mkdtemp(g_folder) == nullptr) std::abort();
    std::atexit(&remove_folder);
    return true;
  }();
  (void)made;
  return g_folder;
}

// The folder, emptied.
inline std::filesystem::path empty_folder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder(), ec)) std::filesystem::remove_all(entry.path(), ec);
  return folder();
}

}  // namespace talvo_browser::fuzz
