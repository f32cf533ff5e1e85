#pragma once
// Protection of the data key for the current user. With a desktop keyring (the Secret
// Service), vault.key holds the key sealed under a secret that only the keyring hands out,
// and only to this user's session. Without one, vault.key holds the key itself and only its
// file permissions protect it; that is said in the log every time it is used.

#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/vault/vault.h"

namespace talvo_browser::platform::posix {

// Where the sealing secrets live.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual Result<void> store(std::string_view id, std::string_view secret) = 0;
  // NotFound when no secret is kept under the id.
  virtual Result<std::string> lookup(std::string_view id) = 0;
};

// The Secret Service of the user's session, through libsecret. Its calls fail when no
// keyring answers.
std::unique_ptr<SecretStore> secret_service();

class UserKeyProtector final : public core::vault::KeyProtector {
 public:
  // keyring may be null: the key is then protected by file permissions only.
  explicit UserKeyProtector(SecretStore* keyring) : keyring_(keyring) {}
  Result<std::string> protect(const core::vault::Key& key) override;
  Result<std::string> unprotect(std::string_view stored) override;

 private:
  SecretStore* keyring_;
};

// The protector the program uses (VaultKey::configure): the session's keyring when it
// answers, file permissions otherwise. Lives as long as the process.
core::vault::KeyProtector& user_key_protector();

}  // namespace talvo_browser::platform::posix
