/*
 * Acts on one application event in the current window; the caller must have made the right window
 * current, since the helpers look tabs and views up in app.window alone. Many page reports take
 * one path: the tab's record is edited by view id, state kept beside it under the same id is
 * refreshed or dropped, and ui_dirty, at times session_dirty, is set for later work to pick up.
 * Commands from the chrome are parsed and passed to the command dispatcher, page messages go to
 * handle_content_message, and kinds without a case of their own to handle_worker_result.
 */
#include "win/wiring/loop/dispatch.h"

#include <algorithm>

#include "core/extensions/download.h"
#include "core/filters/filters.h"
#include "core/ipc/cmd.h"
#include "core/log/log.h"
#include "core/log/recent_actions.h"
#include "core/omnibox.h"
#include "core/overload.h"
#include "core/privacy.h"
#include "core/settings/site_lists.h"
#include "win/wiring/start/app.h"
#include "win/wiring/start/command_line.h"
#include "win/app/extensions/extension_list.h"
#include "win/app/chrome/layout.h"
#include "win/wiring/loop/loop.h"
#include "win/app/chrome/messages.h"
#include "win/app/popups/popup.h"
#include "win/state/shortcut.h"
#include "win/commands/shortcut_actions.h"
#include "win/app/popups/sign_in.h"
#include "win/state/events.h"
#include "win/state/records.h"
#include "win/app/tabs/history_record.h"
#include "win/app/popups/link_cards.h"
#include "win/app/chrome/overview.h"
#include "win/app/workers/site_icons.h"
#include "win/app/tabs/spare_view.h"
#include "win/app/tabs/thumbnails.h"
#include "win/limits/limits.h"
#include "win/media/media.h"
#include "win/side/panel.h"
#include "win/menu/context_menu.h"
#include "win/multiwin/multiwin.h"
#include "win/split/split.h"
#include "win/state/split_view.h"
#include "win/app/tabs/tabs.h"
#include "win/commands/commands.h"
#include "win/wiring/loop/content_messages.h"
#include "win/content/request_filter.h"
#include "win/content/security.h"
#include "win/wiring/loop/worker_results.h"
#include "win/tasks/actions.h"
#include "win/content/content_view.h"
#include "win/limits/usage.h"

namespace talvo_browser::win::app {
namespace {

using E = AppEvent;
using content::SecurityLevel;
using core::Overload;

// content_focused takes ids below 2^48 (281,474,976,710,656) for tab pages; from there up the
// focus activates no split pane and leaves focused_last as it is.
constexpr std::uint64_t kFirstSideViewId = std::uint64_t{1} << 48;
constexpr std::string_view kStoreInstalledScript =
    "setTimeout(() => window.__talvoStore && window.__talvoStore('installed'), 900);";

// The cast goes by number: both enums must give the same level the same value, or a level would
// silently turn into another one.
core::tabs::SecurityLevel tab_level(SecurityLevel level) { return static_cast<core::tabs::SecurityLevel>(level); }

template <class Edit>
bool edit_tab(AppState& app, std::uint64_t view, Edit&& edit) {
  return app.window.tabs.update_tab(view, std::forward<Edit>(edit));
}

const core::tabs::Tab* find_tab(const AppState& app, std::uint64_t view) { return app.window.tabs.find(view); }

content::ContentView* view_of(AppState& app, std::uint64_t view) {
  auto it = app.window.views.find(view);
  return it == app.window.views.end() ? nullptr : &it->second;
}

void chrome_message(AppState& app, const std::string& message, commands::CmdSource source) {
  if (auto cmd = core::ipc::parse_cmd(message)) commands::handle_cmd(app, std::move(*cmd), source);
  // The shell's "ready" is one of the two signs the late start waits for; the command marks it,
  // and the wiring, which knows what the late start runs, runs it.
  run_late_start(app, app.clock.monotonic());
}

void store_security(AppState& app, std::uint64_t view, const content::PageSecurity& record) {
  app.window.security[view] = SecurityDetails{content::serialize_security_info(record)};
}

void nav_starting(AppState& app, E::NavStarting& e) {
  edit_tab(app, e.view, [&](core::tabs::Tab& t) {
    t.https_failed.clear();
    // Both hosts are read before t.url can be replaced; read afterwards they would be equal and
    // the theme would never be reset. Another path on the same host keeps the theme, another host
    // drops it.
    const auto old_host = core::privacy::url_host(t.url);
    const auto new_host = core::privacy::url_host(e.url);
    if (old_host != new_host) t.theme.reset();
    t.loading = true;
    // Without show_url the tab keeps its old address and level until source_changed sets the new
    // ones.
    if (e.show_url) {
      t.url = e.url;
      t.security = tab_level(content::security_level_for_url(e.url));
    }
    t.crashed = false;
    t.reader = false;
    t.reader_open = false;
    t.media_files.clear();
    t.popups.clear();
  });
  media::forget_tab_media(app, e.view);
  limits::reset_view(app, e.view);
  app.window.security.erase(e.view);
  app.window.ui_dirty = true;
}

// A failed load ends the loading state too, but only a successful one in a tab that is not private
// reaches the history.
void nav_completed(AppState& app, const E::NavCompleted& e) {
  tasks::on_responsive(app, e.view);
  std::optional<core::tabs::Tab> visited;
  edit_tab(app, e.view, [&](core::tabs::Tab& t) {
    t.loading = false;
    if (e.success && !t.incognito) visited = t;
  });
  if (visited) record_history_visit(app, visited->profile, visited->url, visited->title);
  // Only the active tab is pictured. The time is kept by view, so a second load replaces it: loads
  // completing at 10.0 s and 10.5 s leave one capture, due at 11.4 s.
  if (app.window.tabs.active() == e.view) {
    app.window.pending_captures[e.view] = app.clock.monotonic() + kCaptureAfterLoad;
    app.late_start.page_loaded = true;
    run_late_start(app, app.clock.monotonic());
  }
  limits::reset_view(app, e.view);
  limits::push_state(app, e.view);
  app.window.ui_dirty = true;
  app.session_dirty = true;
}

void source_changed(AppState& app, E::SourceChanged& e) {
  std::optional<platform::Colour> colour;
  if (app.window.main_window) colour = page_background(app.settings.theme, *app.window.main_window);
  const SecurityLevel level = content::security_level_for_url(e.url);
  edit_tab(app, e.view, [&](core::tabs::Tab& t) {
    t.url = e.url;
    // The address alone does not lift the mark cert_error left: Dangerous stays when the new
    // address would give Secure. A level other than Secure, such as Internal, does replace it.
    const bool keep_dangerous = level == SecurityLevel::Secure && t.security == core::tabs::SecurityLevel::Dangerous;
    if (!keep_dangerous) t.security = tab_level(level);
  });
  content::ContentView* view = view_of(app, e.view);
  if (view != nullptr && colour) content::source_changed_hook(*view, *colour);
  const core::tabs::Tab* tab = find_tab(app, e.view);
  if (tab != nullptr && !tab->incognito && view != nullptr) {
    // On the store page of an extension this tab's profile already holds, the page is told so. A
    // profile without an entry in the map counts as having none, and private tabs are left out.
    if (auto extension = core::extensions::parse_store_url(tab->url)) {
      auto installed = app.extensions.find(tab->profile);
      if (installed != app.extensions.end() &&
          std::ranges::any_of(installed->second, [&](const core::extensions::Extension& x) { return x.id == *extension; })) {
        content::execute_script(*view, kStoreInstalledScript);
      }
    }
  }
  limits::reset_view(app, e.view);
  limits::push_state(app, e.view);
  app.window.ui_dirty = true;
  app.session_dirty = true;
}

// A private tab's icon is set on its view but not stored under the host. An empty icon is not
// stored either, and it resets the tab's icon counter to 0.
void favicon(AppState& app, E::Favicon& e) {
  const core::tabs::Tab* tab = find_tab(app, e.view);
  if (tab != nullptr && !tab->incognito && tab->url.size() >= 4 && tab->url.starts_with("http") && !e.bytes.empty()) {
    if (auto host = core::privacy::url_host(tab->url)) store_site_icon(app, *host, e.bytes);
  }
  // Noted before the move below, after which the size of e.bytes says nothing.
  const bool has_icon = !e.bytes.empty();
  set_view_favicon(app, e.view, std::move(e.bytes));
  edit_tab(app, e.view, [&](core::tabs::Tab& t) { t.favicon = has_icon ? step_counter(t.favicon) : 0; });
  app.window.ui_dirty = true;
}

void thumbnail(AppState& app, E::Thumbnail& e) {
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(e.bytes));
  if (app.images) {
    std::lock_guard lock(app.images->lock);
    app.images->thumbnails[e.view] = bytes;
  }
  save_thumbnail(app, e.view, bytes);
  edit_tab(app, e.view, [](core::tabs::Tab& t) { t.thumb = step_counter(t.thumb); });
  // A view that passes the focus check stays shown, and an overview that was waiting may now be
  // ready. For another view the picture was the last thing needed: its pending hide is dropped and
  // it is hidden right away.
  if (split::focus_check(app, e.view)) {
    if (app.window.overview_ready_at) overview_ready(app);
  } else {
    app.window.pending_hides.erase(e.view);
    if (content::ContentView* view = view_of(app, e.view)) content::hide_view(*view);
  }
  if (app.window.popup_for_tab == e.view && app.window.popup_kind == "preview") {
    update_popup(app, tab_preview_json(app, e.view));
  }
  app.window.ui_dirty = true;
}

void security(AppState& app, const E::Security& e) {
  auto record = content::security_info_json(e.json);
  if (!record) return;
  const core::tabs::Tab* tab = find_tab(app, e.view);
  const std::string address = tab != nullptr ? tab->url : std::string();
  SecurityLevel level = record->level;
  // The order decides: an unknown level is first worked out from the address, then an internal
  // address overrides whatever was found. The result is written back into the record, so that the
  // tab and the stored details agree.
  if (level == SecurityLevel::Unknown) level = content::security_level_for_url(address);
  if (core::omnibox::is_internal_url(address)) level = SecurityLevel::Internal;
  record->level = level;
  edit_tab(app, e.view, [&](core::tabs::Tab& t) { t.security = tab_level(level); });
  store_security(app, e.view, *record);
  app.window.ui_dirty = true;
}

// The record starts from the address, so its level is overwritten: a certificate error is
// Dangerous whatever the address says. source_changed relies on this mark to keep the warning.
void cert_error(AppState& app, const E::CertError& e) {
  content::PageSecurity record = content::initial_security(e.url);
  record.cert_error = std::string(cert_error_text(e.status));
  record.level = SecurityLevel::Dangerous;
  edit_tab(app, e.view, [](core::tabs::Tab& t) { t.security = core::tabs::SecurityLevel::Dangerous; });
  store_security(app, e.view, record);
  app.window.ui_dirty = true;
}

bool is_blank(std::string_view url) { return url.empty() || url == "about:blank"; }

// A new active tab in the profile of the tab it comes from, private when that one is.
void open_beside(AppState& app, const core::tabs::Tab* source, std::optional<std::string> address,
                 std::optional<std::uint64_t> opener) {
  std::optional<std::string> profile;
  bool is_private = false;
  if (source != nullptr) {
    // Copied out before open_tab runs, since adding a tab may move the record source points to.
    // Without a source the new tab is not private and names no profile.
    profile = source->profile;
    is_private = source->incognito;
  }
  (void)open_tab(app, std::move(address), std::move(profile), is_private, opener, true);
}

void open_in_new_tab(AppState& app, E::OpenInNewTab& e) {
  const core::tabs::Tab* source = find_tab(app, e.view);
  const content::ContentView* source_view = view_of(app, e.view);
  // Any doubt counts as web: the sender is taken for one of our pages only when the event does not
  // say web, its tab and view both exist and the view shows an internal page at this moment.
  const bool from_web =
      e.from_web || source == nullptr || source_view == nullptr || !content::shows_internal(*source_view);
  bool open = true;
  if (is_blank(e.url)) {
    open = true;
  } else if (e.url.starts_with("http://") || e.url.starts_with("https://")) {
    open = !(from_web && core::omnibox::leads_to_internal(e.url));
  } else {
    // Any other scheme is for our own pages: a file: address is dropped when a web tab asks and
    // opened when an internal page does.
    open = !from_web;
  }
  if (!open) {
    core::log::info(kLogTarget, "trang web định mở một địa chỉ không phải web trong tab mới: bỏ qua");
    return;
  }
  std::optional<std::string> address;
  if (!e.url.empty()) address = std::move(e.url);
  open_beside(app, source, std::move(address), e.view);
}

// A drop opens what the address bar would open for it, in a new tab beside the page it fell
// on, and only a web address: nothing the drop held is run, nor opened by the page itself.
void address_dropped(AppState& app, const E::AddressDropped& e) {
  const core::tabs::Tab* source = nullptr;
  if (e.view) {
    source = find_tab(app, *e.view);
    // Only the program's own pages hand drops over; a web page's are the engine's.
    const content::ContentView* view = view_of(app, *e.view);
    if (source == nullptr || view == nullptr || !content::shows_internal(*view)) return;
  } else if (auto active = app.window.tabs.active()) {
    // A drop that names no view borrows the profile and privacy of the active tab, if there is
    // one; the new tab then has no opener.
    source = find_tab(app, *active);
  }
  auto address = core::omnibox::url_from_drop(e.text, app.settings.search_engine);
  if (!address) {
    core::log::info(kLogTarget, "bỏ địa chỉ được thả vào trang của trình duyệt: chỉ địa chỉ web được mở");
    return;
  }
  open_beside(app, source, std::move(*address), e.view);
}

// Decides only whether a pop-up may appear. A site allowed pop-ups skips both tests; elsewhere one
// the user did not ask for is blocked, and one the user did ask for is blocked only as an
// advertisement, with the blocker on.
void new_window(AppState& app, E::NewWindow& e) {
  const core::tabs::Tab* source = find_tab(app, e.view);
  const std::string source_url = source != nullptr ? source->url : std::string();
  const std::string host = core::privacy::url_host(source_url).value_or(std::string());
  const bool blank = is_blank(e.url);
  std::optional<std::string_view> blocked;
  if (!core::settings::popups_allowed(app.settings, host)) {
    if (!e.user) {
      blocked = "tự bật";
    } else if (!blank && app.settings.adblock && popup_is_ad(app, host, e.url, source_url)) {
      blocked = "quảng cáo";
    }
  }
  if (blocked) {
    note_blocked_popup(app, e.view, std::move(e.url), *blocked);
    return;
  }
  // Sent as an event of its own so that an allowed pop-up still meets the address check of
  // open_in_new_tab.
  handle_app_event(app, E{E::OpenInNewTab{std::move(e.url), e.view, e.from_web}});
}

void content_focused(AppState& app, const E::ContentFocused& e) {
  if (e.view < kFirstSideViewId) {
    app.side.focused_last = false;
    split::activate_focused_pane(app, e.view);
  }
  if (app.window.popup.open) {
    const auto shown = app.window.popup.shown_at;
    // A popup shown at 10.000 s survives focus at 10.299 s and is closed at 10.300 s, the test
    // being strict. One without a shown time counts as old and is closed.
    const bool fresh = shown && app.clock.monotonic() - *shown < kPopupFocusGrace;
    if (!fresh) close_popup(app, "trang web nhận focus");
  }
  send_to_shell(app, core::json::Value{{"type", "contentFocused"}});
}

void external_open(AppState& app, E::ExternalOpen& e) {
  // The test is whether there is a list, not whether it holds anything: an empty one also ends
  // here, without raising the main window or passing the arguments to handle_args.
  if (auto urls = external_open_urls(app, e.args)) {
    for (std::string& url : *urls) {
      WindowRequest request;
      request.kind = WindowRequest::Kind::Small;
      request.url = std::move(url);
      multiwin::new_window(app, std::move(request));
    }
    return;
  }
  if (platform::Window* w = app.window.main_window.get()) {
    if (w->minimized()) w->set_minimized(false);
    w->show();
    w->raise();
    (void)w->focus();
  }
  handle_args(app, e.args, false);
}

void menu_command(AppState& app, const E::MenuCommand& e) {
  // Goes the way of a shell command, so the menu and the chrome change the zoom through one path;
  // a delta of 0 stands for the reset.
  const auto zoom = [&](double delta) {
    commands::handle_cmd(app, core::ipc::Cmd::Zoom{delta}, commands::CmdSource::Shell);
  };
  if (e.name == "quit") {
    app.quit = true;
  } else if (e.name == "zoomIn") {
    zoom(0.1);
  } else if (e.name == "zoomOut") {
    zoom(-0.1);
  } else if (e.name == "zoomReset") {
    zoom(0);
  } else if (const core::ipc::ShortcutAction action = shortcut_by_name(e.name); action.code != kNoShortcutAction) {
    run_shortcut_action(app, action.code, action.index);
  }
}


}  // namespace


bool popup_is_ad(const AppState& app, std::string_view host, std::string_view url, std::string_view source) {
  if (!app.content || !app.content->engine || !content::shield_applies(*app.content, host)) return false;
  return core::filters::should_block(*app.content->engine, url, source, "other", "get");
}

// Codes other than 1 to 5, 0 included, get the general text. The results are literals, so callers
// may keep the view.
std::string_view cert_error_text(std::uint32_t status) {
  switch (status) {
    case 1: return "Tên miền trên chứng chỉ không khớp";
    case 2: return "Chứng chỉ đã hết hạn";
    case 3: return "Chứng chỉ máy khách có lỗi";
    case 4: return "Chứng chỉ đã bị thu hồi";
    case 5: return "Chứng chỉ không hợp lệ";
    default: return "Lỗi chứng chỉ bảo mật";
  }
}

void handle_app_event(AppState& app, AppEvent event) {
  // The index follows the order in which AppEvent declares its kinds: the first four are left out
  // of the recent actions, so inserting or moving a kind there changes what is recorded.
  const std::size_t index = event.kind.index();
  if (index >= 4 && index < AppEvent::kVariants) core::ipc::record_action_str(event.name());
  // The side panel is asked first; an event it takes as its own never reaches the cases below.
  if (side::on_panel_event(app, event)) return;

  std::visit(
      Overload{
          [&](E::ShellIpc& m) { chrome_message(app, m.message, commands::CmdSource::Shell); },
          [&](E::PopupIpc& m) { chrome_message(app, m.message, commands::CmdSource::Popup); },
          [&](E::SideIpc& m) { chrome_message(app, m.message, commands::CmdSource::Shell); },
          [&](E::MiniIpc& m) { chrome_message(app, m.message, commands::CmdSource::Shell); },
          [&](E::ContentIpc& m) { handle_content_message(app, m.view, m.source, m.message); },
          [&](E::NavStarting& e) { nav_starting(app, e); },
          [&](E::HttpsUpgrade& e) {
            if (content::ContentView* view = view_of(app, e.view)) content::navigate(*view, e.url);
          },
          [&](E::HttpsBlocked& e) {
            edit_tab(app, e.view, [&](core::tabs::Tab& t) { t.https_failed = std::move(e.url); });
            app.window.ui_dirty = true;
          },
          [&](E::NavCompleted& e) { nav_completed(app, e); },
          [&](E::SourceChanged& e) { source_changed(app, e); },
          [&](E::TitleChanged& e) {
            std::optional<core::tabs::Tab> titled;
            edit_tab(app, e.view, [&](core::tabs::Tab& t) {
              t.title = e.title;
              if (!t.incognito) titled = t;
            });
            if (titled) record_history_title(app, titled->profile, titled->url, titled->title);
            app.window.ui_dirty = true;
            app.session_dirty = true;
          },
          [&](E::HistoryChanged& e) {
            edit_tab(app, e.view, [&](core::tabs::Tab& t) {
              t.can_back = e.can_back;
              t.can_forward = e.can_forward;
            });
            app.window.ui_dirty = true;
          },
          [&](E::Favicon& e) { favicon(app, e); },
          [&](E::Thumbnail& e) { thumbnail(app, e); },
          [&](E::LinkCard& e) { on_link_card(app, std::move(e.url), std::move(e.card)); },
          [&](E::Audio& e) {
            edit_tab(app, e.view, [&](core::tabs::Tab& t) {
              t.audible = e.playing;
              if (!e.playing) t.media_title.clear();
            });
            media::touch_tab_media(app, e.view, e.playing);
            app.window.ui_dirty = true;
          },
          [&](E::ContentRules&) {},
          [&](E::FindResult& e) {
            // A result from a tab left in the meantime is dropped, as the message to the shell
            // names no tab.
            if (app.window.tabs.active() == e.view) {
              send_to_shell(app, core::json::Value{{"type", "findResult"}, {"count", e.count}});
            }
          },
          [&](E::Security& e) { security(app, e); },
          [&](E::CertError& e) { cert_error(app, e); },
          [&](E::Fullscreen& e) { on_page_fullscreen(app, e.view, e.fullscreen); },
          [&](E::Zoom& e) {
            edit_tab(app, e.view, [&](core::tabs::Tab& t) { t.zoom = e.zoom; });
            app.window.ui_dirty = true;
          },
          [&](E::OpenInNewTab& e) { open_in_new_tab(app, e); },
          [&](E::AddressDropped& e) { address_dropped(app, e); },
          [&](E::NewWindow& e) { new_window(app, e); },
          [&](E::SignInWindow& e) {
            // Only queued: handle_event opens the window after the dispatch, where it has the
            // platform at hand. Without has_size the request carries no size rather than zeros.
            SignInRequest request{e.view, e.request, std::nullopt};
            if (e.has_size) request.size = std::pair{e.width, e.height};
            app.sign_in_requests.push_back(request);
          },
          [&](E::SignInClosed& e) { remove_sign_in_window(app, e.request); },
          [&](E::CloseRequested& e) { close_tab(app, e.view); },
          [&](E::Crashed& e) {
            // A page made ahead is no tab: it is made anew, nobody is told.
            if (!drop_spare_view(app, e.view)) tasks::on_process_failed(app, e.view);
          },
          [&](E::ContentFocused& e) { content_focused(app, e); },
          [&](E::Shortcut& e) { run_shortcut_action(app, e.action, e.argument); },
          [&](E::Unresponsive& e) { tasks::on_unresponsive(app, e.view); },
          [&](E::ContextMenu& e) { menu::on_context_menu(app, e); },
          [&](E::ContextMenuProbed& e) { menu::show_context_menu(app, e); },
          [&](E::Responsive& e) { tasks::on_responsive(app, e.view); },
          [&](E::ExternalOpen& e) { external_open(app, e); },
          [&](E::MenuCommand& e) { menu_command(app, e); },
          // Answered here and nowhere noted: it only proves that the UI thread handles events.
          [&](E::Ping& ping) {
            if (ping.reply) ping.reply->answer();
          },
          [&](E::Quit&) {
            core::log::info(kLogTarget, "hệ thống yêu cầu thoát");
            app.quit = true;
            app.system_quit = true;
          },
          // Worker results, downloads and imports have their own half.
          [&](auto&) {
            // A named case wins over this generic one, so a kind added to AppEvent without its own
            // case still compiles and ends here. The event is passed whole, since no case above
            // has taken it apart.
            if (!handle_worker_result(app, event)) {
              core::log::debug(kLogTarget, "sự kiện {} chưa có nơi xử lý", event.name());
            }
          },
      },
      event.kind);
}

}  // namespace talvo_browser::win::app
