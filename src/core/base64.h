#pragma once
// Standard base64 (RFC 4648 section 4), read strictly.

#include <optional>
#include <string>
#include <string_view>

namespace talvo_browser::core::base64 {

// The bytes of text in the canonical form only: a multiple of four characters of the
// standard alphabet, "=" only as the last one or two, and the bits that padding leaves over
// zero. Anything else (white space and line breaks included) is no value.
std::optional<std::string> decode_canonical(std::string_view text);

// The canonical form of the bytes.
std::string encode(std::string_view bytes);

}  // namespace talvo_browser::core::base64
