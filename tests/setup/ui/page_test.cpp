/*
 * Checks the parts of the installer's page that need no window: the files it is served, the
 * messages sent to it and the window's place on the screen. Each function is called with plain
 * values and its result compared with fixed text, numbers or the source files. The messages are
 * compared as compact JSON, whose members come in alphabetical order.
 */
#include "setup/ui/page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "test_support.h"

namespace talvo_browser::setup::ui {
namespace {

std::string compact(const core::json::Value& v) { return core::json::to_compact(v).value(); }

TEST(SetupAssets, ServesTheTableExactlyAndNothingElse) {
  struct Case {
    const char* target;
    int status;
    const char* type;
    const char* file;  // in the source tree, compared byte for byte
  };
  // A query is cut off before the lookup; otherwise the target must match exactly, including case
  // and a slash at the end. A file that exists under ui but is not in the table is not served.
  const Case cases[] = {
      {"/setup", 200, "text/html; charset=utf-8", "ui/setup/setup.html"},
      {"/setup?x=1", 200, "text/html; charset=utf-8", "ui/setup/setup.html"},
      {"/ui/setup/setup.css", 200, "text/css", "ui/setup/setup.css"},
      {"/ui/setup/setup.js", 200, "text/javascript", "ui/setup/setup.js"},
      {"/ui/common.css", 200, "text/css", "ui/common.css"},
      {"/ui/icons.js", 200, "text/javascript", "ui/icons.js"},
      {"/ui/brand/logo.svg", 200, "image/svg+xml", "ui/brand/logo.svg"},
      {"/ui/setup/slides/1-light.jpg", 200, "image/jpeg", "ui/setup/slides/1-light.jpg"},
      {"/ui/setup/slides/6-dark.jpg?v=2", 200, "image/jpeg", "ui/setup/slides/6-dark.jpg"},
      {"/Setup", 404, nullptr, nullptr},
      {"/setup/", 404, nullptr, nullptr},
      {"/ui/setup/", 404, nullptr, nullptr},
      {"/ui/setup/slides/7-light.jpg", 404, nullptr, nullptr},
      {"/ui/brand/logo-64.rgba", 404, nullptr, nullptr},
      {"/uninstall", 404, nullptr, nullptr},
      {"", 404, nullptr, nullptr},
      {"?x", 404, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    AssetAnswer a = serve_asset(c.target);
    EXPECT_EQ(a.status, c.status) << c.target;
    if (c.status != 200) {
      EXPECT_FALSE(a.content_type.has_value()) << c.target;
      EXPECT_TRUE(a.body.empty()) << c.target;
      // The rows for 404 have null for type and file, so the comparisons below must not be
      // reached.
      continue;
    }
    EXPECT_EQ(a.content_type, c.type) << c.target;
    EXPECT_EQ(std::string(a.body), testing::read_file(testing::source_dir() / c.file)) << c.target;
  }
  // Every slide, both looks.
  for (int n = 1; n <= 6; ++n) {
    // Six slides in two looks: twelve files, checked for their status only.
    for (const char* look : {"light", "dark"}) {
      EXPECT_EQ(serve_asset("/ui/setup/slides/" + std::to_string(n) + "-" + look + ".jpg").status, 200);
    }
  }
}

TEST(SetupMessages, InitDirAndDirErrorByText) {
  using install::InstallInfo;
  // No install gives null for both folder and version, whereas an install without a version, in
  // the next case, gives "".
  EXPECT_EQ(compact(init_message(std::nullopt, 182.44, false)),
            R"({"installedDir":null,"installedVersion":null,"isDefault":false,"sizeMb":182.4,"type":"init",)"
            R"("version":"0.1.29"})");
  EXPECT_EQ(compact(init_message(InstallInfo{"/opt/a/Talvo Browser", ""}, 0.25, true)),
            R"({"installedDir":"/opt/a/Talvo Browser","installedVersion":"","isDefault":true,"sizeMb":0.3,)"
            R"("type":"init","version":"0.1.29"})");
  // The byte 0xFF is not valid UTF-8 and becomes U+FFFD, so a strange folder name still gives
  // valid JSON. The whole number 1 is written as 1.0.
  EXPECT_EQ(compact(init_message(InstallInfo{"/x/<b>\xff", "0.1.28"}, 1, false)),
            R"({"installedDir":"/x/<b>)" "\xEF\xBF\xBD" R"(","installedVersion":"0.1.28","isDefault":false,)"
            R"("sizeMb":1.0,"type":"init","version":"0.1.29"})");

  fs::path def = "/home/u/.local/share/Programs/Talvo Browser";
  fs::path other = "/opt/Talvo Browser";
  EXPECT_EQ(compact(dir_message(std::nullopt, def, def)),
            R"({"dir":"/home/u/.local/share/Programs/Talvo Browser","isDefault":true,"moving":false,"type":"dir"})");
  // The trailing slash stays in the text but does not stop the folder from counting as the
  // default.
  EXPECT_EQ(compact(dir_message(other, def / "", def)),
            R"({"dir":"/home/u/.local/share/Programs/Talvo Browser/","isDefault":true,"moving":true,"type":"dir"})");
  // An update in place: the chosen folder is the installed one, so nothing moves, though it is not
  // the default.
  EXPECT_EQ(compact(dir_message(other, other, def)),
            R"({"dir":"/opt/Talvo Browser","isDefault":false,"moving":false,"type":"dir"})");
  EXPECT_EQ(compact(dir_error_message("Đây là thư mục dữ liệu của Talvo. Hãy chọn thư mục khác.")),
            R"({"message":"Đây là thư mục dữ liệu của Talvo. Hãy chọn thư mục khác.","type":"dirError"})");

  // The guard before the call makes the script do nothing in a page that has not defined the
  // function.
  EXPECT_EQ(page_script(dir_error_message("a")), R"(window.__setup && window.__setup({"message":"a","type":"dirError"});)");
}

TEST(SetupMessages, SizeRoundsHalfAwayFromZero) {
  // 0.25 goes up to 0.3, while 182.449 is rounded once, straight to tenths, and gives 182.4.
  const std::pair<double, double> cases[] = {{0.25, 0.3}, {0.24, 0.2}, {1.05, 1.1}, {182.449, 182.4}, {0, 0}, {3, 3}};
  for (auto [in, out] : cases) EXPECT_DOUBLE_EQ(size_mb_rounded(in), out) << in;
  // 1572864 bytes over 1048576 make 1.5, so a megabyte here is 1024 x 1024 bytes.
  EXPECT_DOUBLE_EQ(size_mb_of(1048576 * 3 / 2), 1.5);
}

TEST(SetupWindowPosition, CentresOnTheScreenInLogicalPixels) {
  struct Case {
    double left, top, width, height, dpi, x, y;
  };
  // The screen is in physical pixels, the window and the result in logical ones. At 144 dpi the
  // scale is 1.5: 1440 / 1.5 = 960 and (960 - 460) / 2 = 250. On the screen to the left, at scale
  // 2, x starts at -960 and adds (960 - 740) / 2 = 110.
  const Case cases[] = {
      {0, 0, 2560, 1440, 144, 483.33333333333337, 250.0},
      {0, 0, 1920, 1080, 96, 590, 310},
      {0, 0, 1920, 1080, 0, 590, 310},  // unknown: 96
      {-1920, 0, 1920, 1080, 192, -960 + 110, 40},
  };
  for (const Case& c : cases) {
    LogicalPosition p = window_position(c.left, c.top, c.width, c.height, c.dpi);
    // Compared exactly, so a formula that rounds in another order can fail in the last digit.
    EXPECT_EQ(p.x, c.x) << c.width << " at " << c.dpi;
    EXPECT_EQ(p.y, c.y) << c.width << " at " << c.dpi;
  }
}

}  // namespace
}  // namespace talvo_browser::setup::ui
