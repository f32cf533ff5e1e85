// Package bytes of any content: the header reader refuses them or gives an archive that lies
// inside them, and the field reader always moves forward within its range.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/extensions/package.h"

using namespace talvo_browser::core::extensions;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto package = read_package(bytes)) {
    const char* begin = package->archive.data();
    if (package->archive.size() > 0 && (begin < bytes.data() || begin + package->archive.size() > bytes.data() + size)) {
      std::abort();
    }
    // A CRX is taken only with the key it proved; a CRX3's is the one its id names.
    if (package->format != PackageFormat::Zip && !package->key) std::abort();
    if (package->format == PackageFormat::Crx3 && !package->crx_id) std::abort();
  }
  std::string_view range = bytes;
  while (auto field = next_proto_field(range)) {
    if (field->bytes.data() < bytes.data() || field->bytes.data() + field->bytes.size() > range.data()) std::abort();
  }
  return 0;
}
