/*
 * Decodes "data:" addresses and picks the file name for a saved picture. image_file_name takes a
 * base name from the address and a type from the leading bytes; where the two disagree, the bytes
 * win. Names pass through safe_file_name and fit_file_name, so the naming rules stay in one place.
 * percent_decode_bytes serves both the address segments and the data that is not Base64.
 */
#include "core/downloads/pictures.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/base64/base64.h"
#include "core/downloads/names.h"
#include "core/hex.h"
#include "core/text.h"
#include "core/unicode.h"
#include "url/url.h"

namespace talvo_browser::core::downloads {
namespace {

bool bytes_at(std::string_view bytes, std::size_t at, std::string_view magic) {
  // The size test must come first, because substr throws when the position is past the end.
  return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
}

// Searches instead of comparing at the start, since an XML prolog or a comment may come before the
// tag.
bool has_svg_tag(std::string_view bytes) {
  return text::ascii_lowercase(bytes.substr(0, 512)).find("<svg") != std::string::npos;
}

constexpr std::array<std::string_view, 13> kPictureExtensions{"jpeg", "webp", "avif", "jfif", "heic", "tiff", "png",
                                                              "jpg",  "gif",  "bmp",  "ico",  "svg",  "tif"};

// Expects small letters; image_file_name folds the extension first.
bool is_picture_extension(std::string_view ext) {
  return std::find(kPictureExtensions.begin(), kPictureExtensions.end(), ext) != kPictureExtensions.end();
}

// The last non-empty segment of an absolute address's path, decoded and made safe.
std::string base_name(std::string_view address) {
  if (address.starts_with("data:")) return {};
  std::optional<url::Url> parsed = url::Url::parse(address);
  if (!parsed || !parsed->pathname().starts_with('/')) return {};
  std::string_view path = parsed->pathname();
  while (path.ends_with('/')) path.remove_suffix(1);
  std::string_view segment = path.substr(path.rfind('/') + 1);
  // Decoded before it is made safe, so that an encoded separator is caught: "a%2Fb.png" becomes
  // "a/b.png" and then "a_b.png".
  return safe_file_name(unicode::lossy_utf8(percent_decode_bytes(segment)));
}

}  // namespace

std::string percent_decode_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    int hi = 0, lo = 0;
    // Both digits must exist, so a "%4" at the end stays as it is. "%41" gives 4 * 16 + 1 = 65,
    // the letter "A".
    if (text[i] == '%' && i + 2 < text.size() && (hi = hex::digit_value(text[i + 1])) >= 0 &&
        (lo = hex::digit_value(text[i + 2])) >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<std::string> decode_data_url(std::string_view address) {
  if (!address.starts_with("data:")) return std::nullopt;
  std::string_view rest = address.substr(5);
  std::size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view header = rest.substr(0, comma);
  std::string_view data = rest.substr(comma + 1);
  if (!header.ends_with(";base64")) return percent_decode_bytes(data);

  std::string compact;
  compact.reserve(data.size());
  for (std::size_t pos = 0; pos < data.size();) {
    // Goes by code point so that multi-byte white space is removed too; ill-formed bytes are kept
    // for base64::decode to judge.
    unicode::CodePoint c = unicode::code_point_at(data, pos);
    if (!(c.valid && unicode::is_white_space(c.code))) compact.append(data.substr(pos, c.len));
    pos += c.len;
  }
  return base64::decode(compact);
}

std::optional<std::string_view> picture_type(std::string_view b) {
  if (bytes_at(b, 0, "\x89PNG")) return "png";
  if (bytes_at(b, 0, "\xFF\xD8\xFF")) return "jpg";
  if (bytes_at(b, 0, "GIF8")) return "gif";
  // Other formats, such as WAV and AVI, begin with "RIFF" as well, so the form name at offset 8
  // decides.
  if (b.size() >= 12 && bytes_at(b, 0, "RIFF") && bytes_at(b, 8, "WEBP")) return "webp";
  // Bytes 0 to 3 hold a box length that varies. MP4 video has "ftyp" here too, hence the check of
  // the brand.
  if (b.size() >= 12 && bytes_at(b, 4, "ftyp") && (bytes_at(b, 8, "avif") || bytes_at(b, 8, "avis"))) return "avif";
  if (bytes_at(b, 0, "BM")) return "bmp";
  // The length is explicit because a plain literal would end at its first NUL, and the empty text
  // left would match any data.
  if (bytes_at(b, 0, std::string_view("\0\0\1\0", 4))) return "ico";
  // Last, as it is a loose text search and the fixed signatures should win.
  if (has_svg_tag(b)) return "svg";
  return std::nullopt;
}

std::string image_file_name(std::string_view address, std::string_view first_bytes) {
  std::string base = base_name(address);
  // The cut may take the extension off a long name; the code below then adds one.
  std::string name = base.empty() ? std::string(kDefaultPictureName) : unicode::first_chars(base, 120);
  NameParts parts = split_name(name);
  std::string ext = parts.extension ? text::ascii_lowercase(*parts.extension) : std::string();
  const bool known = parts.extension && is_picture_extension(ext);

  std::string result;
  if (std::optional<std::string_view> type = picture_type(first_bytes)) {
    // An unknown extension stays in the name, a wrong picture extension is replaced: for PNG data
    // "photo.php" becomes "photo.php.png" and "a.gif" becomes "a.png".
    if (!known) result = fmt::format("{}.{}", name, *type);
    else if (ext == *type || (*type == "jpg" && (ext == "jpeg" || ext == "jfif"))) result = name;
    else result = fmt::format("{}.{}", parts.stem, *type);
  } else {
    result = known ? name : name + ".jpg";
  }
  // Still needed after the cut to 120 characters, which can take up to 480 bytes in UTF-8.
  return fit_file_name(result);
}

}  // namespace talvo_browser::core::downloads
