#pragma once
// Extended attributes of files and the local calendar date.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/desktop.h"

namespace talvo_browser::platform::posix {

// setxattr; the system's error text when the filesystem refuses (no xattrs, read-only, ...).
Result<void> set_file_attribute(const std::string& path, std::string_view name, std::string_view value);
// The attribute's value, or nothing.
std::optional<std::string> file_attribute(const std::string& path, std::string_view name);

// The date in the local time zone at that instant.
LocalDate local_date(std::int64_t unix_ms);

}  // namespace talvo_browser::platform::posix
