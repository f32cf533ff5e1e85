#pragma once
// Top-level native windows and the screens they sit on.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "platform/geometry.h"
#include "platform/window_event.h"

namespace talvo_browser::platform {

struct ScreenInfo {
  std::string name;
  PhysicalRect bounds;
  PhysicalRect work_area;  // bounds less task bars and docks
  double scale = 1.0;      // physical pixels per logical pixel
  bool primary = false;
  friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

class Window;

// A picture as straight RGBA bytes, row by row.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

struct WindowOptions {
  std::string title;
  LogicalSize inner_size{800, 600};
  // Outer top-left corner; the system places the window when absent.
  std::optional<PhysicalPoint> position;
  LogicalSize min_inner_size{0, 0};
  bool decorations = true;  // false: no system frame, the page draws its own
  bool shadow = true;       // the frame's drop shadow
  bool transparent = false;
  bool always_on_top = false;
  bool resizable = true;
  bool skip_taskbar = false;   // a tool window, off the taskbar
  bool focus_on_show = true;   // false: showing it never takes the focus
  bool accept_file_drops = false;
  // An owned window stays above its owner and goes when the owner goes.
  const Window* owner = nullptr;
  // The window's and the taskbar's pictures, at the sizes there are (a small and a large).
  std::vector<RgbaImage> icons;
};

// Dropping a Window destroys the native window. Web views in it are not destroyed with it:
// they are hidden and wait, page and all, for their owner to drop or reparent them.
// An edge or a corner of a window, as a resize drag takes it.
enum class ResizeEdge : std::uint8_t { North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest };

// "n", "s", "e", "w", "ne", "nw", "se", "sw" as the shell names them; none for any other text.
std::optional<ResizeEdge> resize_edge_from_name(std::string_view name);
std::string_view resize_edge_name(ResizeEdge edge);

// The pointer's shape over a window's client area.
enum class Cursor : std::uint8_t { Default, ResizeEastWest };

class Window {
 public:
  virtual ~Window() = default;

  virtual WindowId id() const = 0;

  virtual void show() = 0;
  // Shows the window without taking the keyboard focus from the window that has it, whatever
  // the window's options say; the system stacks it behind that one.
  virtual void show_without_focus() = 0;
  virtual void hide() = 0;
  virtual bool visible() const = 0;

  virtual void set_title(std::string_view title) = 0;

  virtual PhysicalPoint outer_position() const = 0;
  virtual void set_outer_position(PhysicalPoint position) = 0;
  virtual PhysicalSize client_size() const = 0;
  // The whole window with its frame.
  virtual PhysicalSize outer_size() const = 0;
  // Screen position of the client area's top-left corner.
  virtual PhysicalPoint client_origin() const = 0;
  // Places and sizes the client area on screen.
  virtual void set_client_rect(PhysicalRect rect) = 0;
  virtual void set_min_inner_size(LogicalSize size) = 0;
  virtual double scale_factor() const = 0;

  virtual void set_maximized(bool maximized) = 0;
  virtual bool maximized() const = 0;
  virtual void set_minimized(bool minimized) = 0;
  virtual bool minimized() const = 0;
  // Borderless full screen on the window's current screen.
  virtual void set_fullscreen(bool fullscreen) = 0;
  virtual bool fullscreen() const = 0;

  // Brings a visible, non-minimised window to the foreground with the keyboard focus; false
  // when the window cannot take it.
  virtual bool focus() = 0;
  // Top of the z-order without taking the focus.
  virtual void raise() = 0;
  // Moves the window with the mouse, as a drag of its title bar would (a button must be down).
  virtual Result<void> start_drag_move() = 0;
  // Resizes the window with the mouse from that edge or corner (a button must be down).
  virtual Result<void> start_drag_resize(ResizeEdge edge) = 0;
  // The pointer's shape where no web view covers the client area.
  virtual void set_cursor(Cursor cursor) = 0;

  // The colour scheme the toolkit reports for this window.
  virtual bool dark_theme() const = 0;
  virtual std::optional<ScreenInfo> screen() const = 0;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // The window is created hidden; the caller shows it.
  virtual Result<std::unique_ptr<Window>> create_window(const WindowOptions& options) = 0;
  virtual std::vector<ScreenInfo> screens() const = 0;
  // The screen under a point, if any.
  std::optional<ScreenInfo> screen_at(PhysicalPoint point) const;
  // The screen that holds the point, or the nearest one (nothing only when there is no screen).
  std::optional<ScreenInfo> screen_nearest(PhysicalPoint point) const;
};

}  // namespace talvo_browser::platform
