#include "core/digest.h"

#include <openssl/evp.h>

#include "core/hex.h"

namespace talvo_browser::core::digest {

std::string sha256(std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // SHA-256 of a buffer in memory cannot fail short of a broken library.
  if (EVP_Digest(bytes.data(), bytes.size(), out, &size, EVP_sha256(), nullptr) != 1) size = 0;
  return std::string(reinterpret_cast<const char*>(out), size);
}

std::string sha256_hex(std::string_view bytes) { return hex::encode(sha256(bytes)); }

}  // namespace talvo_browser::core::digest
