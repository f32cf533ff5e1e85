#pragma once
// The bytes of a "data:" address and the name a saved picture gets.

#include <optional>
#include <string>
#include <string_view>

namespace talvo_browser::core::downloads {

inline constexpr std::string_view kDefaultPictureName = "hình ảnh";

// Every "%" followed by two hexadecimal digits (either case) as that byte; every other byte,
// "+" included, as it is.
std::string percent_decode_bytes(std::string_view text);

// The bytes that a "data:" address carries (the prefix and ";base64" are case-sensitive; only
// the first comma ends the header): canonical Base64 with white space removed, or the data
// percent-decoded. None for another address, one without a comma, or Base64 that does not
// decode.
std::optional<std::string> decode_data_url(std::string_view address);

// The picture type of the first bytes ("png", "jpg", "gif", "webp", "avif", "bmp", "ico",
// "svg"), or none.
std::optional<std::string_view> picture_type(std::string_view first_bytes);

// The file name for a picture: the last segment of the address's path, percent-decoded and
// made safe, cut to 120 characters ("hình ảnh" when there is none), with the extension that
// its first bytes call for (jpg data keeps "jpeg" and "jfif"), or ".jpg" when neither the
// bytes nor the name tell a picture type.
std::string image_file_name(std::string_view address, std::string_view first_bytes);

}  // namespace talvo_browser::core::downloads
