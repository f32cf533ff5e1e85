#pragma once
// Folder page_reports/: what a tab's page reports about itself and the scripts the user
// started in it (reading.h: the reading view and the element zapper). A feature above app/
// and the content views: a report changes the tab, the site's settings or the shell.
//
// The reports: whether the page reads as an article, the reading view's state and look, the
// elements zapped away, its colour and the extension store's add button.

#include <cstdint>
#include <string_view>

#include "core/ipc/content_msg.h"

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::content {

struct ContentView;

inline constexpr std::string_view kReportLogTarget = "talvo_browser::win::app";

// True when the message is one of those reports, whether or not it changed anything: only
// the page the tab shows now (a web page) changes its tab or the site's settings.
bool on_page_report(app::AppState& app, ContentView& view, std::string_view source, core::ipc::ContentMsg& msg);

// An http or https address off the program's own origin: the pages the reading view, the
// zapper and these reports serve.
bool is_web_page(std::string_view url);

// A "#rrggbb" colour in small letters.
bool is_page_colour(std::string_view colour);

}  // namespace talvo_browser::win::content
