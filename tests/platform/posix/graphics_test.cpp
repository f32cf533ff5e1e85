/*
 * Checks the choice between software and hardware drawing against a table of made-up machines.
 * Each row becomes a temporary device folder and an environment map, both handed to
 * draws_without_hardware through a GraphicsProbe, so a row describes its machine without touching
 * the real /dev or the process environment.
 */
#include "platform/posix/graphics.h"

#include <gtest/gtest.h>

#include <map>

#include "test_support.h"

namespace talvo_browser::platform::posix {
namespace {

namespace fs = std::filesystem;

TEST(Graphics, SoftwareDrawingOnlyWithoutAUsableRenderNodeOrWhenAskedFor) {
  enum class Dev { Empty, CardOnly, RenderNode, UnopenableNode, Nvidia };
  struct Case {
    const char* what;
    Dev dev;
    // The transparent std::less<> lets find() take the probe's string_view without building a
    // std::string first.
    std::map<std::string, std::string, std::less<>> env;
    bool software;
  };
  const Case cases[] = {
      {"no /dev/dri at all", Dev::Empty, {}, true},
      {"a card but no render node", Dev::CardOnly, {}, true},
      {"a render node that cannot be opened", Dev::UnopenableNode, {}, true},
      {"a render node", Dev::RenderNode, {}, false},
      {"the NVIDIA driver's own devices", Dev::Nvidia, {}, false},
      {"Mesa told to draw in software", Dev::RenderNode, {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, true},
      {"Mesa's switch set to 0", Dev::RenderNode, {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, false},
      {"Mesa's switch empty", Dev::RenderNode, {{"LIBGL_ALWAYS_SOFTWARE", ""}}, false},
      {"the user chose the toolkit's backend", Dev::Empty, {{"QT_QUICK_BACKEND", "rhi"}}, false},
      {"the user chose the toolkit's graphics API", Dev::Empty, {{"QSG_RHI_BACKEND", "opengl"}}, false},
      {"an empty choice is none", Dev::Empty, {{"QT_QUICK_BACKEND", ""}}, true},
  };
  for (const Case& c : cases) {
    // A new folder for each row, so a node written for one case cannot decide the next.
    testing::TempDir dev;
    // UnopenableNode gets its dri folder from create_directories below; Empty and Nvidia stay
    // without one.
    if (c.dev == Dev::CardOnly || c.dev == Dev::RenderNode) fs::create_directories(dev.path() / "dri");
    switch (c.dev) {
      case Dev::Empty: break;
      case Dev::CardOnly: testing::write_file(dev.path() / "dri" / "card0", ""); break;
      case Dev::RenderNode:
        testing::write_file(dev.path() / "dri" / "card0", "");
        testing::write_file(dev.path() / "dri" / "renderD128", "");
        break;
      // A folder cannot be opened for writing, not even by root.
      case Dev::UnopenableNode: fs::create_directories(dev.path() / "dri" / "renderD128"); break;
      case Dev::Nvidia: testing::write_file(dev.path() / "nvidiactl", ""); break;
    }
    // An unset name gives nullopt but a name set to "" gives an empty string, which is how the
    // rows with empty values differ from those with no variable.
    GraphicsProbe probe{[&](std::string_view name) -> std::optional<std::string> {
                          auto it = c.env.find(name);
                          if (it == c.env.end()) return std::nullopt;
                          return it->second;
                        },
                        dev.path()};
    EXPECT_EQ(draws_without_hardware(probe), c.software) << c.what;
  }
}

}  // namespace
}  // namespace talvo_browser::platform::posix
