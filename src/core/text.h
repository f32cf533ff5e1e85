#pragma once
// Byte-level helpers for the names users type (groups, spaces, profiles) and for cutting
// texts, on top of core::unicode. Texts are UTF-8; nothing here splits a character.

#include <cstddef>
#include <string>
#include <string_view>

namespace talvo_browser::core::text {

// Drops the control characters (U+0000..U+001F, U+007F..U+009F) and keeps at most
// `limit` of the other characters, in order.
std::string drop_controls(std::string_view text, std::size_t limit);

// The largest character boundary at or below `pos` (text.size() when pos is beyond it).
std::size_t floor_char_boundary(std::string_view text, std::size_t pos);

}  // namespace talvo_browser::core::text
