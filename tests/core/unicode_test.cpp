/*
 * Checks the UTF-8 helpers: validation and lossy repair run over one table of byte strings, then
 * trimming and cutting.
 */
#include "core/unicode.h"

#include <gtest/gtest.h>

namespace talvo_browser::core::unicode {
namespace {

TEST(Unicode, IllFormedSequencesAreFoundAndReplacedOnce) {
  struct Case {
    std::string_view bytes, lossy;
    bool valid;
  };
  // A cut-short but so far valid prefix gets one replacement, while bytes that cannot start or
  // continue a sequence get one each, hence three for ED A0 80. Literals are split before "b"
  // because a hex escape would swallow it.
  const Case cases[] = {
      {"plain", "plain", true},
      {"ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t", "ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t", true},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b", false},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", false},          // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},  // surrogate
      {"\xE1\xBA", "\xEF\xBF\xBD", false},                       // cut short: one replacement
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},  // above U+10FFFF
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lossy_utf8(c.bytes), c.lossy) << c.bytes;
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
  }
}

TEST(Unicode, TrimAndCut) {
  // No-break and ideographic spaces are trimmed too.
  EXPECT_EQ(trim_white_space("\xC2\xA0 a b\t\xE3\x80\x80"), "a b");
  EXPECT_EQ(trim_white_space(" \n "), "");
  // Counts code points, not bytes: 3 + 3 + 1 bytes remain.
  EXPECT_EQ(first_chars("\xE1\xBB\x87\xE1\xBB\x87" "ab", 3), "\xE1\xBB\x87\xE1\xBB\x87" "a");
  EXPECT_EQ(first_chars("ab", 5), "ab");
}

}  // namespace
}  // namespace talvo_browser::core::unicode
