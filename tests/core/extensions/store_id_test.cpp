/*
 * Checks that a store id is found in free text or a URL as the first run of exactly 32 letters
 * from a to p, lower case only.
 */
#include "core/extensions/store_id.h"

#include <gtest/gtest.h>

#include <string>

namespace talvo_browser::core::extensions {
namespace {

TEST(StoreId, FirstRunOfIdLetters) {
  const std::string id = "abcdefghijklmnopabcdefghijklmnop";
  EXPECT_EQ(find_store_id(id), id);
  EXPECT_EQ(find_store_id(" https://store.example/detail/some-slug/" + id + "?hl=vi#x "), id);
  EXPECT_EQ(find_store_id("abcdefghijklmnopabcdefghijklmnoq/" + id), id);  // a "q" run is skipped
  EXPECT_EQ(find_store_id("x" + id), std::nullopt);                        // 33 letters
  EXPECT_EQ(find_store_id("ABCDEFGHIJKLMNOPABCDEFGHIJKLMNOP"), std::nullopt);
  EXPECT_EQ(find_store_id(""), std::nullopt);
  // Dropping one letter leaves 31, and the length must be exact.
  EXPECT_FALSE(is_extension_id(id.substr(1)));
}

}  // namespace
}  // namespace talvo_browser::core::extensions
