#pragma once
// Loading (or, the first time, making) the data key kept in the data directory.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/clock.h"
#include "core/vault/vault.h"

namespace talvo_browser::core::vault {

namespace keeper {

// The key file's name in the data directory.
inline constexpr std::string_view kKeyFile = "vault.key";
// Every form of the protected key takes a few hundred bytes at most: a larger vault.key is
// not one, and is not read on.
inline constexpr std::size_t kMaxKeyFileBytes = 4096;

// Reads vault.key in the data directory and unprotects it. Only when vault.key does not exist
// is a new key made, protected and written (through vault.key.tmp). Any other failure, and a
// key file that cannot be opened, gives no key for this process and leaves the file as it is:
// the files encrypted with it stay readable once the key can be opened again.
std::optional<Key> load_or_create_key(const fs::path& data_dir, KeyProtector* protector,
                                      const Clock& clock);

}  // namespace keeper

}  // namespace talvo_browser::core::vault
