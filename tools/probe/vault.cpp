// vault-encrypt HEXKEY: bytes -> the encrypted-file form as hex.
// vault-decrypt HEXKEY: the form as hex -> the plain bytes as hex, or the error.
// HEXKEY is 64 hexadecimal digits, or "none" for a process without a key.

#include <algorithm>
#include <cctype>

#include "core/hex.h"
#include "core/vault/vault.h"
#include "probe.h"

namespace talvo_browser::probe {
namespace {

std::optional<std::optional<core::vault::Key>> key_argument(const std::vector<std::string>& args) {
  if (args.empty()) return std::nullopt;
  if (args[0] == "none") return std::optional<core::vault::Key>();
  auto bytes = core::hex::decode(args[0]);
  core::vault::Key key;
  if (!bytes || bytes->size() != key.size()) return std::nullopt;
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return std::optional(key);
}

Outcome encrypt(const std::string& input, const std::vector<std::string>& args) {
  auto key = key_argument(args);
  if (!key) return missing_argument("HEXKEY (64 hexadecimal digits or none)");
  return {core::hex::encode(*key ? core::vault::encrypt_with(**key, input) : input)};
}

Outcome decrypt(const std::string& input, const std::vector<std::string>& args) {
  auto key = key_argument(args);
  if (!key) return missing_argument("HEXKEY (64 hexadecimal digits or none)");
  std::string digits = input;
  std::erase_if(digits, [](unsigned char c) { return std::isspace(c); });
  auto bytes = core::hex::decode(digits);
  if (!bytes) return refused("the input is not hexadecimal");
  auto plain = core::vault::decrypt_with(*key, *bytes);
  if (!plain) return refused(plain.error().message());
  return {core::hex::encode(*plain)};
}

}  // namespace

TALVO_PROBE_DOMAIN("vault-encrypt", encrypt);
TALVO_PROBE_DOMAIN("vault-decrypt", decrypt);

}  // namespace talvo_browser::probe
