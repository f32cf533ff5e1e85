/*
 * Checks that a picture's type is read from its first bytes, and that acceptance is a separate
 * answer: SVG is recognized but not accepted.
 */
#include "core/siteicons/picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvo_browser::core::siteicons {
namespace {

TEST(Pictures, SniffAndAccept) {
  struct Case {
    std::string bytes, mime;
    bool image;
  };
  const std::vector<Case> cases = {
      {"\x89PNG", "image/png", true},      {"\xFF\xD8", "image/jpeg", true},
      {"GIF89a", "image/gif", true},       {"RIFF", "image/x-icon", false},
      {std::string("RIFF\0\0\0\0WEBP", 12), "image/webp", true},
      {"<svg>", "image/svg+xml", false},   {"<?xml", "image/svg+xml", false},
      {std::string("\0\0\1\0", 4), "image/x-icon", true}, {std::string("\0\0\1", 3), "image/x-icon", false},
      {"\x89PN", "image/x-icon", false},   {"", "image/x-icon", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sniff_mime(c.bytes), c.mime) << c.bytes;
    EXPECT_EQ(is_image(c.bytes), c.image) << c.bytes;
  }
}

}  // namespace
}  // namespace talvo_browser::core::siteicons
