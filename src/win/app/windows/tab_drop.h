#pragma once
// The drop of a torn-off tab: when the mouse button is released, a window that carries a
// single torn-off tab and lies over another window's tab strip gives its tab to that window.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/window.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::app {

// The hit test of one window's tab strip: the top band (min(top inset, 46) logical pixels
// high), or with vertical tabs the left band as wide as the left inset.
bool over_tab_strip(platform::PhysicalPoint point, const platform::Window& window, double scale, double left_inset,
                    double top_inset, bool vertical);

// The first window of `ids` other than `source` whose tab strip holds the point.
std::optional<WindowId> window_under_point(const AppState& app, std::span<const WindowId> ids, WindowId source,
                                           platform::PhysicalPoint point, bool vertical);

// The tick's last step: ends the drag of a torn-off tab, dropping it into the window under
// the pointer when there is one.
void drop_torn_tab(AppState& app);

}  // namespace talvo_browser::win::app
