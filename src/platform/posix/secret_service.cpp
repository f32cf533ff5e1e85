// The desktop keyring through libsecret.

#include <libsecret/secret.h>

#include <string>

#include "platform/posix/key_protector.h"

namespace talvo_browser::platform::posix {
namespace {

// store and lookup must share this schema: its name and the "key-id" attribute are what an item is
// found by. The null name ends the attribute list.
const SecretSchema* schema() {
  static const SecretSchema s = {
      "org.talvo.Browser.DataKey",
      SECRET_SCHEMA_NONE,
      {{"key-id", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// Takes ownership of the error and frees it, so the caller must not use it afterwards. A missing
// error or message gives "?" as the text.
Error take(GError* error, std::string_view what) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : "?";
  if (error != nullptr) g_error_free(error);
  return Error(std::string(what) + ": " + text);
}

class LibSecretStore final : public SecretStore {
 public:
  Result<void> store(std::string_view id, std::string_view secret) override {
    // The library wants NUL-terminated strings, which a string_view does not promise. The secret
    // must hold no NUL byte itself, or it would be cut there.
    std::string id_text(id), secret_text(secret);
    GError* error = nullptr;
    gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Talvo Browser",
                                             secret_text.c_str(), nullptr, &error, "key-id", id_text.c_str(),
                                             nullptr);
    if (!ok) return std::unexpected(take(error, "Secret Service"));
    return {};
  }

  Result<std::string> lookup(std::string_view id) override {
    std::string id_text(id);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "key-id", id_text.c_str(), nullptr);
    // A null result has two meanings, so the error is looked at first: with one the call failed,
    // without one no item matches.
    if (error != nullptr) return std::unexpected(take(error, "Secret Service"));
    if (found == nullptr) return fail("Secret Service: không có khoá này", ErrorKind::NotFound);
    std::string secret(found);
    // Released with the library's own function, which clears the memory first; the returned string
    // is a separate copy.
    secret_password_free(found);
    return secret;
  }
};

}  // namespace

std::unique_ptr<SecretStore> secret_service() { return std::make_unique<LibSecretStore>(); }

}  // namespace talvo_browser::platform::posix
