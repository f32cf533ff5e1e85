/*
 * Checks how a host becomes a lookup key and how that key becomes an icon's file name. Equal host
 * keys share a file, and the name also depends on the vault's data key. That key is shared state,
 * so the fixture clears it before each test and unloads it afterwards, including the one set
 * halfway through.
 */
#include "core/siteicons/icons.h"

#include <gtest/gtest.h>

#include <string>

#include "core/vault/vault.h"

namespace talvo_browser::core::siteicons {
namespace {

struct NoKey : ::testing::Test {
  void SetUp() override { vault::VaultKey::set_for_testing(std::nullopt); }
  void TearDown() override { vault::VaultKey::unload_for_testing(); }
};

TEST_F(NoKey, HostKeys) {
  struct Case {
    std::string host;
    std::optional<std::string> key;
  };
  const Case cases[] = {
      {"Example.COM", "example.com"},
      {"  www.www.example.com\t", "example.com"},
      {"WWW.example.com", "www.example.com"},  // capitals are lowered after the prefix is gone
      {"a-b.example", "a-b.example"},
      {"www.", std::nullopt},
      {"a b.example", std::nullopt},
      {"a_b.example", std::nullopt},
      {"bücher.example", std::nullopt},
      {"a..example", std::nullopt},
      {"", std::nullopt},
      {std::string(199, 'a'), std::string(199, 'a')},
      {std::string(200, 'a'), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(host_key(c.host), c.key) << c.host;
}

TEST_F(NoKey, IconFileNames) {
  EXPECT_EQ(icon_path("/icons", "example.com"), fs::path("/icons/26008790cc0860a7380383d4277527ae.img"));
  EXPECT_EQ(icon_path("/icons", "EXAMPLE.com"), icon_path("/icons", "www.example.com"));
  EXPECT_NE(icon_path("/icons", "WWW.example.com"), icon_path("/icons", "example.com"));
  EXPECT_EQ(icon_path("/icons", "a_b.example"), std::nullopt);

  // The data key changes every name.
  vault::Key key{};
  key[0] = 1;
  vault::VaultKey::set_for_testing(key);
  const fs::path keyed = icon_path("/icons", "example.com").value();
  EXPECT_NE(keyed.filename(), "26008790cc0860a7380383d4277527ae.img");
  // 32 hex digits plus ".img" make 36 characters, with or without a data key.
  EXPECT_EQ(keyed.filename().string().size(), 36u);
}

}  // namespace
}  // namespace talvo_browser::core::siteicons
