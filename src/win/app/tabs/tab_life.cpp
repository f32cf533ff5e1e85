/*
 * Runs the registry's hooks: each function walks one list of tab_hooks() front to back and returns
 * after its last hook, so later hooks see what earlier ones changed, and an empty list does
 * nothing.
 */
#include "win/app/tabs/tab_life.h"

namespace talvo_browser::win::app {

using core::tabs::Tab;

void run_close_hooks(AppState& app, BrowserWindow& w, const Tab& tab) {
  for (auto hook : tab_hooks().on_close) hook(app, w, tab);
}

void run_move_hooks(AppState& app, BrowserWindow& w, std::uint64_t tab) {
  for (auto hook : tab_hooks().on_move) hook(app, w, tab);
}

void run_forget_hooks(AppState& app, std::uint64_t tab) {
  for (auto hook : tab_hooks().on_forget) hook(app, tab);
}

void run_shown_hooks(AppState& app, std::uint64_t tab) {
  for (auto hook : tab_hooks().on_shown) hook(app, tab);
}

void run_sleep_hooks(AppState& app, std::uint64_t tab) {
  for (auto hook : tab_hooks().on_sleep) hook(app, tab);
}

}  // namespace talvo_browser::win::app
