#pragma once
// Base64 text for byte buffers.

#include <optional>
#include <string>
#include <string_view>

namespace talvo_browser::core::base64 {

// The bytes of standard Base64 (RFC 4648 section 4) in its canonical form only: a multiple
// of four characters, "=" only as the last one or two, and the bits that padding leaves
// over zero. Anything else is none.
std::optional<std::string> decode_canonical(std::string_view text);

}  // namespace talvo_browser::core::base64
