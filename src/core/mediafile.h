#pragma once
// The media files a page offers for saving, as a tab keeps them. The rules that build and
// merge offers belong to the media-saving code; the tab model only holds and shows them.

#include <cstdint>
#include <string>
#include <vector>

namespace talvo_browser::core::mediafile {

// One address of the media in one quality.
struct MediaVariant {
  std::string url;
  std::string label;
  std::uint32_t height = 0;  // picture height in lines; 0 when no quality was found
  friend bool operator==(const MediaVariant&, const MediaVariant&) = default;
};

struct MediaOffer {
  std::string url;
  std::string kind;  // "audio" or "video"
  std::string name;
  double duration = 0;
  std::vector<MediaVariant> variants;  // highest first
  friend bool operator==(const MediaOffer&, const MediaOffer&) = default;
};

}  // namespace talvo_browser::core::mediafile
