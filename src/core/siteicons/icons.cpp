#include "core/siteicons/icons.h"

#include <openssl/evp.h>

#include "core/hex.h"
#include "core/paths/paths.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/vault/vault.h"

namespace talvo_browser::core::siteicons {
namespace {

// 16 bytes: the text and its terminating zero.
constexpr std::string_view kDomain{"talvo site icon\0", 16};
constexpr std::size_t kMaxKeyBytes = 199;

bool key_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

}  // namespace

fs::path dir() { return paths::data_dir() / "site-icons"; }

std::optional<std::string> host_key(std::string_view host) {
  std::string_view rest = unicode::trim_white_space(host);
  while (rest.starts_with("www.")) rest.remove_prefix(4);
  std::string key = text::ascii_lowercase(rest);
  if (key.empty() || key.size() > kMaxKeyBytes || key.find("..") != std::string::npos) return std::nullopt;
  for (char c : key) {
    if (!key_char(c)) return std::nullopt;
  }
  return key;
}

std::optional<fs::path> icon_path(const fs::path& folder, std::string_view host) {
  std::optional<std::string> key = host_key(host);
  if (!key) return std::nullopt;
  std::string message;
  if (const std::optional<vault::Key> data_key = vault::key()) message.append(data_key->begin(), data_key->end());
  message.append(kDomain);
  message.append(*key);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(message.data(), message.size(), digest, &size, EVP_sha256(), nullptr) != 1) return std::nullopt;
  return folder / (hex::encode(std::string_view(reinterpret_cast<const char*>(digest), 16)) + ".img");
}

}  // namespace talvo_browser::core::siteicons
