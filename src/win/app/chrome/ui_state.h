#pragma once
// The shell's state message: everything one window's shell page draws, built whole from
// plain inputs at each push, and the rule by which the tick pushes it. A push sends it whole
// only to a shell that holds none; otherwise what changed since the last push (ui_delta.h).
//
// Every object is written with its keys in byte order, every floating-point number finite or
// null, every text valid UTF-8 (an ill-formed sequence becomes U+FFFD where it enters), so the
// message can always be written: the shell never gets null for a stray byte in a title.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/bookmarks/bookmarks.h"
#include "core/downloads/list.h"
#include "core/extensions/extension.h"
#include "core/json/value.h"
#include "core/profiles.h"
#include "core/settings/settings.h"
#include "core/tabs/tab_list.h"
#include "platform/geometry.h"
#include "win/state/records.h"
#include "win/app/workers/update_status.h"
#include "win/state/window.h"
#include "win/state/usage.h"

namespace talvo_browser::win::app {

struct AppState;

// The current window as the toolkit and the core know it.
struct UiWindowFacts {
  WindowKind kind = WindowKind::Normal;
  bool maximized = false;
  bool window_fullscreen = false;  // the user's full-screen mode
  bool page_fullscreen = false;    // a page element is shown full screen
  bool system_dark = false;
  bool windows11 = false;
  bool float_window = false;  // a floating-chrome window exists
};

// Where the pages lie, in window logical pixels, and the shell's zoom.
struct UiLayout {
  platform::LogicalRect content;  // the content rectangle
  double top_inset = 0;           // the content inset at the top; NaN when unknown
  platform::LogicalSize client;   // the client size
  double shell_scale = 1.0;       // window logical pixels per shell CSS pixel
};

// The time-limit figures of today.
struct UiLimits {
  std::string today;  // "YYYY-MM-DD" of the local clock
  const limits::Usage* usage = nullptr;
};

struct UiInputs {
  const core::tabs::TabList* tabs = nullptr;
  const core::profiles::ProfileStore* profiles = nullptr;
  const core::settings::Settings* settings = nullptr;
  UiWindowFacts window;
  UiLayout layout;
  SplitPreview split_preview;  // shown while on
  // The engine's security reports kept per tab id (the visible-security-state parameters).
  const std::unordered_map<std::uint64_t, SecurityDetails>* security = nullptr;
  // A profile's bookmarks, or none when they are not loaded.
  std::function<const core::bookmarks::Bookmarks*(std::string_view profile)> bookmarks;
  // A profile's extension records.
  std::function<std::span<const core::extensions::Extension>(std::string_view profile)> extensions;
  // The application's downloads, newest first.
  std::span<const core::downloads::Download> downloads;
  UiLimits limits;
  const UpdateStatus* update = nullptr;
  std::string snoozed_update;  // the version the user put off
  std::uint64_t crash_restore = 0;
  bool overview = false;
  bool safe_mode = false;
  bool store_install_busy = false;
  // Values whose owners keep them: the privacy counters, the side panel, the media list and
  // the content filters, each its whole object.
  core::json::Value stats;
  core::json::Value side;
  core::json::Value media;
  core::json::Value filters;
};

// The whole message {"type":"state", ...} for the inputs' window.
core::json::Value build_ui_state(const UiInputs& in);
// The two halves of it: one entry of "tabs", and every key but "tabs" (ui_delta.h compares
// them with what the shell was sent).
core::json::Value ui_tab_json(const core::tabs::Tab& tab);
core::json::Value build_ui_state_rest(const UiInputs& in);

// {"x","y","w","h"}: each value divided by the scale (one not above 0, or NaN, counts as 1),
// finite or null, not rounded.
core::json::Value rect_json(const platform::LogicalRect& rect, double shell_scale);

// The records the toolbar's downloads panel lists: running, paused or kept for the panel, in
// list order, at most `limit`.
std::vector<const core::downloads::Download*> panel_downloads(std::span<const core::downloads::Download> list,
                                                              std::size_t limit = 12);

// A privacy-counter object with every count 0, for a run that has none yet.
core::json::Value empty_stats_json();

// ---- Pushing.

// When the tick pushes the current window's state: the mark is set and the shell said ready,
// and the last push (which took `last_cost`) is a frame ago, or three times its cost, whichever
// is longer, at most a second: what changes meanwhile goes out with the rest then. A window
// whose privacy counters grew wants a push at most once a second; `wake` tells the tick when to
// look again (none: no need).
struct PushDecision {
  bool push = false;
  std::optional<Instant> wake;
};
PushDecision ui_push_due(bool ui_dirty, bool shell_ready, bool stats_grew, std::optional<Instant> last_push,
                         Instant now, core::Monotonic::duration last_cost = {});

// Builds the current window's state from the application state and runs it (or what
// changed, ui_delta.h) in its shell view, then refreshes an open hover preview; false when
// nothing changed and nothing was sent. Called by the tick only.
bool push_ui_state(AppState& app);

// The tick's step for the current window: pushes by the rule above, clears the mark before the
// build and notes the time of the push. True when it pushed.
bool push_ui_state_if_due(AppState& app);

// What the push takes of the features above app/ besides the side panel (layout.h's hooks):
// the media object, which the media feature builds for the mini player too. The one set is
// defined by the wiring (wiring/start/shell_state_parts.cpp), so app/ never names the feature.
struct ShellStateParts {
  core::json::Value (*media)(const AppState&) = nullptr;  // the shell state's "media"
};
const ShellStateParts& shell_state_parts();

}  // namespace talvo_browser::win::app
