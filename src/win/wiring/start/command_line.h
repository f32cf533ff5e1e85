#pragma once
// Addresses and switches on the command line of this start or of a second one, turned into
// tabs, windows or an internal page.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "win/state/fwd.h"

namespace talvo_browser::win::app {

// The most small windows one second start opens.
inline constexpr std::size_t kMaxSmallWindows = 4;

// Applies the list in order; an argument that gives no address is skipped.
void handle_args(AppState& app, std::span<const std::string> args, bool at_start);

// The web addresses a second start opens each in a small window (at most four), or none when
// small windows are off or any argument is a switch or gives no web address.
std::optional<std::vector<std::string>> external_open_urls(const AppState& app, std::span<const std::string> args);

// Each non-blank argument as the address bar reads it, when all are http(s) addresses.
std::optional<std::vector<std::string>> args_to_urls(std::span<const std::string> args, std::string_view engine);

}  // namespace talvo_browser::win::app
