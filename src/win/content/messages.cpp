/*
 * Screens the messages tab pages send and answers the two that ask about cosmetic filtering.
 * accept_content_msg passes or drops a message, charging warm-ups and media reports to counters
 * the caller owns. The two answer functions reply by running scripts in the asking view, and do
 * nothing while its web view or the shared content state is absent.
 */
#include "win/content/messages.h"

#include "adblock/engine.h"
#include "core/ipc/scripts.h"
#include "core/log/log.h"
#include "core/privacy.h"
#include "core/settings/site_lists.h"
#include "win/state/state.h"
#include "win/content/content_view.h"
#include "win/content/cosmetic.h"

namespace talvo_browser::win::content {
namespace {

bool is_web_address(std::string_view url) { return url.starts_with("http://") || url.starts_with("https://"); }

}  // namespace

std::optional<core::ipc::ContentMsg> accept_content_msg(core::ipc::ContentMsg msg, std::uint32_t& warm,
                                                        std::uint32_t& media) {
  using M = core::ipc::ContentMsg;
  bool ok = std::visit(
      [&]<class T>(T& m) {
        if constexpr (std::is_same_v<T, M::Peek> || std::is_same_v<T, M::LinkHover>) {
          return is_web_address(m.url);
        } else if constexpr (std::is_same_v<T, M::PopupBlocked>) {
          // The size bound is strict: 4095 bytes pass, 4096 do not.
          return m.url.starts_with("http") && m.url.size() < kMaxPopupUrlBytes && is_web_address(m.url);
        } else if constexpr (std::is_same_v<T, M::MediaFound>) {
          // A refused address leaves the counter alone. With `media` at 20 one more report passes
          // and makes it 21; the next is dropped.
          if (!is_web_address(m.url) || media >= kMaxMediaFound) return false;
          ++media;
          return true;
        } else if constexpr (std::is_same_v<T, M::Warm>) {
          if (warm >= kMaxWarmHosts) return false;
          ++warm;
          return true;
        } else {
          // Other kinds pass unexamined, so a new kind that carries an address needs a branch of
          // its own above.
          return true;
        }
      },
      msg.value);
  if (!ok) return std::nullopt;
  return msg;
}

void answer_cosmetic(app::AppState& app, ContentView& view, std::string_view url) {
  if (!view.web || !app.content) return;
  // Only the page the tab shows asks for its own rules.
  auto host = core::privacy::url_host(url);
  // The host must exist before the comparison, or two addresses without a host would count as
  // equal.
  if (!host || host != core::privacy::url_host(view.state->document)) return;
  // The site's own settings go out before the shield and engine are tested, so they work with
  // filtering off.
  if (core::settings::popups_allowed(app.settings, *host)) view.web->execute_script("window.__talvoPopupsAllowed = true;");
  const auto& hidden = core::settings::hidden_selectors(app.settings, *host);
  if (!hidden.empty()) {
    view.web->execute_script(core::ipc::page_call_script<core::ipc::PageFunction::CosmeticGeneric>(hidden));
  }
  const auto shield = app.content->shield->get();
  if (!shield->cosmetic || !shield->applies(*host) || !app.content->engine) return;
  const auto payload = cosmetic_payload(app.content->engine->cosmetic(url));
  view.web->execute_script(core::ipc::page_call_script<core::ipc::PageFunction::Cosmetic>(payload));
}

void answer_class_ids(app::AppState& app, ContentView& view, std::span<const std::string> classes,
                      std::span<const std::string> ids) {
  if (!view.web || !app.content || !app.content->engine) return;
  const std::string& page = view.state->document;
  // The host comes from the view's state, as this message brings no address to check.
  auto host = core::privacy::url_host(page);
  const auto shield = app.content->shield->get();
  if (!host || !shield->cosmetic || !shield->applies(*host)) return;
  auto selectors = generic_selectors_for(*app.content->engine, page, classes, ids);
  if (selectors.empty()) return;
  view.web->execute_script(core::ipc::page_call_script<core::ipc::PageFunction::CosmeticGeneric>(selectors));
}

}  // namespace talvo_browser::win::content
