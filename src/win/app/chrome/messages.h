#pragma once
// Delivery of JSON messages to the program's pages: one view by id, the current window's
// shell, every internal page of every window. Delivery never waits for the page.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/value.h"
#include "win/state/fwd.h"

namespace talvo_browser::win::app {

// The address is on the internal origin (core::omnibox::is_internal_url).
bool is_internal_page(std::string_view url);

// The plain page call; a view that does not exist drops the message.
void send_to_view(AppState& app, std::uint64_t view_id, const core::json::Value& message);
// The same with the message written already (compact JSON text).
void send_text_to_view(AppState& app, std::uint64_t view_id, std::string_view message);
// The guarded call, in the current window's shell.
void send_to_shell(AppState& app, const core::json::Value& message);
void broadcast_to_internal_pages(AppState& app, const core::json::Value& message);
// {"type":"settings","profiles":[...],"settings":{...}} to every internal page of every window.
void broadcast_settings(AppState& app);
// One piece of each page feed (AppState::page_feeds); a feed ends when it is done or its page
// has gone.
void feed_pages(AppState& app);

// Records a blocked pop-up of a tab of the current window, counts it, and tells the shell of
// the tab's first one while the tab is shown and no popup is open.
void note_blocked_popup(AppState& app, std::uint64_t tab_id, std::string address, std::string_view reason);

}  // namespace talvo_browser::win::app
