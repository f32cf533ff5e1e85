#pragma once
// The plain text of a state file the program wrote, with the data key that a machine without a
// keyring keeps bare in vault.key.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/vault/vault.h"
#include "test_support.h"

namespace talvo_browser::testing {

inline std::optional<std::string> plain_state_file(const std::filesystem::path& data, const std::filesystem::path& file) {
  const std::string bytes = read_file(file);
  if (!core::vault::is_encrypted(bytes)) return bytes;
  const std::string stored = read_file(data / "vault.key");
  constexpr std::string_view kBare = "TVKP1";
  core::vault::Key key;
  if (!stored.starts_with(kBare) || stored.size() != kBare.size() + key.size()) return std::nullopt;
  std::copy(stored.begin() + kBare.size(), stored.end(), key.begin());
  auto plain = core::vault::decrypt_with(key, bytes);
  if (!plain) return std::nullopt;
  return *plain;
}

}  // namespace talvo_browser::testing
