// The dispatch of what a tab's page sends: our pages' commands to the dispatcher, every other
// message to the feature it concerns.

#include "win/wiring/loop/content_messages.h"

#include "core/ipc/cmd.h"
#include "core/log/log.h"
#include "win/app/chrome/messages.h"
#include "win/app/popups/link_cards.h"
#include "win/app/workers/workers.h"
#include "win/commands/commands.h"
#include "win/content/content_view.h"
#include "win/content/messages.h"
#include "win/limits/limits.h"
#include "win/media/media.h"
#include "win/mediasave/mediasave.h"
#include "win/menu/context_menu.h"
#include "win/app/windows/moves.h"
#include "win/page_reports/page_reports.h"
#include "win/state/side_view.h"
#include "win/state/state.h"
#include "win/tasks/actions.h"

namespace talvo_browser::win::app {

void handle_content_message(AppState& app, std::uint64_t view, std::string_view source, std::string_view text) {
  // A page that sends anything answers again.
  if (view < side::kSideViewIdBase) tasks::on_responsive(app, view);
  auto record = app.window.views.find(view);
  const bool found = record != app.window.views.end() && record->second.state;
  // A command only from one of our pages: the sender was the committed document when it
  // posted, and the tab still shows one of our pages now.
  if (found && content::is_internal_origin(source) && content::shows_internal(record->second)) {
    if (auto cmd = core::ipc::parse_cmd(text)) {
      // The dispatcher refuses what only a window's chrome may send.
      commands::handle_cmd(app, std::move(*cmd), commands::CmdSource::page(view));
      return;
    }
  }
  auto msg = core::ipc::parse_content_msg(text);
  if (!msg || !found) return;
  content::ContentViewState& state = *record->second.state;
  msg = content::accept_content_msg(std::move(*msg), state.warm_hosts, state.media_found);
  if (!msg) return;
  using M = core::ipc::ContentMsg;
  if (auto* c = std::get_if<M::Cosmetic>(&msg->value)) {
    content::answer_cosmetic(app, record->second, c->url);
    return;
  }
  if (auto* c = std::get_if<M::ClassIds>(&msg->value)) {
    content::answer_class_ids(app, record->second, c->classes, c->ids);
    return;
  }
  if (auto* blocked = std::get_if<core::ipc::ContentMsg::PopupBlocked>(&msg->value)) {
    note_blocked_popup(app, view, std::move(blocked->url), content::kPopupBlockedReason);
    return;
  }
  if (auto* warm = std::get_if<M::Warm>(&msg->value)) {
    preresolve_host(app, warm->host);
    return;
  }
  if (std::holds_alternative<M::LimitMenu>(msg->value)) {
    limits::on_limit_menu(app, view);
    return;
  }
  if (auto* report = std::get_if<M::Media>(&msg->value)) {
    media::report_media(app, view, *report);
    return;
  }
  // Scrolling the page leaves its context menu behind, as a click does.
  if (std::holds_alternative<M::Dismiss>(msg->value) || std::holds_alternative<M::Scroll>(msg->value)) {
    menu::dismiss_context_menu(app, view);
    return;
  }
  if (auto* found = std::get_if<M::MediaFound>(&msg->value)) {
    mediasave::on_media_found(app, view, *found);
    return;
  }
  if (auto* hover = std::get_if<M::LinkHover>(&msg->value)) {
    link_hover(app, view, std::move(hover->url), hover->x, hover->y, hover->w, hover->h, hover->dpr);
    return;
  }
  if (std::holds_alternative<M::LinkHoverEnd>(msg->value)) {
    link_hover_end(app, view);
    return;
  }
  if (auto* peek = std::get_if<M::Peek>(&msg->value)) {
    // Any page can send this: the address check and the 600 ms guard are the quick view's own.
    if (app.settings.peek_shift_click) multiwin::open_link_in_new_window(app, view, peek->url);
    return;
  }
  if (std::holds_alternative<M::PeekEscape>(msg->value)) {
    const BrowserWindow& w = app.window;
    if (w.window_kind == WindowKind::Peek && !w.page_fullscreen && !w.popup.open) app.close_requested = true;
    return;
  }
  if (content::on_page_report(app, record->second, source, *msg)) return;
  core::log::debug("talvo_browser::win::content", "tin nhắn của tab {} chưa có nơi nhận", view);
}

}  // namespace talvo_browser::win::app
