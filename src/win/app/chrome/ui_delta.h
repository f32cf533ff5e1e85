#pragma once
// What a push sends the shell: the whole state when the shell holds none, else only what
// changed since the last message. The state builder (ui_state.h) stays the one source of what
// the shell shows; the delta is worked out here by comparing its output with what was sent.
// No handler has to say what it changed: the tab list's own operations log which tabs they
// touched (core/tabs/tab_changes.h), so a push compares and builds only those, and the order
// by ids alone when it changed; when the log cannot tell, every tab is compared. The keys
// that are not tabs are few and built whole each push.
//
// The whole state is build_ui_state's message with one more key, "seq": the number of this
// message for the window. A delta is
//
//   {"type": "stateDelta",
//    "seq":  n,                  this message's number
//    "base": m,                  the number of the message it applies to (the one sent before)
//    "tabs": [tab, ...],         tabs added or changed, each whole as in the state's "tabs", in
//                                list order
//    "gone": [id, ...],          tabs no longer in the window
//    "place": [[id, after], ...] where added and moved tabs now stand, in list order: right after
//                                the tab `after`, or first when it is null. Applied one by one
//                                after "gone", they give the new order; every other tab keeps
//                                its place relative to the others.
//    "set":  {key: value, ...}}  every other key of the state whose value changed, whole
//
// with "tabs", "gone", "place" and "set" left out when empty. A delta adds at most
// kTabsAddedPerMessage tabs (and the active tab and the split pair besides, wherever they
// stand): when more came at once, as a session given back brings them, the others follow in
// the next pushes, so that no one message costs the program or the shell a long turn. Until
// then `ShellSent::behind` is set and the shell holds a part of the list, in its order. A shell that holds no state, or
// whose last message is not "base", cannot apply it: it sends `ready` again, as a page just
// loaded does, and the `ready` command makes the next push send the whole state.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/json/value.h"
#include "core/tabs/tab.h"
#include "win/app/chrome/ui_state.h"
#include "win/state/shell_sent.h"

namespace talvo_browser::win::app {

// How the tab list changed: indexes into the new list of the tabs added or changed, the ids of
// the tabs gone, and the places of the tabs added or moved, (id, the id of the tab before it).
struct TabListChange {
  std::vector<std::size_t> changed;
  std::vector<std::uint64_t> gone;
  std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> placed;
};
// Moves as few tabs as it can: the tabs that keep their order form the longest run of the old
// order that the new one keeps.
TabListChange tab_list_change(std::span<const core::tabs::Tab> before, std::span<const core::tabs::Tab> after);

inline constexpr std::size_t kTabsAddedPerMessage = 200;

// The next message for the shell (whole or delta, rules above); `sent` then records it. Null
// when a delta would carry nothing: the shell is sent nothing then.
core::json::Value next_ui_message(const UiInputs& in, ShellSent& sent);

}  // namespace talvo_browser::win::app
