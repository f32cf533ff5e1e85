#pragma once
// What features keep per tab, let go through one registry: closing a tab, moving it to another
// window, forgetting it, showing it and putting it to sleep run every hook in the order it is
// listed, so that a feature with a table keyed by tab id, or a view of the active tab, adds its
// hook to the list instead of being named by the tabs' code. The list is drawn up above every
// feature, by the program's wiring (wiring/start/tab_hooks_list.cpp).

#include <cstdint>
#include <vector>

#include "core/tabs/tab.h"
#include "win/state/window.h"

namespace talvo_browser::win::app {

struct AppState;

struct TabHooks {
  // The tab closes in its window, which is current; it is still in the window's list.
  std::vector<void (*)(AppState&, BrowserWindow&, const core::tabs::Tab&)> on_close;
  // The tab leaves the window (current) for another one. It keeps its id there (ids are unique
  // across windows), so what features keep under that id stays valid; its view and security
  // details travel with it, and only what the old window kept for it must go.
  std::vector<void (*)(AppState&, BrowserWindow&, std::uint64_t tab)> on_move;
  // The tab is gone for good, closed alone or with its window.
  std::vector<void (*)(AppState&, std::uint64_t tab)> on_forget;
  // The tab became the active one of the current window and has its view there.
  std::vector<void (*)(AppState&, std::uint64_t tab)> on_shown;
  // The tab's page was closed to save memory; the tab stays, asleep.
  std::vector<void (*)(AppState&, std::uint64_t tab)> on_sleep;
};

// The one list, defined by the wiring.
const TabHooks& tab_hooks();

void run_close_hooks(AppState& app, BrowserWindow& w, const core::tabs::Tab& tab);
void run_move_hooks(AppState& app, BrowserWindow& w, std::uint64_t tab);
void run_forget_hooks(AppState& app, std::uint64_t tab);
void run_shown_hooks(AppState& app, std::uint64_t tab);
void run_sleep_hooks(AppState& app, std::uint64_t tab);

}  // namespace talvo_browser::win::app
