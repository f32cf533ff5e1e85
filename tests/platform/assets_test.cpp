// The build-time asset table: every file under the folder, found by its path, with its bytes
// unchanged and the MIME type of its extension.
#include "platform/assets.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "test_fixture_assets.h"
#include "test_support.h"

namespace talvo_browser::platform {
namespace {

TEST(Assets, TableHoldsEveryFileSortedWithItsBytes) {
  const AssetTable& table = assets::test_fixture();
  std::vector<std::string_view> paths;
  for (auto& a : table.assets()) paths.push_back(a.path);
  EXPECT_EQ(paths, (std::vector<std::string_view>{"LICENSE", "empty.txt", "img/dot.PNG", "index.html",
                                                  "nested/app.js"}));
  auto dir = testing::source_dir() / "tests/platform/assets";
  for (auto& a : table.assets()) {
    EXPECT_EQ(a.body, testing::read_file(dir / std::string(a.path))) << a.path;
  }
}

TEST(Assets, FindsByPathAndKnowsTheMimeType) {
  const AssetTable& table = assets::test_fixture();
  struct Case {
    std::string_view path;
    std::string_view mime;  // empty: not found
  };
  for (auto c : {Case{"index.html", "text/html; charset=utf-8"}, Case{"nested/app.js", "text/javascript; charset=utf-8"},
                 Case{"img/dot.PNG", "image/png"}, Case{"empty.txt", "text/plain; charset=utf-8"},
                 Case{"LICENSE", "application/octet-stream"}, Case{"/index.html", ""}, Case{"index", ""},
                 Case{"nested", ""}, Case{"", ""}}) {
    const UiAsset* a = table.find(c.path);
    if (c.mime.empty()) {
      EXPECT_EQ(a, nullptr) << c.path;
    } else {
      ASSERT_NE(a, nullptr) << c.path;
      EXPECT_EQ(a->mime_type, c.mime);
    }
  }
  EXPECT_EQ(table.find("img/dot.PNG")->body.size(), 12u);  // bytes 0x00 and 0xff survive
  EXPECT_TRUE(table.find("empty.txt")->body.empty());
}

}  // namespace
}  // namespace talvo_browser::platform
