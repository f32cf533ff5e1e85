#include "core/sideapps.h"

#include <gtest/gtest.h>

namespace talvo_browser::core::sideapps {
namespace {

TEST(SideAppPresets, ExactIds) {
  ASSERT_TRUE(preset("calendar"));
  EXPECT_EQ(preset("calendar")->name, "Lịch Google");
  EXPECT_EQ(preset("telegram")->url, "https://web.telegram.org/a/");
  EXPECT_FALSE(preset("Zalo"));
  EXPECT_FALSE(preset(""));
  for (const SideAppPreset& p : kPresets) EXPECT_TRUE(p.url.starts_with("https://")) << p.id;
}

TEST(HostWithoutWww, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://www.Host.example/path", "host.example"},
      {"https://www.www.host.example/", "www.host.example"},
      {"https://host.example:8443/", "host.example"},
      {"host.example", ""},
      {"mailto:a@b.example", ""},
      {"not a url", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(host_without_www(in), out) << in;
}

}  // namespace
}  // namespace talvo_browser::core::sideapps
