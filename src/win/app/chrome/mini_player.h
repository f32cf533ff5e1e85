#pragma once
// The floating mini player: a small frameless window that stays on top and shows the player
// page; the page and its commands are the media list's.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/platform.h"
#include "core/settings/settings.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::app {

inline constexpr std::string_view kMiniUrl = "talvo://localhost/mini";

// Where the player goes: the stored corner when a monitor takes it, else 28 x 84 (scaled)
// in from the bottom-right corner of the monitor nearest the browser window.
platform::PhysicalPoint mini_player_position(std::optional<core::settings::MiniPlayerPos> stored,
                                             platform::PhysicalSize outer,
                                             std::span<const platform::ScreenInfo> monitors,
                                             std::optional<platform::ScreenInfo> nearest);

// Makes the mini player when it is not open.
void open_mini_player(AppState& app, platform::Platform& target);

}  // namespace talvo_browser::win::app
