// The file name and the name key of a media address, and what may be saved.

#include <fmt/format.h>

#include <array>

#include "core/downloads/names.h"
#include "core/downloads/pictures.h"
#include "core/mediafile/mediafile.h"
#include "core/text.h"
#include "core/unicode.h"
#include "url/url.h"

namespace talvo_browser::core::mediafile {
namespace {

constexpr std::array<std::string_view, 14> kMediaExtensions{".mp4", ".webm", ".mkv", ".mov",  ".m4v", ".ogv", ".mp3",
                                                            ".m4a", ".aac",  ".ogg", ".oga", ".opus", ".wav", ".flac"};


bool is_web_address(const url::Url& u) {
  return (u.scheme_type() == url::SchemeType::Http || u.scheme_type() == url::SchemeType::Https) &&
         !u.hostname().empty();
}

}  // namespace

std::string percent_decode(std::string_view text) {
  return unicode::lossy_utf8(downloads::percent_decode_bytes(text));
}

std::string media_file_name(std::string_view address, std::string_view kind) {
  std::string_view segment;
  std::optional<url::Url> parsed = url::Url::parse(address);
  if (parsed && parsed->pathname().starts_with('/')) {
    std::string_view path = parsed->pathname();
    // The path starts with "/", so rfind finds one; a path that ends in "/" leaves an empty
    // segment.
    segment = path.substr(path.rfind('/') + 1);
  }
  // Decoding comes before safe_file_name so that a character written as an escape, such as "%2F"
  // for a slash, is seen by it and does not turn up in the finished name.
  std::string name = unicode::first_chars(downloads::safe_file_name(percent_decode(segment)), 120);
  if (name.empty()) name = kind == "audio" ? "am-thanh" : "video";
  // Only the comparison uses the lower-case copy: "Clip.MP4" keeps its case and gets no second
  // extension.
  std::string lower = text::ascii_lowercase(name);
  for (std::string_view ext : kMediaExtensions)
    if (lower.ends_with(ext)) return downloads::fit_file_name(name);
  return downloads::fit_file_name(name + (kind == "audio" ? ".mp3" : ".mp4"));
}

// The kind is fixed to "video" so that the key depends on the address alone. An extension that
// media_file_name adds is cut off again below: "clip.bin" becomes "clip.bin.mp4", then the stem
// "clip.bin" and the key "clip-bin".
std::string media_name_key(std::string_view address) {
  std::string name = text::ascii_lowercase(media_file_name(address, "video"));
  std::string_view stem = name;
  if (std::size_t dot = stem.rfind('.'); dot != std::string_view::npos) stem = stem.substr(0, dot);
  std::string key;
  for (std::size_t i = 0; i < stem.size();) {
    if (!text::is_ascii_alnum(stem[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < stem.size() && text::is_ascii_alnum(stem[end])) ++end;
    std::string_view word = stem.substr(i, end - i);
    if (is_name_word(word)) {
      if (!key.empty()) key += '-';
      key += word;
    }
    i = end;
  }
  return key;
}

bool can_save(std::string_view media_address, std::string_view page_address) {
  // Tested before parsing, so an oversized address costs nothing more.
  if (media_address.size() > 4096) return false;
  std::optional<url::Url> media = url::Url::parse(media_address);
  if (!media || !is_web_address(*media) || downloads::is_streaming_host(media->hostname())) return false;
  std::optional<url::Url> page = url::Url::parse(page_address);
  // A page address that does not parse or has no host refuses nothing; the media address then
  // decides alone.
  if (page && !page->hostname().empty() && downloads::is_streaming_host(page->hostname())) return false;
  std::string path = text::ascii_lowercase(media->pathname());
  // Only the path is tested, so "/live.m3u8?x=1" is refused as well.
  return !path.ends_with(".m3u8") && !path.ends_with(".m3u") && !path.ends_with(".mpd");
}

}  // namespace talvo_browser::core::mediafile
