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

}  // namespace
}  // namespace talvo_browser::core::omnibox
