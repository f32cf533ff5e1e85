// A right-click in a page, from the engine's report to the chosen entry: the probe for a
// picture under the pointer, the menu in the popup layer, the run and the dismissal. The
// engine's request is completed exactly once, with a command only for an engine entry.

#include "win/menu/context_menu.h"

#include <algorithm>

#include "core/log/log.h"
#include "core/log/recent_actions.h"
#include "core/omnibox.h"
#include "core/profiles.h"
#include "win/app/chrome/layout.h"
#include "win/app/popups/popup.h"
#include "win/app/tabs/tabs.h"
#include "win/app/popups/dismiss.h"
#include "win/state/events.h"
#include "win/content/content_view.h"
#include "win/content/context_menu.h"
#include "win/downloads/image_save.h"
#include "win/state/side_view.h"
#include "win/app/windows/moves.h"
#include "win/page_reports/reading.h"
#include "win/split/split.h"
#include "win/menu/items.h"

namespace talvo_browser::win::menu {
namespace {

using namespace std::chrono_literals;
using app::AppState;

// Age the menu must reach before a page's report may close it: a report after 249 ms is dropped,
// one after 250 ms counts.
constexpr auto kDismissAfter = 250ms;
// Height of the side panel's title above the app's view, in logical pixels; find_clicked adds it
// to the view's top edge.
constexpr double kSidePanelTitle = 44;
constexpr double kSidePanelMin = 280;
constexpr double kSidePanelRoom = 360;
constexpr std::string_view kAppLogTarget = "talvo_browser::win::app";

// Lower-case prefixes only; pages with other schemes are not probed for a picture.
bool is_web(std::string_view url) { return url.starts_with("http://") || url.starts_with("https://"); }

// The values are given by position, so their order must follow the fields of EngineMenuItem.
// Children start empty and are converted by the same function, in the engine's order.
EngineMenuItem engine_item(const app::MenuEntry& e) {
  EngineMenuItem out{e.name, e.label, {}, e.command, e.enabled, e.checked, e.separator};
  for (const app::MenuEntry& child : e.children) out.children.push_back(engine_item(child));
  return out;
}

// Turns the report's empty strings into absent values, so that the menu builder can test whether a
// link, picture or selection exists at all.
ContextTarget menu_target(const app::ContextTarget& t) {
  ContextTarget out;
  out.page_url = t.page_url;
  out.video = t.kind == "video";
  out.audio = t.kind == "audio";
  out.editable = t.editable;
  if (!t.link_url.empty()) out.link = t.link_url;
  if (!t.source_url.empty()) {
    // A page target's address is the picture the probe found under the pointer.
    if (out.video || out.audio) {
      out.media = t.source_url;
    } else {
      out.image = t.source_url;
    }
  }
  if (!t.selection.empty()) out.selection = t.selection;
  return out;
}

// Where the clicked view is, and what it allows.
struct Clicked {
  MenuContext context;
  // Top left corner of the clicked view in the window's logical pixels; show_context_menu adds the
  // click's own offset to it.
  platform::LogicalPoint origin;
};

// Gives nothing when the view is gone, which can happen while the probe is still running; the
// caller then ends the engine's request without a menu.
std::optional<Clicked> find_clicked(AppState& app, std::uint64_t view) {
  Clicked c;
  c.context.search_engine = std::string(search_engine_name(app.settings.search_engine));
  // The id alone tells the two sorts of view apart: below the base it is a tab's id, from the base
  // on it is a side app's view.
  if (view < side::kSideViewIdBase) {
    const core::tabs::Tab* tab = app.window.tabs.find(view);
    if (tab == nullptr || !app.window.views.contains(view)) return std::nullopt;
    c.context.can_go_back = tab->can_back;
    c.context.can_go_forward = tab->can_forward;
    c.context.incognito = tab->incognito;
    c.context.internal_page = content::shows_internal(app.window.views.at(view));
    c.context.split_offered = app.window.window_kind == app::WindowKind::Normal && app.settings.split_view;
    const platform::LogicalRect pane = split::pane_rect(app, view);
    c.origin = {pane.x, pane.y};
    return c;
  }
  if (side::app_of_view(app, view) == nullptr) return std::nullopt;
  // The other flags keep their false defaults for a side app: no forward, no incognito, no
  // internal page, no split.
  c.context.side_app = true;
  if (platform::WebView* web = side::app_web_view(app, view)) c.context.can_go_back = web->can_go_back();
  const double w = app::client_size(app).width;
  // The panel's width is a setting, limited so that 360 pixels remain beside it, though the limit
  // does not go below 280. With a setting of 500, a window 800 wide gives 440, and one 600 wide
  // gives 280.
  const double panel = std::min<double>(app.settings.side_panel_width, std::max(w - kSidePanelRoom, kSidePanelMin));
  c.origin = {w - app.window.insets.right - panel, app.window.insets.top + kSidePanelTitle};
  return c;
}

// The web view of the menu's view: a tab's content view, or a side app's view.
platform::WebView* web_of(AppState& app, std::uint64_t view) {
  if (view >= side::kSideViewIdBase) return side::app_web_view(app, view);
  auto it = app.window.views.find(view);
  return it != app.window.views.end() ? it->second.web.get() : nullptr;
}

// Lists the names of the top-level items, not their labels or submenus. Unnamed items are skipped,
// so "back", "" and "reload" give "back,reload".
std::string breadcrumb(const std::vector<app::MenuEntry>& items) {
  std::string names;
  for (const app::MenuEntry& item : items) {
    if (item.name.empty()) continue;
    if (!names.empty()) names += ',';
    names += item.name;
  }
  return fmt::format("menu chuột phải: {}", names);
}

void open_view_source(AppState& app, std::uint64_t view, const core::tabs::Tab* tab, std::optional<std::string> profile) {
  platform::WebView* web = web_of(app, view);
  std::string url = web != nullptr ? web->url() : std::string();
  // The view's live address comes first; the tab's recorded one steps in when there is no view or
  // it shows something other than an http page.
  if (!url.starts_with("http")) url = tab != nullptr ? tab->url : std::string();
  if (url.empty()) return;
  app::open_tab(app, "view-source:" + url, std::move(profile), tab != nullptr && tab->incognito,
                tab != nullptr ? std::optional(tab->id) : std::nullopt, true);
}

// Runs the program's own entries after the engine's request is completed. For a side app tab is
// null, and the branches that need a tab do nothing.
void carry_out(AppState& app, std::uint64_t view, const ContextAction& action) {
  const bool side_app = view >= side::kSideViewIdBase;
  const core::tabs::Tab* tab = side_app ? nullptr : app.window.tabs.find(view);
  // A side app belongs to no tab, so what it opens goes to the default profile; a tab hands on its
  // own.
  const std::optional<std::string> profile =
      side_app ? std::optional(core::profiles::default_profile_id(app.profiles))
               : (tab != nullptr ? std::optional(tab->profile) : std::nullopt);
  const std::optional<std::uint64_t> opener = tab != nullptr ? std::optional(tab->id) : std::nullopt;
  std::visit(
      [&]<class A>(const A& a) {
        if constexpr (std::is_same_v<A, act::OpenTab>) {
          app::open_tab(app, a.url, profile, a.incognito, opener, a.foreground);
        } else if constexpr (std::is_same_v<A, act::NewWindow>) {
          // The window is not opened here: the request is queued in window_requests for later
          // handling.
          app::WindowRequest request;
          request.kind = app::WindowRequest::Kind::OpenUrl;
          request.url = a.url;
          request.profile = profile.value_or("");
          app.window_requests.push_back(std::move(request));
        } else if constexpr (std::is_same_v<A, act::Peek>) {
          if (!side_app) multiwin::open_link_in_new_window(app, view, a.url);
        } else if constexpr (std::is_same_v<A, act::Split>) {
          if (!side_app) split::split_link(app, view, a.url);
        } else if constexpr (std::is_same_v<A, act::SaveImage>) {
          downloads::save_image(app, view, a.url);
        } else if constexpr (std::is_same_v<A, act::Copy>) {
          if (app.services == nullptr || !content::set_clipboard_text(app.services->desktop, a.text)) {
            core::log::warn(kLogTarget, "không ghi được vào bộ nhớ tạm");
          }
        } else if constexpr (std::is_same_v<A, act::Search>) {
          const std::string url = core::omnibox::search_url(app.settings.search_engine, a.text);
          // Unlike OpenTab, the action carries no incognito flag, so a search follows the clicked
          // tab: from an incognito tab it opens incognito.
          app::open_tab(app, url, profile, tab != nullptr && tab->incognito, opener, true);
        } else if constexpr (std::is_same_v<A, act::Back> || std::is_same_v<A, act::Forward> ||
                             std::is_same_v<A, act::Reload> || std::is_same_v<A, act::Print> ||
                             std::is_same_v<A, act::DevTools>) {
          // Five actions share the branch because they need the same web view; for each action
          // type the if constexpr lines leave just one call in place.
          platform::WebView* web = web_of(app, view);
          if (web == nullptr) return;
          // The content view's own calls count a navigation as the user's.
          auto tab_view = app.window.views.find(view);
          // True for a tab, whose web view belongs to a content view. A side app has no entry in
          // views and falls through to the direct calls below.
          if (tab_view != app.window.views.end() && tab_view->second.web.get() == web) {
            if constexpr (std::is_same_v<A, act::Back>) content::go_back(tab_view->second);
            if constexpr (std::is_same_v<A, act::Forward>) content::go_forward(tab_view->second);
            if constexpr (std::is_same_v<A, act::Reload>) content::reload(tab_view->second);
            if constexpr (std::is_same_v<A, act::Print>) content::print(tab_view->second);
            if constexpr (std::is_same_v<A, act::DevTools>) web->open_dev_tools();
            // Leaves only the visitor, so the redraw at the end of carry_out is still asked for.
            return;
          }
          if constexpr (std::is_same_v<A, act::Back>) web->go_back();
          if constexpr (std::is_same_v<A, act::Forward>) web->go_forward();
          if constexpr (std::is_same_v<A, act::Reload>) web->reload();
          if constexpr (std::is_same_v<A, act::Print>) web->print();
          if constexpr (std::is_same_v<A, act::DevTools>) web->open_dev_tools();
        } else if constexpr (std::is_same_v<A, act::ViewSource>) {
          if (side_app) {
            platform::WebView* web = web_of(app, view);
            const std::string url = web != nullptr ? web->url() : std::string();
            // A side app has no tab address to fall back on, so a view that is not on an http page
            // opens nothing.
            if (!url.starts_with("http")) return;
            app::open_tab(app, "view-source:" + url, profile, false, std::nullopt, true);
          } else {
            open_view_source(app, view, tab, profile);
          }
        } else if constexpr (std::is_same_v<A, act::Zap>) {
          // zap_start is given no view, so the clicked one has to be the active tab; otherwise the
          // entry does nothing.
          if (!side_app && app.window.tabs.active() == std::optional(view)) {
            content::zap_start(app);
          }
        }
      },
      action);
  app.window.ui_dirty = true;
}

}  // namespace

void on_context_menu(AppState& app, app::AppEvent::ContextMenu& menu) {
  const app::ContextTarget* target = menu.target.get();
  auto view = app.window.views.find(menu.view);
  // The probe is worth its delay only where the engine named no source: a web page in a tab,
  // outside an editable field. Side apps, pictures, videos with an address and views already gone
  // go straight to the menu.
  const bool probe = menu.view < side::kSideViewIdBase && target != nullptr && is_web(target->page_url) &&
                     target->kind != "image" && target->source_url.empty() && !target->editable &&
                     view != app.window.views.end() && view->second.web;
  if (!probe) {
    app::AppEvent::ContextMenuProbed shown;
    // Takes over the part that both events share, so a menu without a probe enters
    // show_context_menu just like a probed one.
    static_cast<app::AppEvent::ContextMenuRequest&>(shown) = std::move(menu);
    show_context_menu(app, shown);
    return;
  }
  // The page helper noted the picture under the pointer, through layers that cover it.
  auto held = std::make_shared<app::AppEvent::ContextMenu>(std::move(menu));
  view->second.web->evaluate_isolated_script(content::kContextProbeScript, [held, proxy = app.proxy](Result<std::string> r) {
    content::on_context_probe_done(r, std::move(*held), proxy);
  });
}

// Both paths of on_context_menu are meant to end here. Until the menu is stored in
// app.context_menu, each early return must complete the engine's request itself, or it would stay
// open.
void show_context_menu(AppState& app, app::AppEvent::ContextMenuProbed& menu) {
  std::optional<Clicked> clicked = find_clicked(app, menu.view);
  if (!clicked || !menu.target) {
    content::finish_context_menu(menu.request, std::nullopt);
    return;
  }
  std::vector<EngineMenuItem> items;
  for (const app::MenuEntry& e : menu.items) items.push_back(engine_item(e));
  std::vector<ContextMenuEntry> entries = build_context_menu(menu_target(*menu.target), items, clicked->context);
  core::ipc::record_action(breadcrumb(menu.items));
  if (entries.empty()) {
    content::finish_context_menu(menu.request, std::nullopt);
    return;
  }
  // An open popup is closed before the new menu is stored, so that closing it cannot touch the new
  // one.
  app::hide_popup(app);
  const double s = app.window.main_window ? app.window.main_window->scale_factor() : 1.0;
  // Scale and zoom are divisors below, so a value of zero or less is replaced by 1.
  const double scale = s > 0 ? s : 1.0;
  const double r = app.window.shell_zoom > 0 ? app.window.shell_zoom : 1.0;
  // From the view's physical pixels to the shell's units: a click at x 300 with scale 1.5 is 200
  // logical pixels into the view; with the view at 100 and a zoom of 1.25 the anchor lies at (100
  // + 200) / 1.25 = 240. It has no size, as the menu hangs on a point.
  const platform::LogicalRect anchor{(clicked->origin.x + menu.x / scale) / r, (clicked->origin.y + menu.y / scale) / r,
                                     0, 0};
  core::json::Value list = core::json::Value::array();
  // Must come before the entries are moved into app.context_menu on the next step, which leaves
  // the local list without them.
  for (const MenuItem& item : context_menu_items_json(entries, 0)) list.push_back(menu_item_json(item));
  // The entries stay on this side and the shell returns only an index into them. The time, view
  // and window are kept for dismiss_context_menu to compare.
  app.context_menu = app::PendingContextMenu{std::move(entries), app.clock.monotonic(), menu.request, menu.view,
                                             app.window.window_id};
  app.window.popup_for_tab.reset();
  app::discard_pointer_presses(app);
  app::show_popup(app, "context", anchor, core::json::Value{{"items", std::move(list)}}, false, "point");
  app.window.wake_at = app.clock.monotonic();
}

void run_context_item(AppState& app, std::uint64_t index) {
  if (!app.context_menu) {
    core::log::warn(kLogTarget, "menu chuột phải: chọn mục {} nhưng menu đã đóng", index);
    return;
  }
  // Moved out and cleared before the popup closes, so that closing it finds no pending menu and
  // the request is completed here, once. The local copy also keeps the chosen entry valid while
  // carry_out runs.
  app::PendingContextMenu menu = std::move(*app.context_menu);
  app.context_menu.reset();
  app::hide_popup(app);
  // The index comes from outside: with 5 entries, 5 is already out of range. Separators and
  // disabled entries end the menu like a dismissal.
  if (index >= menu.entries.size() || menu.entries[index].separator || !menu.entries[index].enabled) {
    content::finish_context_menu(menu.request, std::nullopt);
    return;
  }
  const ContextMenuEntry& entry = menu.entries[index];
  core::log::info(kLogTarget, "menu chuột phải: chọn mục {} ({})", index, kind_name(entry.action.index()));
  if (const auto* engine = std::get_if<act::Engine>(&entry.action)) {
    // The engine carries out its own command; returning here keeps the request from being
    // completed a second time.
    content::finish_context_menu(menu.request, engine->command);
    return;
  }
  // The engine is told that nothing was chosen before the program acts, since the action may
  // navigate the view or open another tab.
  content::finish_context_menu(menu.request, std::nullopt);
  carry_out(app, menu.view, entry.action);
}

void dismiss_context_menu(AppState& app, std::uint64_t view) {
  // Only the page the menu belongs to can close it, and only from the same window; a report from
  // another view changes nothing.
  if (!app.context_menu || app.context_menu->view != view || app.context_menu->window != app.window.window_id) return;
  const app::Instant now = app.clock.monotonic();
  // A time before the opening counts as too early as well, and is tested first so that the
  // subtraction does not go below zero.
  if (now < app.context_menu->opened || now - app.context_menu->opened < kDismissAfter) return;
  const std::optional<platform::PhysicalPoint> cursor = app::pointer_position(app);
  // A page may report a dismissal while the user is reaching for an entry. Pointer and popup are
  // compared in physical pixels, and a pointer inside the popup keeps the menu open; if either is
  // unknown, the menu closes.
  if (cursor && app.window.popup_window) {
    const platform::PhysicalPoint origin = app.window.popup_window->client_origin();
    const platform::PhysicalSize size = app.window.popup_window->client_size();
    const platform::PhysicalRect rect{origin.x, origin.y, static_cast<std::int32_t>(size.width),
                                      static_cast<std::int32_t>(size.height)};
    if (rect.contains(*cursor)) {
      core::log::info(kLogTarget, "trang báo đóng menu chuột phải trong lúc chọn mục: bỏ qua");
      return;
    }
  }
  if (!app.window.popup.open) return;
  core::log::info(kAppLogTarget, "đóng popup {}: {}", app.window.popup_kind, "trang được bấm hoặc cuộn");
  app::hide_popup(app);
}

}  // namespace talvo_browser::win::menu
