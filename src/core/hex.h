#pragma once
// Hexadecimal text for byte buffers.

#include <optional>
#include <string>
#include <string_view>

namespace talvo_browser::core::hex {

// Two lowercase digits per byte.
std::string encode(std::string_view bytes);

// The value of one hexadecimal digit (either case), or -1.
int digit_value(char c);

// The bytes of an even number of hexadecimal digits (either case), or none.
std::optional<std::string> decode(std::string_view digits);

}  // namespace talvo_browser::core::hex
