/*
 * Checks that host_key() reduces typed text or a URL to a bare lower-case host, and gives nullopt
 * for input it does not accept as one.
 */
#include "core/limits.h"

#include <gtest/gtest.h>

namespace talvo_browser::core::limits {
namespace {

TEST(HostKey, Table) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"  HTTPS://WWW.Shop.Example:8080/path?q=1#f  ", "shop.example"},
      {"shop.example.", "shop.example"},
      {"user:pw@shop.example", "shop.example"},
      {"https://user@www.a.example/", "a.example"},
      {"www.a", std::nullopt},
      {"www.a.b", "a.b"},
      {"www.", std::nullopt},
      {"localhost", std::nullopt},
      {"192.168.1.1", std::nullopt},
      {"a b.example", std::nullopt},
      {"a..example", std::nullopt},
      {"-a.example", std::nullopt},
      {"a.example-", std::nullopt},
      {".a.example", std::nullopt},
      {"talvo.localhost", std::nullopt},
      {"x.localhost", std::nullopt},
      {"ví.dụ", std::nullopt},
      {"", std::nullopt},
      {std::string(250, 'a') + ".com", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(host_key(in), out) << in;
}

}  // namespace
}  // namespace talvo_browser::core::limits
