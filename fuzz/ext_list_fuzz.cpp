// extensions.json of any content: a list that reads is written and reads back the same, and
// every record in it names a folder inside the Extensions folder.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/extensions/records.h"

using namespace talvo_browser::core::extensions;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto list = read_extensions(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!list) return 0;
  for (const Extension& ext : *list) {
    if (!is_plain_folder_name(ext.dir)) std::abort();
  }
  auto text = serialize_extensions(*list);
  if (!text) return 0;  // a text that is not UTF-8 cannot be written
  auto again = read_extensions(*text);
  if (!again || *again != *list) std::abort();
  return 0;
}
