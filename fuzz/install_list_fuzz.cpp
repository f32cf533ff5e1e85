// install.json of any content: it reads as a list of names or is refused, never crashes, and a
// list that reads is written back to text that reads as the same list. The names the clean-up
// would delete are plain ones only.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "setup/install.h"

using namespace talvo_browser;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto names = setup::read_install_list(bytes);
  if (!names) return 0;
  auto text = setup::write_install_list(*names);
  if (!text) std::abort();
  auto again = setup::read_install_list(*text);
  if (!again || *again != *names) std::abort();
  for (const std::string& name : *names) {
    if (setup::is_safe_file_name(name) &&
        (name.empty() || name.front() == '.' || name.find("..") != std::string::npos || name.find('/') != std::string::npos)) {
      std::abort();
    }
  }
  return 0;
}
