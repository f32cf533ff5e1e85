/*
 * Stores and reads extended attributes by path, and turns a millisecond timestamp into a local
 * calendar date.
 */
#include "platform/posix/file_attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fmt/format.h>

namespace talvo_browser::platform::posix {

Result<void> set_file_attribute(const std::string& path, std::string_view name, std::string_view value) {
  std::string key(name);
  if (::setxattr(path.c_str(), key.c_str(), value.data(), value.size(), 0) != 0) {
    // Copied at once, because the calls that build the message may change errno.
    int err = errno;
    return fail(fmt::format("{} (os error {})", std::strerror(err), err));
  }
  return {};
}

std::optional<std::string> file_attribute(const std::string& path, std::string_view name) {
  std::string key(name);
  // A zero size asks only for the value's length, so the buffer can be made to fit.
  ssize_t n = ::getxattr(path.c_str(), key.c_str(), nullptr, 0);
  if (n < 0) return std::nullopt;
  std::string value(static_cast<std::size_t>(n), '\0');
  n = ::getxattr(path.c_str(), key.c_str(), value.data(), value.size());
  if (n < 0) return std::nullopt;
  // The value may have become shorter between the two calls, so the second length decides.
  value.resize(static_cast<std::size_t>(n));
  return value;
}

LocalDate local_date(std::int64_t unix_ms) {
  std::time_t t = static_cast<std::time_t>(unix_ms / 1000);
  std::tm tm{};
  if (::localtime_r(&t, &tm) == nullptr) return {};
  // tm_year counts from 1900 and tm_mon from 0, so 124, 0, 5 becomes 2024, 1, 5.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

}  // namespace talvo_browser::platform::posix
