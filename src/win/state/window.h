#pragma once
// The state of one browser window. Exactly one window is current: its record sits inline in
// the application state and every handler works on it; every other window is parked in a
// record of the same type. Making a window current exchanges the two records whole.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/clock.h"
#include "core/json/value.h"
#include "core/tabs/tab_list.h"
#include "platform/web_view.h"
#include "platform/window.h"
#include "win/state/content_view.h"
#include "win/state/shell_sent.h"
#include "win/state/spare_view.h"
#include "win/state/view_queue.h"

namespace talvo_browser::win::app {

using core::Instant;
using WindowId = std::uint32_t;

enum class WindowKind : std::uint32_t { Normal = 0, Small = 1, Peek = 2 };

// "normal", "small", "peek", as log lines and the shell state name them.
std::string_view window_kind_name(WindowKind kind);

// Tab ids of window n count from n * 1000000000 + 1.
inline constexpr std::uint64_t kTabIdsPerWindow = 1'000'000'000;
inline std::uint64_t first_tab_id(WindowId window) { return std::uint64_t{window} * kTabIdsPerWindow + 1; }

// Certificate and connection details of a tab's page.
struct SecurityDetails {
  std::string json;  // the engine's last visible-security-state parameters
  friend bool operator==(const SecurityDetails&, const SecurityDetails&) = default;
};

// The space the shell leaves around the page, in logical pixels.
struct Insets {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  friend bool operator==(const Insets&, const Insets&) = default;
};

// A tab dragged over the content area: the pair it would make, shown instead of the
// window's own split pair while `on`. Never saved.
struct SplitPreview {
  bool on = false;
  std::uint64_t dragged = 0;
  std::uint64_t a = 0;  // left tab
  std::uint64_t b = 0;  // right tab
  double ratio = 0.5;
  friend bool operator==(const SplitPreview&, const SplitPreview&) = default;
};

// The native split divider under the pointer: logical pixels of the client area.
struct SplitDivider {
  bool hovering = false;
  bool dragging = false;
  std::optional<Instant> last_press;  // for a second press that evens the panes
  double cursor_x = 0;
  double cursor_y = 0;
  friend bool operator==(const SplitDivider&, const SplitDivider&) = default;
};

// Where the popup layer's popup stands.
struct PopupPlacement {
  std::uint64_t sequence = 0;
  platform::LogicalRect anchor;  // shell CSS pixels
  std::optional<Instant> shown_at;
  bool open = false;
  bool shown = false;
  bool focus = false;
  friend bool operator==(const PopupPlacement&, const PopupPlacement&) = default;
};

// The plain values of a window: they travel with it like the rest, and compare whole.
struct WindowValues {
  WindowId window_id = 0;
  WindowKind window_kind = WindowKind::Normal;
  WindowId origin_window = 0;  // a peek window's: the window it was opened from
  Instant wake_at{};           // when the tick runs next for this window
  Instant sleep_scan_at{};     // last check of sleeping tabs
  std::optional<Instant> popup_hide_at;
  std::optional<Instant> overview_ready_at;
  std::optional<Instant> foreground_check_at;
  SplitPreview split_preview;
  SplitDivider split_divider;
  std::optional<std::uint64_t> page_fullscreen;  // the tab whose page is in full screen
  std::optional<std::uint64_t> popup_for_tab;
  PopupPlacement popup;
  Insets insets;
  double shell_zoom = 1.0;   // shell CSS pixels per logical pixel
  double popup_scale = 1.0;  // the popup page's device pixel ratio
  std::uint32_t chrome_inset_px = 0;
  bool shell_in_float = false;
  bool window_fullscreen = false;
  bool shell_ready = false;
  bool popup_page_waiting = false;  // the popup view exists, its page not yet asked for
  bool ui_dirty = true;
  core::Monotonic::duration ui_push_cost{};  // how long the last push of the shell's state took
  bool overview_open = false;
  std::uint8_t glass_applied = 255;  // none applied yet
  friend bool operator==(const WindowValues&, const WindowValues&) = default;
};

struct BrowserWindow : WindowValues {
  // The record of window `id`: its tab ids count from its own first id.
  BrowserWindow(const core::Clock& clock, WindowId id) : tabs(clock, first_tab_id(id), 0) { window_id = id; }
  BrowserWindow(BrowserWindow&&) = default;
  BrowserWindow& operator=(BrowserWindow&&) = default;
  // Releases what it owns in the order of the members below, the native window first.
  ~BrowserWindow();

  std::unique_ptr<platform::Window> main_window;
  std::unique_ptr<platform::WebView> shell_view;
  std::unique_ptr<platform::Window> float_window;  // only while the chrome floats
  std::unique_ptr<platform::Window> popup_window;
  std::unique_ptr<platform::WebView> popup_view;
  std::unordered_map<std::uint64_t, content::ContentView> views;  // by tab id
  ViewQueue view_queue;  // background tabs still without the view they are to get
  SpareSlot spare;       // the next new tab's page, made ahead
  core::tabs::TabList tabs;
  std::unordered_map<std::uint64_t, SecurityDetails> security;  // by tab id
  std::string popup_kind;
  std::string popup_placement;
  core::json::Value popup_data;
  std::unordered_map<std::uint64_t, Instant> pending_captures;  // by tab id
  std::unordered_map<std::uint64_t, Instant> pending_hides;
  std::unordered_map<std::uint64_t, Instant> last_captures;
  ShellSent shell_sent;

  WindowValues& values() { return *this; }
  const WindowValues& values() const { return *this; }
};

}  // namespace talvo_browser::win::app
