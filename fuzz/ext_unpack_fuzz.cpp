// A ZIP archive of any content, unpacked into a temporary folder: whatever it does, nothing
// appears beside the target, and inside it there are only plain files and folders.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "core/extensions/package.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using namespace talvo_browser::core::extensions;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fs::path root = talvo_browser::fuzz::empty_folder();
  fs::path target = root / "t";
  (void)unpack_zip(std::string_view(reinterpret_cast<const char*>(data), size), target);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    if (entry.path() != target) std::abort();
  }
  if (!fs::exists(target)) return 0;
  for (auto it = fs::recursive_directory_iterator(target, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    auto status = it->symlink_status(ec);
    if (!fs::is_regular_file(status) && !fs::is_directory(status)) std::abort();
  }
  return 0;
}
