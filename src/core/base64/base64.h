#pragma once
// Standard base64 (RFC 4648 alphabet, "=" padding), as public keys travel in manifests.

#include <optional>
#include <string>
#include <string_view>

namespace talvo_browser::core::base64 {

std::string encode(std::string_view bytes);

// The bytes of canonical base64 only: the length a multiple of four, padding only at the
// end, and the bits that padding leaves over all zero, so one byte string has one text.
std::optional<std::string> decode(std::string_view text);

}  // namespace talvo_browser::core::base64
