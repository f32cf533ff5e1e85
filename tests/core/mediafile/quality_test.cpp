/*
 * Checks how a picture height is read from loose text. has_word finds whole words, quality_height
 * turns words and numbers into a known height, and media_quality tries a label, then the address
 * path, then a numeric hint. is_name_word asks the reverse: whether a word belongs to the name and
 * not to its quality.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/mediafile/mediafile.h"

namespace talvo_browser::core::mediafile {
namespace {

TEST(MediaQuality, HasWordNeedsAsciiBoundaries) {
  const struct {
    // ASCII letters and digits continue a word, while an underscore or a byte of a non-ASCII
    // letter ends it. The search goes on after a failed hit, so "xhd hd" still matches. One
    // literal is split because a hex escape would take the 4 as another digit.
    const char* text;
    const char* word;
    bool found;
  } cases[] = {
      {"clip hd", "hd", true},  {"hdr", "hd", false},     {"hd-hdr", "hd", true}, {"xhd hd", "hd", true},
      {"4k", "4k", true},       {"4kids", "4k", false},   {"_4k_", "4k", true},   {"a\xC3\xA0" "4k", "4k", true},
      {"", "hd", false},        {"hd", "", false},        {"hdhd", "hd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(has_word(c.text, c.word), c.found) << c.text << " / " << c.word;
}

TEST(MediaQuality, HeightOfAText) {
  // A number must be a whole word equal to a known height, with at most one p after it; one too
  // large to hold is skipped and reading goes on. "fhd" beats a number, but "hd" and "sd" give way
  // to one, so "hd 360p" is 360.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"Trailer 4K HDR", 2160}, {"1080p60", 0},      {"video_720p.mp4", 720}, {"1080x720", 0},
      {"HD", 720},              {"full hd", 1080},   {"Full HD", 1080},       {"4kids", 0},
      {"0720", 720},            {"1000p", 0},        {"8K", 4320},            {"uhd", 2160},
      {"QHD 2k", 1440},     {"SD 144", 144},     {"sd", 480},             {"x265 480", 480},
      {"h264", 0},              {"99999999999 720", 720}, {"720pp", 0},       {"", 0},
      {"fhd 2160", 1080},       {"hd 360p", 360},    {"a-540p-b", 540},       {"\xFF" "576", 576},
  };
  for (const auto& [text, height] : cases) EXPECT_EQ(quality_height(text), height) << text;
}

TEST(MediaQuality, HeightAndLabelFromLabelPathOrHint) {
  const struct {
    const char* address;
    const char* label;
    std::uint32_t hint;
    std::uint32_t height;
    // A label without a height is trimmed and then cut to 24 characters, which is why the long one
    // ends in a space. A hint is taken as it is: 1000 gives 1000p, though the text "1000p" gives
    // no height.
    const char* text;
  } cases[] = {
      {"https://m.example/v.mp4", "1080p", 480, 1080, "1080p"},
      {"https://m.example/2160/v.mp4", "", 720, 2160, "4K (2160p)"},
      {"https://m.example/v%20720p.mp4", "", 0, 720, "720p"},
      {"https://m.example/v.mp4?q=1080", "", 0, 0, ""},  // the query does not count
      {"https://m.example/v.mp4", "  Bản gốc có độ phân giải cao nhất  ", 0, 0, "Bản gốc có độ phân giải "},
      {"https://m.example/v.mp4", "", 1000, 1000, "1000p"},
      {"https://m.example/v.mp4", "8k", 0, 4320, "8K (4320p)"},
      {"not an address 720", "", 0, 0, ""},
      {"https://m.example/v.mp4", "\xFF", 0, 0, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    auto [height, text] = media_quality(c.address, c.label, c.hint);
    EXPECT_EQ(height, c.height) << c.address << " " << c.label;
    EXPECT_EQ(text, c.text) << c.address << " " << c.label;
  }
}

TEST(MediaQuality, NameWords) {
  // Numbers that are no known height, or too large to hold, stay part of the name.
  const std::pair<const char*, bool> cases[] = {
      {"fullhd", false}, {"hd", false}, {"2k", false},  {"720p", false}, {"1080", false}, {"2160pp", false},
      {"clip", true},    {"1000", true}, {"p", true},   {"720x", true},  {"99999999999", true}, {"", true},
  };
  for (const auto& [word, name] : cases) EXPECT_EQ(is_name_word(word), name) << word;
}

}  // namespace
}  // namespace talvo_browser::core::mediafile
