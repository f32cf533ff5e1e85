#pragma once
// Digests of byte buffers for names derived from data.

#include <string>
#include <string_view>

namespace talvo_browser::core::digest {

// The 32 bytes of SHA-256 of the bytes.
std::string sha256(std::string_view bytes);

// The same as 64 lowercase hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace talvo_browser::core::digest
