#pragma once
// Extension ids in what the user typed or pasted.

#include <optional>
#include <string>
#include <string_view>

namespace talvo_browser::core::extensions {

// An extension id: exactly 32 letters from "a" to "p" (a 16-byte digest, one letter a nibble).
bool is_extension_id(std::string_view text);

// The id in a pasted text (a store page address, a bare id, or a text holding one): the
// first maximal run of the letters "a" to "z" that is an extension id. Capitals and digits
// end a run, so an id written in capitals is not found.
std::optional<std::string> find_store_id(std::string_view text);

}  // namespace talvo_browser::core::extensions
