/*
 * Starts the reader and zapper scripts in the active tab once active_web_page has found a tab, a
 * live view and a web address. Nothing here updates reader_open; the page's own reports do that,
 * and toggle_reader reads it to choose between opening and closing.
 */
#include "win/page_reports/reading.h"

#include "win/state/state.h"
#include "win/content/content_view.h"
#include "win/page_reports/page_reports.h"
#include "win/content/user_scripts.h"

namespace talvo_browser::win::content {
namespace {

// Both pointers are set or both are null, so callers test `view` alone.
struct ActivePage {
  const core::tabs::Tab* tab = nullptr;
  ContentView* view = nullptr;
};

// The active tab of the current window when it shows a web page in a live view.
ActivePage active_web_page(app::AppState& app) {
  const auto& active = app.window.tabs.active();
  if (!active) return {};
  const core::tabs::Tab* tab = app.window.tabs.find(*active);
  auto view = app.window.views.find(*active);
  if (tab == nullptr || view == app.window.views.end() || !view->second.web) return {};
  if (!is_web_page(tab->url)) return {};
  return {tab, &view->second};
}

}  // namespace

void toggle_reader(app::AppState& app) {
  ActivePage page = active_web_page(app);
  if (page.view == nullptr) return;
  if (page.tab->reader_open) {
    close_reader(*page.view);
    return;
  }
  const core::settings::Settings& s = app.settings;
  run_reader_script(*page.view, {s.reader_size, s.reader_theme, s.reader_font});
}

void zap_start(app::AppState& app) {
  ActivePage page = active_web_page(app);
  if (page.view == nullptr) return;
  // Set before the script starts, because on_page_report accepts zaps only while this mark equals
  // the shown document.
  page.view->state->zapper_document = page.view->state->document;
  run_zapper_script(*page.view);
}

}  // namespace talvo_browser::win::content
