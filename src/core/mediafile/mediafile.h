#pragma once
// The media files a page offers for saving, as a tab keeps them, and the rules that make
// them from the page's reports: the quality of an address, the file name and what may be
// saved (the merge of a report is in merge.h). All of it is pure and takes any bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/value.h"

namespace talvo_browser::core::mediafile {

inline constexpr std::size_t kMaxOffers = 8;         // per tab
inline constexpr std::size_t kMaxVariants = 8;       // per offer
inline constexpr std::size_t kMaxExtraVariants = 8;  // taken from one report
inline constexpr std::uint32_t kMaxHeightHint = 8640;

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
  std::vector<MediaVariant> variants;  // highest first; its own url is one of them
  std::string name_key;                // media_name_key of url, kept since reports arrive often

  // An offer named after the address, with the address as its first variant. A duration
  // that is not finite or not above 0 is 0.
  static MediaOffer create(std::string_view address, std::string_view kind, double duration, std::string_view label,
                           std::uint32_t hint);
  // Adds the address as a variant, unless it is one already or the offer holds 8; the
  // variants stay ordered by height, highest first, ties in order of arrival. True when added.
  bool add_variant(std::string_view address, std::string_view label, std::uint32_t hint);

  friend bool operator==(const MediaOffer&, const MediaOffer&) = default;
};

// The offer as the tab view lists it: "url", "kind", "name", "duration" (null when not
// finite) and "variants" ({"url", "label", "height"} each, in their order).
json::Value offer_json(const MediaOffer& offer);

// True when the word occurs in the text as a whole word: no ASCII letter or digit on either
// side (byte-wise).
bool has_word(std::string_view text, std::string_view word);

// The picture height that a text names ("4K", "1080p", "_720_", "full hd", "HD"), 0 when none.
std::uint32_t quality_height(std::string_view text);

// Every "%" followed by two hexadecimal digits as that byte, read as UTF-8 with ill-formed
// sequences replaced.
std::string percent_decode(std::string_view text);

// The height (from the label, else the address's path, else the hint) and its label text:
// "4K (2160p)", "8K (4320p)", "{}p", or for height 0 the label trimmed to 24 characters.
std::pair<std::uint32_t, std::string> media_quality(std::string_view address, std::string_view label,
                                                    std::uint32_t hint);

// The file name for the media: the last segment of the address's path, decoded, made safe and
// cut to 120 characters ("video", or "am-thanh" for audio, when there is none), with ".mp4"
// (".mp3" for audio) added unless it ends with a media extension.
std::string media_file_name(std::string_view address, std::string_view kind);

// False for a word that only tells a quality ("hd", "4k", "720p", "1080").
bool is_name_word(std::string_view word);

// The key that tells one media in several qualities: the words of the file name without its
// extension and its quality words, joined by "-" (clip_1080p.mp4 and Clip-720.webm give "clip").
std::string media_name_key(std::string_view address);

// True when the media may be saved: a plain http or https file of at most 4096 bytes, not a
// streaming playlist or manifest, and neither it nor the page on a streaming service.
bool can_save(std::string_view media_address, std::string_view page_address);

}  // namespace talvo_browser::core::mediafile
