// Owned windows (the floating chrome and the popup layer) stay above their owner on a real X
// server: with no window manager at all, and under one that starts after the windows exist.
// A window shown without the focus leaves it where it is under a window manager.

#include "platform/qt/qt_windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "platform/qt/x11_session.h"
#include "qt_test_support.h"
#include "x_server.h"

// After the test framework and Qt: Xlib's macros (None, Status, ...) would break their headers.
#include <X11/Xlib.h>

namespace talvo_browser::platform::qt {
namespace {

using talvo_browser::testing::qt::real_platform;
using talvo_browser::testing::qt::run_until;

// One server for the whole process, made before the platform so that Qt connects to it.
talvo_browser::testing::XServer* server() {
  static std::optional<talvo_browser::testing::XServer> s = [] {
    auto made = talvo_browser::testing::XServer::start();
    if (made) {
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      ::setenv("DISPLAY", made->display().c_str(), 1);
    }
    return made;
  }();
  return s ? &*s : nullptr;
}

::Window xid(const Window& w) { return static_cast<::Window>(dynamic_cast<const QtWindow&>(w).widget()->winId()); }

bool above(const Window& upper, const Window& lower) {
  return x11::stacked_below(x11::display(), xid(lower), xid(upper)).value_or(false);
}

bool viewable(const Window& w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(x11::display(), xid(w), &a) != 0 && a.map_state == IsViewable;
}

// Under a window manager a window lives in a frame of its own.
bool framed(const Window& w) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x11::display(), xid(w), &root, &parent, &children, &count) == 0) return false;
  if (children != nullptr) XFree(children);
  return parent != root;
}

// The title the window manager shows for the window (it writes it back on every change of
// the title, which tells the test that it has dealt with all that came before).
std::string visible_name(const Window& w) {
  Display* d = x11::display();
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom name = XInternAtom(d, "_NET_WM_VISIBLE_NAME", False);
  if (XGetWindowProperty(d, xid(w), name, 0, 256, False, AnyPropertyType, &type, &format, &count, &after, &data) !=
          Success ||
      data == nullptr) {
    return {};
  }
  std::string text(reinterpret_cast<const char*>(data), count);
  XFree(data);
  return text;
}

bool active(const Window& w) { return x11::active_window(x11::display()) == std::optional<std::uint64_t>(xid(w)); }

// A main window with the two owned windows the browser puts over it, all shown.
struct Stack {
  Stack() {
    WindowOptions o;
    o.title = "Talvo Browser";
    o.inner_size = {640, 480};
    o.decorations = false;
    owner = real_platform().windows().create_window(o).value();
    owner->show();
    chrome = owned({640, 90});
    popup = owned({200, 300});
  }
  std::unique_ptr<Window> owned(LogicalSize size) {
    WindowOptions o;
    o.inner_size = size;
    o.decorations = false;
    o.shadow = false;
    o.transparent = true;
    o.skip_taskbar = true;
    o.focus_on_show = false;
    o.owner = owner.get();
    auto w = real_platform().windows().create_window(o).value();
    w->show();
    return w;
  }
  // The popup layer over the chrome over the page.
  bool in_order() const {
    return viewable(*owner) && viewable(*chrome) && viewable(*popup) && above(*chrome, *owner) &&
           above(*popup, *chrome);
  }

  std::unique_ptr<Window> owner;
  std::unique_ptr<Window> chrome;
  std::unique_ptr<Window> popup;
};

TEST(QtWindowStacking, OwnedWindowsStayAboveTheirOwnerWithoutAWindowManager) {
  if (server() == nullptr) GTEST_SKIP() << "no Xvfb on this machine (package xvfb)";
  Stack s;
  ASSERT_TRUE(run_until([&] { return s.in_order(); }, 10000));
  ASSERT_FALSE(framed(*s.owner)) << "a window manager runs on the test's own server";

  Display* other = XOpenDisplay(server()->display().c_str());
  ASSERT_NE(other, nullptr);
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"the owner raised", [&] { s.owner->raise(); }},
      {"the owner focused", [&] { EXPECT_TRUE(s.owner->focus()); }},
      // Another client, as a click handled by no window manager may be.
      {"the owner raised by another client",
       [&] {
         XRaiseWindow(other, xid(*s.owner));
         XSync(other, False);
         EXPECT_TRUE(above(*s.owner, *s.chrome)) << "the raise did not take";
       }},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_TRUE(run_until([&] { return s.in_order(); }, 5000)) << step.what;
  }
  XCloseDisplay(other);

  // A hidden popup stays hidden when the owner comes up.
  s.popup->hide();
  s.owner->raise();
  EXPECT_TRUE(run_until([&] { return above(*s.chrome, *s.owner); }, 5000));
  EXPECT_FALSE(s.popup->visible());
  EXPECT_FALSE(viewable(*s.popup));
}

TEST(QtWindowStacking, OwnedWindowsStayAboveTheirOwnerUnderAWindowManagerThatComesLater) {
  if (server() == nullptr) GTEST_SKIP() << "no Xvfb on this machine (package xvfb)";
  Stack s;
  ASSERT_TRUE(run_until([&] { return s.in_order(); }, 10000));
  if (!server()->start_window_manager()) GTEST_SKIP() << "no openbox on this machine (package openbox)";
  ASSERT_TRUE(run_until([&] { return framed(*s.owner) && framed(*s.chrome) && framed(*s.popup); }, 20000));
  EXPECT_TRUE(run_until([&] { return s.in_order(); }, 5000));

  s.owner->raise();
  EXPECT_TRUE(run_until([&] { return s.in_order(); }, 5000)) << "raised";
  // Minimised, the owned windows go along; back, they come back over it.
  s.owner->set_minimized(true);
  ASSERT_TRUE(run_until([&] { return !viewable(*s.owner); }, 5000));
  s.owner->set_minimized(false);
  EXPECT_TRUE(run_until([&] { return s.in_order(); }, 5000)) << "back from the minimise";
}

TEST(QtWindowFocus, AWindowShownWithoutTheFocusLeavesItWithTheWindowInFront) {
  if (server() == nullptr) GTEST_SKIP() << "no Xvfb on this machine (package xvfb)";
  if (!server()->start_window_manager()) GTEST_SKIP() << "no openbox on this machine (package openbox)";
  const auto make = [](const char* title) {
    WindowOptions o;
    o.title = title;
    o.inner_size = {480, 360};
    return real_platform().windows().create_window(o).value();
  };
  std::unique_ptr<Window> front = make("front");
  front->show();
  ASSERT_TRUE(run_until([&] { return framed(*front) && active(*front); }, 20000));

  std::unique_ptr<Window> behind = make("behind");
  behind->show_without_focus();
  ASSERT_TRUE(run_until([&] { return framed(*behind) && viewable(*behind); }, 10000));
  behind->set_title("shown");
  ASSERT_TRUE(run_until([&] { return visible_name(*behind) == "shown"; }, 10000));
  EXPECT_TRUE(active(*front));
  EXPECT_TRUE(front->visible() && behind->visible());

  // Only that showing: shown again the ordinary way, the window takes the focus.
  behind->hide();
  ASSERT_TRUE(run_until([&] { return !viewable(*behind); }, 10000));
  behind->show();
  EXPECT_TRUE(run_until([&] { return active(*behind); }, 10000));
}

}  // namespace
}  // namespace talvo_browser::platform::qt
