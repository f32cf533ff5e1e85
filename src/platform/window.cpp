/*
 * Turns resize edges and window events into text, reads edges back from text, and picks the screen
 * for a point. The two screen lookups rest on the virtual screens() alone, so a backend supplies
 * the list and inherits both. Each lookup asks for the list anew and returns a copy of the entry,
 * which outlives that list.
 */
#include "platform/window.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace talvo_browser::platform {
namespace {

// The order must match ResizeEdge, since both conversions use the index as the enum value: "ne"
// sits at 4, as NorthEast does.
constexpr std::string_view kEdgeNames[] = {"n", "s", "e", "w", "ne", "nw", "se", "sw"};

}  // namespace

std::optional<ResizeEdge> resize_edge_from_name(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kEdgeNames); ++i) {
    if (kEdgeNames[i] == name) return static_cast<ResizeEdge>(i);
  }
  return std::nullopt;
}

std::string_view resize_edge_name(ResizeEdge edge) { return kEdgeNames[static_cast<std::size_t>(edge)]; }

std::string_view window_event_name(const WindowEventKind& kind) {
  struct Names {
    std::string_view operator()(const window_event::Resized&) const { return "resized"; }
    std::string_view operator()(const window_event::Moved&) const { return "moved"; }
    std::string_view operator()(const window_event::CloseRequested&) const { return "close requested"; }
    std::string_view operator()(const window_event::Destroyed&) const { return "destroyed"; }
    std::string_view operator()(const window_event::FocusChanged&) const { return "focus changed"; }
    std::string_view operator()(const window_event::PointerMoved&) const { return "pointer moved"; }
    std::string_view operator()(const window_event::PointerLeft&) const { return "pointer left"; }
    std::string_view operator()(const window_event::MouseInput&) const { return "mouse input"; }
    std::string_view operator()(const window_event::ScaleFactorChanged&) const { return "scale factor changed"; }
    std::string_view operator()(const window_event::ThemeChanged&) const { return "theme changed"; }
    std::string_view operator()(const window_event::KeyboardInput&) const { return "keyboard input"; }
  };
  // The visitor needs an overload for each alternative: a new event kind without a name here does
  // not compile.
  return std::visit(Names{}, kind);
}

std::optional<ScreenInfo> WindowSystem::screen_at(PhysicalPoint point) const {
  for (auto& s : screens()) {
    if (s.bounds.contains(point)) return s;
  }
  return std::nullopt;
}

std::optional<ScreenInfo> WindowSystem::screen_nearest(PhysicalPoint point) const {
  auto all = screens();
  std::optional<ScreenInfo> best;
  std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
  for (auto& s : all) {
    // Squared distance from the point to the rectangle (0 inside).
    auto axis = [](std::int64_t v, std::int64_t lo, std::int64_t len) -> std::int64_t {
      // The last pixel inside: a start of 0 and a length of 1920 end at 1919, so 1920 is 1 away.
      // An empty side counts as one pixel.
      std::int64_t hi = lo + std::max<std::int64_t>(len, 1) - 1;
      return v < lo ? lo - v : (v > hi ? v - hi : 0);
    };
    std::int64_t dx = axis(point.x, s.bounds.x, s.bounds.width);
    std::int64_t dy = axis(point.y, s.bounds.y, s.bounds.height);
    std::int64_t d = dx * dx + dy * dy;
    // Strictly less, so the earlier screen wins a tie.
    if (d < best_distance) {
      best_distance = d;
      best = s;
    }
  }
  return best;
}

}  // namespace talvo_browser::platform
