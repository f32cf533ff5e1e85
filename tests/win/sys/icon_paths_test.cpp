/*
 * Checks the paths built for favicons, site icons and extension icons: numbers appear in full up
 * to the 64-bit maximum, and text is percent-encoded byte by byte.
 */
#include "win/sys/icon_paths.h"

#include <gtest/gtest.h>

namespace talvo_browser::win::sys {
namespace {

TEST(IconPaths, NumbersInDecimalAndSegmentsEncoded) {
  EXPECT_EQ(favicon_path(281474976710656, 3), "/favicon/281474976710656?v=3");
  EXPECT_EQ(site_icon_path("www.example.com"), "/site-icon/www.example.com");
  EXPECT_EQ(site_icon_path(""), "/site-icon/");
  EXPECT_EQ(site_icon_path("[::1]"), "/site-icon/%5B%3A%3A1%5D");
  EXPECT_EQ(site_icon_path("a/b?c#d%e"), "/site-icon/a%2Fb%3Fc%23d%25e");
  EXPECT_EQ(ext_icon_path("default", "abc_1.0", 18446744073709551615u), "/ext-icon/default/abc_1.0?v=18446744073709551615");
  // Dots stay as they are, but the encoded slashes keep "x/../y" a single segment.
  EXPECT_EQ(ext_icon_path("p q", "x/../y", 0), "/ext-icon/p%20q/x%2F..%2Fy?v=0");
  EXPECT_EQ(encode_path_segment("Az09-._~ é\\"), "Az09-._~%20%C3%A9%5C");
}

}  // namespace
}  // namespace talvo_browser::win::sys
