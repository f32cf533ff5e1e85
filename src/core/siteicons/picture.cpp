/*
 * Names a picture's kind from its leading bytes alone, and builds the raster test on that label.
 */
#include "core/siteicons/picture.h"

namespace talvo_browser::core::siteicons {

std::string_view sniff_mime(std::string_view b) {
  if (b.size() >= 4 && b.starts_with("\x89PNG")) return "image/png";
  if (b.size() >= 2 && b.starts_with("\xFF\xD8")) return "image/jpeg";
  if (b.size() >= 4 && b.starts_with("GIF8")) return "image/gif";
  if (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") return "image/webp";
  if (b.starts_with("<svg") || b.starts_with("<?xml")) return "image/svg+xml";
  return "image/x-icon";
}

bool is_image(std::string_view bytes) {
  std::string_view mime = sniff_mime(bytes);
  if (mime == "image/png" || mime == "image/jpeg" || mime == "image/gif" || mime == "image/webp") return true;
  // The icon label is also the answer for unknown bytes, so it proves nothing by itself; the four
  // header bytes decide.
  return bytes.size() >= 4 && bytes.starts_with(std::string_view("\0\0\1\0", 4));
}

}  // namespace talvo_browser::core::siteicons
