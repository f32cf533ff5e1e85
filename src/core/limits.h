#pragma once
// Site time limits, as far as the model needs them: the host key a limit is stored under.
// (The counting and the veil live with the window code, which calls this rule.)

#include <optional>
#include <string>
#include <string_view>

namespace talvo_browser::core::limits {

// The bare, lower-case host of a typed host or address ("www." and port, path and user
// information removed); none for text that names no public-looking host (no dot, an
// address of digits and dots, an empty label, a ".localhost" name, other characters).
std::optional<std::string> host_key(std::string_view text);

}  // namespace talvo_browser::core::limits
