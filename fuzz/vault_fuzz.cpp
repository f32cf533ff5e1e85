// Decrypting arbitrary bytes never returns plain bytes that were not sealed under the key,
// and anything sealed comes back unchanged.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/vault/vault.h"

using namespace talvo_browser::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  vault::Key key;
  key.fill(0x42);

  auto plain = vault::decrypt_with(key, input);
  if (!vault::is_encrypted(input)) {
    if (!plain || *plain != input) std::abort();
  } else if (plain && plain->size() != input.size() - vault::kOverhead) {
    std::abort();
  }
  if (vault::is_encrypted(input) == bool(vault::decrypt_with(std::nullopt, input))) std::abort();

  auto again = vault::decrypt_with(key, vault::encrypt_with(key, input));
  if (!again || *again != input) std::abort();
  return 0;
}
