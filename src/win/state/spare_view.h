#pragma once
// A new-tab page made ahead of its tab: a hidden content view of one browser profile that has
// loaded the new-tab document, waiting for the next new tab of that profile in its window. It
// is no tab: nothing lists, saves, counts or routes to it until a tab takes it over.

#include <optional>
#include <string>

#include "core/clock.h"
#include "win/state/content_view.h"

namespace talvo_browser::win::app {

struct SpareView {
  content::ContentView view;  // its id is the one the window's tab list reserved for the tab
  std::string profile;
  // What the view was made with that no message can change later (its page script, colour
  // scheme, engine preferences): a spare whose inputs changed is made anew.
  std::string inputs;
};

struct SpareSlot {
  std::optional<SpareView> spare;
  core::Instant not_before{};  // no spare is made before then
};

}  // namespace talvo_browser::win::app
