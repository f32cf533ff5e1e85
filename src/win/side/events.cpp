// The events of the app views: ids from 2^48 up belong to the panel, whether or not the view
// still exists.

#include "core/ipc/content_msg.h"
#include "core/log/log.h"
#include "core/omnibox.h"
#include "core/overload.h"
#include "core/privacy.h"
#include "core/unicode.h"
#include "win/state/records.h"
#include "win/app/workers/workers.h"
#include "win/content/content_view.h"
#include "win/state/state.h"
#include "win/state/events.h"
#include "win/app/workers/site_icons.h"
#include "win/content/messages.h"
#include "win/limits/limits.h"
#include "win/limits/usage.h"
#include "win/media/media.h"
#include "win/menu/context_menu.h"
#include "win/side/panel.h"
#include "win/state/state.h"

namespace talvo_browser::win::side {
namespace {

using E = app::AppEvent;
using core::Overload;

constexpr std::size_t kTitleChars = 300;

// A web address a page may open as a tab: http(s), and nowhere near the program's own pages.
bool openable(std::string_view url) {
  return (url.starts_with("http://") || url.starts_with("https://")) && !core::omnibox::leads_to_internal(url);
}

// A message has to pass both parsing and accept_content_msg, which is given the view's own
// warm-host and media records; either can drop it. The state is tested first because those records
// live in it. Accepted kinds without a branch below have no effect.
void content_message(app::AppState& app, SideAppView& v, std::string_view text) {
  auto msg = core::ipc::parse_content_msg(text);
  if (!msg || !v.view.state) return;
  msg = content::accept_content_msg(std::move(*msg), v.view.state->warm_hosts, v.view.state->media_found);
  if (!msg) return;
  using M = core::ipc::ContentMsg;
  if (auto* report = std::get_if<M::Media>(&msg->value)) {
    media::report_media(app, v.view_id, *report);
  } else if (auto* warm = std::get_if<M::Warm>(&msg->value)) {
    app::preresolve_host(app, warm->host);
  } else if (std::holds_alternative<M::LimitMenu>(msg->value)) {
    limits::on_limit_menu(app, v.view_id);
  } else if (std::holds_alternative<M::Dismiss>(msg->value)) {
    menu::dismiss_context_menu(app, v.view_id);
  }
}

void favicon(app::AppState& app, SideAppView& v, E::Favicon& e) {
  // Taken before the bytes are moved out below, since the counter at the end still depends on it.
  const bool has_icon = !e.bytes.empty();
  if (has_icon && v.url.starts_with("http")) {
    // The icon is filed under the host of the view's last known address, so it relies on the
    // navigation events having kept v.url current. It must also come before the move of the bytes.
    if (auto host = core::privacy::url_host(v.url); host && !host->empty()) app::store_site_icon(app, *host, e.bytes);
  }
  app::set_view_favicon(app, v.view_id, std::move(e.bytes));
  // Zero stands for no icon; each icon that arrives steps the counter, even when it follows
  // another.
  v.favicon = has_icon ? app::step_counter(v.favicon) : 0;
}

}  // namespace

// Returns whether the event is finished with. Events without a view id, or with one below the
// panel's range, are left to the caller untouched. For the rest, `consumed` decides the return
// value and `push` decides separately whether the shell gets a fresh panel state.
bool on_panel_event(app::AppState& app, app::AppEvent& event) {
  const std::optional<std::uint64_t> id = event.view_id();
  if (!id || *id < kSideViewIdBase) return false;
  SideAppEntry* found = app_of_view(app, *id);
  if (found == nullptr) {
    // With the view gone, downloads and shortcuts still go on to the caller and every other kind
    // ends here, so late events of a closed app view do not reach the code for tabs.
    return !std::holds_alternative<E::DownloadStarted>(event.kind) && !std::holds_alternative<E::Shortcut>(event.kind);
  }
  const std::string app_id = found->first;
  SideAppView& v = found->second;
  // Both start true, so a handler that only updates fields needs no more. Kinds without a handler
  // of their own fall to the generic one at the end: consumed, with nothing pushed.
  bool consumed = true;
  bool push = true;
  std::visit(Overload{
                 [&](E::ContentIpc& e) {
                   // A message proves that the page is running again, so the hung mark goes
                   // whatever the message holds.
                   v.hung = false;
                   content_message(app, v, e.message);
                 },
                 [&](E::NavStarting& e) {
                   // A new load starts clean: among these handlers this is the one that lifts the
                   // crashed mark, and media noted for the previous page is forgotten.
                   v.url = e.url;
                   v.loading = true;
                   v.crashed = false;
                   v.hung = false;
                   media::forget_tab_media(app, v.view_id);
                 },
                 [&](E::HttpsUpgrade& e) { content::navigate(v.view, e.url); },
                 [&](E::NavCompleted&) {
                   v.loading = false;
                   v.hung = false;
                 },
                 [&](E::SourceChanged& e) {
                   v.url = e.url;
                   limits::push_state(app, v.view_id);
                 },
                 [&](E::TitleChanged& e) {
                   // Conversion comes before the cut, so the limit of 300 applies to the converted
                   // text.
                   v.title = core::unicode::first_chars(core::unicode::lossy_utf8(e.title), kTitleChars);
                 },
                 [&](E::Favicon& e) { favicon(app, v, e); },
                 [&](E::Audio& e) {
                   v.audible = e.playing;
                   media::touch_tab_media(app, v.view_id, e.playing);
                 },
                 [&](E::OpenInNewTab& e) {
                   if (openable(e.url)) open_link_as_tab(app, e.url);
                 },
                 [&](E::NewWindow& e) {
                   // A new window needs a user action as well as an openable address; the log line
                   // below covers a failure of either.
                   if (e.user && openable(e.url)) {
                     open_link_as_tab(app, e.url);
                   } else {
                     core::log::info(kLogTarget, "thanh bên: chặn cửa sổ tự bật của {}", app_id);
                   }
                 },
                 [&](E::Crashed&) {
                   // The view's id leaves the stopped set, and loading, sound and hung are reset
                   // with it, so that a dead page is not shown as busy or playing.
                   app.tasks.stopped_tabs.erase(v.view_id);
                   v.crashed = true;
                   v.loading = false;
                   v.audible = false;
                   v.hung = false;
                   media::forget_tab_media(app, v.view_id);
                   core::log::warn(kLogTarget, "thanh bên: trang của {} đã dừng", app_id);
                 },
                 [&](E::Unresponsive&) {
                   // Repeated reports start no second probe, and a crashed page is not marked hung
                   // as well.
                   if (v.hung || v.crashed) return;
                   v.hung = true;
                   if (v.view.web) content::probe_responsive(*v.view.web, v.view_id, app.proxy);
                   core::log::warn(kLogTarget, "thanh bên: {} không phản hồi", app_id);
                 },
                 [&](E::Responsive&) { v.hung = false; },
                 [&](E::ContentFocused&) {
                   // Only noted here; the event stays unconsumed so that the caller handles the
                   // focus too.
                   app.side.focused_last = true;
                   consumed = push = false;
                 },
                 [&](E::DownloadStarted&) { consumed = push = false; },
                 [&](E::Shortcut&) { consumed = push = false; },
                 // The page's context menu is the menu's, for app views as for tabs.
                 [&](E::ContextMenu&) { consumed = push = false; },
                 [&](E::ContextMenuProbed&) { consumed = push = false; },
                 [&](auto&) { push = false; },
             },
             event.kind);
  // Runs after the handler has finished, so the shell gets one state per event with all its fields
  // already updated.
  if (push) {
    app.window.ui_dirty = true;
    push_side_state(app);
  }
  return consumed;
}

}  // namespace talvo_browser::win::side
