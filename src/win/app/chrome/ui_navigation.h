#pragma once
// The message handlers of the chrome web views. Each takes a message only from a page of the
// program's own origin, compared exactly, and posts it unparsed to the loop.

#include <cstdint>

#include "platform/web_view_events.h"
#include "win/state/events.h"
#include "win/app/chrome/ui_pages.h"
#include "win/state/window.h"

namespace talvo_browser::win::app {

// Whether the message came from one of the program's own pages (origin and address).
bool ui_message_allowed(const platform::PageMessage& message);

// The main window's shell and popup layer (window 0).
void on_shell_ipc(const AppProxy& proxy, const platform::PageMessage& message);
void on_popup_ipc(const AppProxy& proxy, const platform::PageMessage& message);
// Those of a further window, with its id.
void on_window_shell_ipc(const AppProxy& proxy, WindowId window, const platform::PageMessage& message);
void on_window_popup_ipc(const AppProxy& proxy, WindowId window, const platform::PageMessage& message);
void on_side_ipc(const AppProxy& proxy, const platform::PageMessage& message);
void on_mini_ipc(const AppProxy& proxy, const platform::PageMessage& message);
// A window asked for by a chrome or sign-in page opens as a tab instead: OpenInNewTab with the
// address and the view it came from; the window itself is refused.
void on_ui_new_window(const AppProxy& proxy, std::uint64_t source_view, platform::NewWindowRequested& request);

}  // namespace talvo_browser::win::app
