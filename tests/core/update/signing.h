#pragma once
// A key pair made by the test, and manifests signed with it.

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "core/base64/base64.h"
#include "core/json/value.h"
#include "core/json/writer.h"
#include "core/update/manifest.h"

namespace talvo_browser::core::update::testing {

class TestSigner {
 public:
  TestSigner() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY* key = nullptr;
    if (ctx == nullptr || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key) != 1) {
      throw std::runtime_error("no test key");
    }
    EVP_PKEY_CTX_free(ctx);
    key_.reset(key);
    unsigned char raw[32];
    std::size_t len = sizeof raw;
    EVP_PKEY_get_raw_public_key(key, raw, &len);
    public_key_ = base64::encode(std::string(reinterpret_cast<const char*>(raw), len));
  }

  // Standard base64 of the public key, as the program carries it.
  const std::string& public_key() const { return public_key_; }

  std::string sign(const std::string& message) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char sig[64];
    std::size_t len = sizeof sig;
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_.get());
    EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(ctx);
    return base64::encode(std::string(reinterpret_cast<const char*>(sig), len));
  }

  // The manifest with its signature set.
  Manifest signed_copy(Manifest m) const {
    m.signature = sign(signed_message(m));
    return m;
  }

 private:
  struct Free {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  };
  std::unique_ptr<EVP_PKEY, Free> key_;
  std::string public_key_;
};

// latest.json text of the manifest (without "signature" when it has none).
inline std::string manifest_json(const Manifest& m) {
  json::Value files = json::Value::array();
  for (const auto& f : m.files) {
    files.push_back({{"name", f.name}, {"url", f.url}, {"size", f.size}, {"sha256", f.sha256}});
  }
  json::Value v = {{"version", m.version}, {"date", m.date}, {"notes", m.notes}, {"files", files}};
  if (!m.signature.empty()) v["signature"] = m.signature;
  return v.dump();
}

}  // namespace talvo_browser::core::update::testing
