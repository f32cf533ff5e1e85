// Any address, data: or not: its bytes decode or not, and the picture name made from the
// address and those bytes is one plain, short, valid file name.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/downloads/names.h"
#include "core/downloads/pictures.h"
#include "core/unicode.h"

using namespace talvo_browser::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view address(reinterpret_cast<const char*>(data), size);
  std::string bytes = downloads::decode_data_url(address).value_or(std::string(address.substr(0, 16)));
  std::string name = downloads::image_file_name(address, bytes);
  if (name.empty() || name.size() > downloads::kMaxNameBytes || !unicode::is_valid_utf8(name)) std::abort();
  if (name == "." || name == ".." || name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
    std::abort();
  }
  std::string safe = downloads::safe_file_name(address);
  if (safe.size() > downloads::kMaxNameBytes || !unicode::is_valid_utf8(safe) ||
      safe.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos || safe == "." || safe == "..") {
    std::abort();
  }
  return 0;
}
