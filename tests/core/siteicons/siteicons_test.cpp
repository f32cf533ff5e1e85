/*
 * Runs the type detection and the acceptance check over longer samples, including signatures cut
 * one byte short. Unknown bytes are also labelled image/x-icon, so the label does not prove that
 * something is an icon; is_image has to be asked.
 */
#include "core/siteicons/siteicons.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace talvo_browser::core::siteicons {
namespace {

TEST(SiteIconPictures, SniffAndAccept) {
  using namespace std::string_literals;
  const std::tuple<std::string, std::string_view, bool> cases[] = {
      {"\x89PNG\r\n"s, "image/png", true},
      {"\xFF\xD8"s, "image/jpeg", true},
      {"\xFF\xD8\xFF\xE0"s, "image/jpeg", true},
      {"GIF89a"s, "image/gif", true},
      {"RIFF\0\0\0\0WEBPVP8 "s, "image/webp", true},
      {"RIFF\0\0\0\0WEB"s, "image/x-icon", false},
      {"<svg xmlns=''/>"s, "image/svg+xml", false},
      {"<?xml"s, "image/svg+xml", false},
      {"<?xm"s, "image/x-icon", false},
      {"\0\0\1\0\1\0"s, "image/x-icon", true},
      {"\0\0\1"s, "image/x-icon", false},
      {"\x89PN"s, "image/x-icon", false},
      {"\xFF"s, "image/x-icon", false},
      {""s, "image/x-icon", false},
      {"{\"json\":1}"s, "image/x-icon", false},
  };
  for (const auto& [bytes, mime, image] : cases) {
    EXPECT_EQ(sniff_mime(bytes), mime) << bytes;
    EXPECT_EQ(is_image(bytes), image) << bytes;
  }
}

}  // namespace
}  // namespace talvo_browser::core::siteicons
