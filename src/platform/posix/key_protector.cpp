/*
 * Wraps the vault key for storage and unwraps it again. With a keyring, each wrap draws a new
 * random secret, keeps it in the keyring under a random id, and returns the id with the key
 * encrypted under that secret. Without a keyring, or when it refuses the secret, the key itself is
 * returned behind a different marker and a warning is logged. Unwrapping follows the marker, so
 * the sealed form needs the keyring entry that was made with it.
 */
#include "platform/posix/key_protector.h"

#include <openssl/crypto.h>

#include <fmt/format.h>

#include "core/hex.h"
#include "core/log/log.h"

namespace talvo_browser::platform::posix {
namespace {

constexpr std::string_view kTarget = "talvo_browser::platform::posix::key_protector";
// vault.key forms: the key sealed under a keyring secret (followed by the secret's id and the
// sealed key), or the bare key.
constexpr std::string_view kSealedForm = "TVKS1";
constexpr std::string_view kBareForm = "TVKP1";
constexpr std::size_t kIdBytes = 16;

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void warn_bare() {
  core::log::warn(kTarget,
                  "khoá mã hoá chỉ được bảo vệ bằng quyền truy cập tệp (vault.key 0600 trong thư mục 0700), "
                  "không có kho khoá của hệ thống");
}

}  // namespace

Result<std::string> UserKeyProtector::protect(const core::vault::Key& key) {
  if (keyring_ != nullptr) {
    std::array<std::uint8_t, kIdBytes> id;
    core::vault::Key secret;
    core::vault::random_bytes(id);
    core::vault::random_bytes(secret);
    std::string id_hex = core::hex::encode(as_text(id)), secret_hex = core::hex::encode(as_text(secret));
    // The secret goes into the keyring before anything is sealed, so a sealed result is returned
    // only once the keyring has accepted what opens it.
    auto stored = keyring_->store(id_hex, secret_hex);
    OPENSSL_cleanse(secret_hex.data(), secret_hex.size());
    if (stored) {
      std::string sealed = core::vault::encrypt_with(secret, as_text(key));
      OPENSSL_cleanse(secret.data(), secret.size());
      return std::string(kSealedForm) + id_hex + sealed;
    }
    OPENSSL_cleanse(secret.data(), secret.size());
    core::log::warn(kTarget, "kho khoá của hệ thống không nhận khoá: {}", stored.error().chain_form());
  }
  warn_bare();
  return std::string(kBareForm) + std::string(as_text(key));
}

Result<std::string> UserKeyProtector::unprotect(std::string_view stored) {
  if (stored.starts_with(kBareForm)) {
    warn_bare();
    return std::string(stored.substr(kBareForm.size()));
  }
  // Hex doubles the id to 32 characters, so with the 5-character marker at least 37 are needed;
  // the substr calls below rely on this.
  if (!stored.starts_with(kSealedForm) || stored.size() < kSealedForm.size() + 2 * kIdBytes) {
    return fail("vault.key không ở dạng đã biết", ErrorKind::InvalidData);
  }
  std::string_view id = stored.substr(kSealedForm.size(), 2 * kIdBytes);
  if (keyring_ == nullptr) return fail("không có kho khoá của hệ thống để mở vault.key");
  auto secret_hex = keyring_->lookup(id);
  if (!secret_hex) return std::unexpected(std::move(secret_hex).error().context("kho khoá của hệ thống không mở được vault.key"));
  auto secret_bytes = core::hex::decode(*secret_hex);
  OPENSSL_cleanse(secret_hex->data(), secret_hex->size());
  core::vault::Key secret;
  // The size must match exactly before the copy, since the key's length is fixed and the keyring's
  // text could decode to any length.
  bool decoded = secret_bytes && secret_bytes->size() == secret.size();
  if (decoded) std::copy(secret_bytes->begin(), secret_bytes->end(), secret.begin());
  if (secret_bytes) OPENSSL_cleanse(secret_bytes->data(), secret_bytes->size());
  if (!decoded) return fail("bí mật trong kho khoá bị hỏng", ErrorKind::InvalidData);
  std::string_view sealed = stored.substr(kSealedForm.size() + 2 * kIdBytes);
  // A bare key here would be read as plain bytes: only the sealed form is accepted.
  if (!core::vault::is_encrypted(sealed)) return fail("vault.key không ở dạng đã biết", ErrorKind::InvalidData);
  auto key = core::vault::decrypt_with(secret, sealed);
  OPENSSL_cleanse(secret.data(), secret.size());
  return key;
}

core::vault::KeyProtector& user_key_protector() {
  // Declared before the protector, which keeps only a raw pointer to it: statics are destroyed in
  // reverse order, so the keyring outlives its user. A null keyring selects the bare form.
  static std::unique_ptr<SecretStore> keyring = secret_service();
  static UserKeyProtector protector(keyring.get());
  return protector;
}

}  // namespace talvo_browser::platform::posix
