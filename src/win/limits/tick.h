#pragma once
// The limits step of the periodic tick: counts the seconds spent on limited sites.

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::limits {

// At most once per whole second: the seconds since the last count (at most 5, the rest of a
// second carried over) go to the site of the last focused window's active tab and of its
// side-panel app (one count per site), while the window is shown and the browser has the
// foreground, and the user is active or the page plays sound. A site over its time gains
// nothing; a change of a site's status is logged and its pages brought up to date. Ends with an
// unforced save of the usage record.
void tick(app::AppState& app);

}  // namespace talvo_browser::win::limits
