/*
 * Checks site_key against a table that pairs each input with its expected key, or with nullopt for
 * input it must refuse.
 */
#include "core/boosts.h"

#include <gtest/gtest.h>

namespace talvo_browser::core::boosts {
namespace {

TEST(SiteKey, Table) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {" WWW.Shop.Example.. ", "shop.example"},
      {"shop.example:8080", "shop.example:8080"},
      {"www.www.a", "www.a"},
      // Trailing dots go first, so "www." is the site "www".
      {"www.", "www"},
      {"WWW.", "www"},
      {"www", "www"},
      {"...", std::nullopt},
      {"  ", std::nullopt},
      {"a_b.example", std::nullopt},
      {"a/b", std::nullopt},
      {"ví.dụ", std::nullopt},
      {std::string(255, 'a'), std::string(255, 'a')},
      {std::string(256, 'a'), std::nullopt},
      {"www." + std::string(255, 'a'), std::string(255, 'a')},
  };
  // A mismatch prints its input and the later rows still run.
  for (const auto& [in, out] : cases) EXPECT_EQ(site_key(in), out) << in;
}

}  // namespace
}  // namespace talvo_browser::core::boosts
