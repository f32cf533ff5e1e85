#include "core/omnibox.h"

#include <gtest/gtest.h>

namespace talvo_browser::core::omnibox {
namespace {

TEST(NormalizeWebUrl, Table) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"example.com", "https://example.com/"},
      {"  HTTP://Example.COM:80/a/../b  ", "http://example.com/b"},
      {"https://localhost:8080/x", "https://localhost:8080/x"},
      {"localhost", "https://localhost/"},
      {"intranet", std::nullopt},
      {"ftp://example.com/", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"a b.example", std::nullopt},
      {"a\u00a0b.example", std::nullopt},
      {"", std::nullopt},
      {" \t ", std::nullopt},
      {"https://", std::nullopt},
      {"https://bad host/", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_web_url(in), out) << in;
}

TEST(IsInternalUrl, OriginThenEndSlashQueryOrHash) {
  EXPECT_TRUE(is_internal_url("https://talvo.localhost"));
  EXPECT_TRUE(is_internal_url("https://talvo.localhost/settings"));
  EXPECT_TRUE(is_internal_url("https://talvo.localhost?x"));
  EXPECT_TRUE(is_internal_url("https://talvo.localhost#x"));
  EXPECT_FALSE(is_internal_url("https://talvo.localhost.evil.example/"));
  EXPECT_FALSE(is_internal_url("https://talvo.localhost:8443/"));
  EXPECT_FALSE(is_internal_url("http://talvo.localhost/"));
  EXPECT_FALSE(is_internal_url("HTTPS://talvo.localhost/"));
}

}  // namespace
}  // namespace talvo_browser::core::omnibox
