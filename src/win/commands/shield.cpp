// The site card's and settings page's privacy commands: the shield of one site, its cookies,
// and the plain-http fallback after a failed HTTPS upgrade.

#include <algorithm>

#include "core/log/log.h"
#include "core/privacy.h"
#include "core/text.h"
#include "url/hosts.h"
#include "win/app/chrome/settings.h"
#include "win/state/state.h"
#include "win/commands/operations.h"
#include "win/commands/shield.h"
#include "win/content/content_view.h"
#include "win/multiwin/multiwin.h"

namespace talvo_browser::win::commands {
namespace {

using core::json::Value;

// The content views of every window whose page is on the host (a leading "www." ignored).
std::vector<content::ContentView*> views_on(app::AppState& app, std::string_view site) {
  std::vector<content::ContentView*> out;
  auto collect = [&](app::BrowserWindow& w) {
    for (auto& [id, view] : w.views) {
      if (!view.state) continue;
      auto host = core::privacy::url_host(view.state->document);
      if (host && core::text::without_www(*host, core::text::WwwLabels::Every) == site) out.push_back(&view);
    }
  };
  collect(app.window);
  for (auto& w : app.windows) collect(w);
  return out;
}

}  // namespace

void toggle_shield(app::AppState& app, std::string_view host) {
  const std::string site(core::text::without_www(host, core::text::WwwLabels::Every));
  if (site.empty()) return;
  std::vector<std::string> list = app.settings.shield_exceptions;
  const bool was_off = std::erase_if(list, [&](const std::string& h) { return core::text::without_www(h, core::text::WwwLabels::Every) == site; }) > 0;
  if (!was_off) list.push_back(site);
  app::set_setting(app, "shieldExceptions", Value(list));
  core::log::info(kLogTarget, "{} lá chắn cho {}", was_off ? "bật" : "tắt", site);
  for (content::ContentView* view : views_on(app, site)) content::reload(*view);
}

void clear_site_data(app::AppState& app, std::uint64_t tab) {
  content::ContentView* view = multiwin::webview_by_id(app, tab);
  if (view == nullptr || view->environment == nullptr || !view->state) return;
  auto host = core::privacy::url_host(view->state->document);
  if (!host) return;
  // The cookies of the whole site: its registrable domain and every name under it.
  const std::string site = url::registrable_domain(*host).value_or(*host);
  view->environment->delete_cookies(site);
  core::log::info(kLogTarget, "xóa cookie của {}", site);
}

void http_fallback(app::AppState& app, std::uint64_t tab) {
  const multiwin::WindowOfView where = multiwin::window_of_tab(app, tab);
  app::BrowserWindow* w = where.found ? multiwin::window_by_id(app, where.window) : nullptr;
  if (w == nullptr) return;
  const core::tabs::Tab* record = w->tabs.find(tab);
  if (record == nullptr || !record->https_failed.starts_with("http://")) return;
  const std::string address = record->https_failed;
  if (auto host = core::privacy::url_host(address); host && app.content) {
    app.content->https_failed_hosts.insert(*host);
  }
  w->tabs.update_tab(tab, [](core::tabs::Tab& t) { t.https_failed.clear(); });
  w->ui_dirty = true;
  if (auto it = w->views.find(tab); it != w->views.end()) content::navigate(it->second, address);
}

}  // namespace talvo_browser::win::commands
