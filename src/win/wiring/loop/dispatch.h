#pragma once
// Where every application event ends: the chrome pages' messages, the page views' reports and
// the hand-over of a second start, acted on in the current window.

#include <cstdint>

#include "win/state/events.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::app {

void handle_app_event(AppState& app, AppEvent event);

// The text shown for a certificate error of the engine's status.
std::string_view cert_error_text(std::uint32_t status);

// Whether a pop-up that the page at `source` (on `host`) opens at `url` is an advertisement:
// the shield is up for the host and the filter engine blocks it as a plain request.
bool popup_is_ad(const AppState& app, std::string_view host, std::string_view url, std::string_view source);

// A popup shown this recently survives the page taking the focus.
inline constexpr auto kPopupFocusGrace = std::chrono::milliseconds(300);
// The active page's picture is taken this long after its load completed.
inline constexpr auto kCaptureAfterLoad = std::chrono::milliseconds(900);

}  // namespace talvo_browser::win::app
