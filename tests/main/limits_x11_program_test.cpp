// Time counted under a real X server: only while the program's window has the input focus,
// none while another client of the display has it.

#include <nlohmann/json.hpp>

#include "program_fixture.h"
#include "state_files.h"

// After the test framework: Xlib's macros (None, Status, ...) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace talvo_browser {
namespace {

class LimitsX11ProgramTest : public ProgramTest {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb on this machine (package xvfb)";
    for (int n = 90; n < 120 && display_name_.empty(); ++n) {
      if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && !fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
        display_name_ = ":" + std::to_string(n);
      }
    }
    ASSERT_FALSE(display_name_.empty());
    server_ = ::fork();
    if (server_ == 0) {
      ::execl("/usr/bin/Xvfb", "Xvfb", display_name_.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_TRUE(eventually([&] { return (display_ = XOpenDisplay(display_name_.c_str())) != nullptr; }));
    // A window can vanish between listing the tree and asking about it; the default handler
    // would end this process and leave the server and the program holding the test's output.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    fs::create_directories(data_dir());
    testing::write_file(data_dir() / "settings.json",
                        R"({"lastRunVersion":"0.1.29","smallWindowLinks":false,"floatChrome":false,"httpsOnly":false,)"
                        R"("timeLimits":[{"host":"counted.test","minutes":30}],)"
                        R"("window":{"x":-1,"y":-1,"width":780,"height":560,"maximized":false}})");
  }
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }

  // The program's shown top-level window.
  std::optional<::Window> program_window(pid_t pid) {
    Atom pid_atom = XInternAtom(display_, "_NET_WM_PID", True);
    if (pid_atom == None) return std::nullopt;
    ::Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned count = 0;
    std::optional<::Window> found;
    if (XQueryTree(display_, root, &root, &parent, &children, &count) == 0) return std::nullopt;
    for (unsigned i = 0; i < count && !found; ++i) {
      Atom type = None;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display_, children[i], &attributes) == 0 || attributes.map_state != IsViewable ||
          attributes.width < 300) {
        continue;
      }
      if (XGetWindowProperty(display_, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                             &data) == Success &&
          data != nullptr && items == 1 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid)) {
        found = children[i];
      }
      if (data != nullptr) XFree(data);
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  // The user moves the pointer, and the focus goes to the window.
  void focus(::Window window) {
    XTestFakeMotionEvent(display_, -1, 10, 10, CurrentTime);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  std::string display_name_;
  pid_t server_ = -1;
  Display* display_ = nullptr;
};

TEST_F(LimitsX11ProgramTest, CountsOnlyWhileTheProgramHasTheFocus) {
  pid_t program = launch({"http://counted.test/"}, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display_name_}});
  std::optional<::Window> window;
  ASSERT_TRUE(eventually([&] { return (window = program_window(program)).has_value(); })) << log();

  // The test's own window has the focus first.
  ::Window own = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 400, 300, 0, 0, 0);
  XMapWindow(display_, own);
  XSync(display_, False);
  ASSERT_TRUE(eventually([&] {
    XWindowAttributes a{};
    return XGetWindowAttributes(display_, own, &a) != 0 && a.map_state == IsViewable;
  }));
  focus(own);
  std::this_thread::sleep_for(std::chrono::seconds(4));

  const auto given = std::chrono::steady_clock::now();
  focus(*window);
  std::this_thread::sleep_for(std::chrono::seconds(4));
  ::kill(program, SIGTERM);
  ASSERT_TRUE(WIFEXITED(wait_status(program))) << log();
  const auto most = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - given).count() + 1;

  const std::optional<std::string> text = testing::plain_state_file(data_dir(), data_dir() / "usage.json");
  ASSERT_TRUE(text) << "usage.json cannot be read back\n" << log();
  auto usage = nlohmann::json::parse(*text, nullptr, false);
  ASSERT_TRUE(usage.is_object()) << *text;
  const auto counted = usage["days"][usage["today"].get<std::string>()]["counted.test"].get<std::uint64_t>();
  EXPECT_GE(counted, 3u) << *text;
  EXPECT_LE(counted, static_cast<std::uint64_t>(most)) << *text;
}

}  // namespace
}  // namespace talvo_browser
