#pragma once
// The program's own pages as the chrome web views see them: the `talvo` scheme that serves
// them, the filter that keeps a chrome view on them, and the observer that turns their
// messages into application events.

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/web_engine.h"
#include "platform/web_view_events.h"
#include "win/state/events.h"
#include "win/state/window.h"

namespace talvo_browser::win::app {

struct ImageStore;

// Whether a chrome view may go to the address: only pages of the program's own origins, the
// address text beginning with the origin exactly (no other case, port, trailing dot or user
// information) and then ending or going on with "/", "?" or "#".
bool ui_navigation_allowed(std::string_view url);
// Whether a message's sender origin is one of the program's own, compared exactly.
bool ui_origin_allowed(std::string_view origin);

enum class ChromePage { Shell, Popup, Mini, Side };

// Keeps the view on the program's pages and posts every message of an allowed sender, text
// unparsed, as ShellIpc or PopupIpc of the window, MiniIpc for the mini player, or SideIpc.
std::shared_ptr<platform::WebViewObserver> chrome_observer(AppProxy proxy, WindowId window, ChromePage page);

}  // namespace talvo_browser::win::app
