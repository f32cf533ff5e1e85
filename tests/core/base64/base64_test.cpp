/*
 * Checks base64 round trips across padding lengths, fixed encodings, and the strict refusal of
 * malformed or non-canonical text.
 */
#include "core/base64/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvo_browser::core::base64 {
namespace {

TEST(Base64, RoundTripAndCanonicalForm) {
  for (std::string bytes : std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff\x80", 3)}) {
    EXPECT_EQ(decode(encode(bytes)), bytes);
  }
  EXPECT_EQ(encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(encode("fo"), "Zm8=");
  // "Zm9=" fails because '9' is 61, which leaves a set bit under the padding.
  for (std::string bad : {"Zm8", "Zm9=", "Z===", "=m8=", "Zm8=Zm8=", "Zm 8"}) EXPECT_FALSE(decode(bad)) << bad;
}

}  // namespace
}  // namespace talvo_browser::core::base64
