/*
 * Answers questions about the X session with Xlib calls on the connection Qt already holds. A
 * caller takes the connection from display(), checks it for nullptr and hands it to the other
 * functions, which don't check it again. Answers are copied into plain values, and what Xlib
 * allocated is freed before returning.
 */
#include "platform/qt/x11_session.h"

// Qt before Xlib: Xlib's macros would break Qt's headers.
#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace talvo_browser::platform::qt::x11 {
namespace {

// One 32-bit item of a property.
std::optional<unsigned long> word(Display* display, ::Window window, const char* property, Atom type) {
  // True asks only for an atom that already exists, so a name no client has interned ends here and
  // isn't created by asking.
  Atom atom = XInternAtom(display, property, True);
  if (atom == None) return std::nullopt;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Success alone proves little: a missing property or one of another type also returns it, with
  // no items, hence the check of count and format below.
  if (XGetWindowProperty(display, window, atom, 0, 1, False, type, &actual, &format, &count, &after, &data) != Success) {
    return std::nullopt;
  }
  std::optional<unsigned long> out;
  // Xlib hands out 32-bit items as C longs, 8 bytes each on 64-bit Linux, so reading through a
  // 32-bit pointer type would be wrong.
  if (data != nullptr && count == 1 && format == 32) out = *reinterpret_cast<unsigned long*>(data);
  if (data != nullptr) XFree(data);
  return out;
}

// The window's ancestor that is a child of the root (the window itself without a window
// manager), or 0.
::Window top_level(Display* display, ::Window window) {
  // Climbs one parent per round: for a client in a frame, the first query yields the frame, the
  // second finds the root above it and returns the frame. After 16 levels it gives up with 0.
  for (int depth = 0; window != 0 && depth < 16; ++depth) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) return window;
    window = parent;
  }
  return 0;
}

}  // namespace

_XDisplay* display() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->display() : nullptr;
}

std::optional<std::uint64_t> active_window(_XDisplay* display) {
  return word(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
}

std::optional<std::uint32_t> window_pid(_XDisplay* display, std::uint64_t window) {
  std::optional<unsigned long> pid = word(display, static_cast<::Window>(window), "_NET_WM_PID", XA_CARDINAL);
  if (!pid) return std::nullopt;
  return static_cast<std::uint32_t>(*pid);
}

std::optional<std::uint64_t> idle_ms(_XDisplay* display) {
  int event_base = 0, error_base = 0;
  if (!XScreenSaverQueryExtension(display, &event_base, &error_base)) return std::nullopt;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (info == nullptr) return std::nullopt;
  std::optional<std::uint64_t> out;
  if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) != 0) out = info->idle;
  XFree(info);
  return out;
}

PointerButtons pointer_buttons(_XDisplay* display) {
  ::Window root = 0, child = 0;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned int mask = 0;
  // On failure `read` stays false, which tells "unknown" from "no button held".
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &x, &y, &mask)) return {};
  // The server maps physical buttons to logical ones already: button 1 is the primary one.
  return {true, (mask & Button1Mask) != 0, (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0};
}

std::optional<bool> stacked_below(_XDisplay* display, std::uint64_t window, std::uint64_t other) {
  const ::Window a = top_level(display, static_cast<::Window>(window));
  const ::Window b = top_level(display, static_cast<::Window>(other));
  // Two windows inside one frame share a top-level window and so have no order between them.
  if (a == 0 || b == 0 || a == b) return std::nullopt;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return std::nullopt;
  // The root's children come bottom first.
  std::optional<bool> below;
  // The first match decides: with children c, a, b the loop stops at a with true.
  for (unsigned i = 0; i < count && !below; ++i) {
    if (children[i] == a) below = true;
    if (children[i] == b) below = false;
  }
  if (children != nullptr) XFree(children);
  return below;
}

}  // namespace talvo_browser::platform::qt::x11
