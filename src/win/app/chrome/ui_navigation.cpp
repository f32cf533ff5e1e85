/*
 * Guards the chrome web views and turns what their pages post into application events. The
 * observer cancels any navigation that ui_navigation_allowed refuses and hands each message to the
 * handler for its kind of page. The handlers check the sender before they send the text on through
 * the proxy; a message that fails the check is dropped without an answer. The observer and the
 * handlers keep no state that changes, only the proxy, the window id and the kind of page given at
 * the start.
 */
#include "win/app/chrome/ui_navigation.h"
#include "win/content/content_view.h"

#include <array>
#include <string_view>

#include "core/omnibox.h"

namespace talvo_browser::win::app {
namespace {

constexpr std::string_view kSchemeOrigin = "talvo://localhost";

class ChromeObserver final : public platform::WebViewObserver {
 public:
  ChromeObserver(AppProxy proxy, WindowId window, ChromePage page)
      : proxy_(std::move(proxy)), window_(window), page_(page) {}

  void on_navigation_starting(platform::NavigationStarting& request) override {
    if (!ui_navigation_allowed(request.url)) request.cancel();
  }

  // The shell and the popup layer name their window; the side panel and the mini player go
  // with the current one.
  void on_address_dropped(const std::string& text) override {
    std::optional<std::uint32_t> window;
    if (page_ == ChromePage::Shell || page_ == ChromePage::Popup) window = window_;
    (void)proxy_.send(AppEvent{AppEvent::AddressDropped{text, std::nullopt, window}});
  }

  void on_message(const platform::PageMessage& message) override {
    switch (page_) {
      case ChromePage::Shell: on_window_shell_ipc(proxy_, window_, message); break;
      case ChromePage::Popup: on_window_popup_ipc(proxy_, window_, message); break;
      case ChromePage::Mini: on_mini_ipc(proxy_, message); break;
      case ChromePage::Side: on_side_ipc(proxy_, message); break;
    }
  }

 private:
  AppProxy proxy_;
  WindowId window_;
  ChromePage page_;
};

}  // namespace

bool ui_navigation_allowed(std::string_view url) {
  if (url == kSchemeOrigin) return true;
  if (url.starts_with(kSchemeOrigin) && url.size() > kSchemeOrigin.size() && url[kSchemeOrigin.size()] == '/') {
    return true;
  }
  return content::is_internal_origin(url);
}

bool ui_origin_allowed(std::string_view origin) {
  return origin == core::omnibox::kInternalOrigin || origin == kSchemeOrigin;
}

// Both have to hold: the origin must equal one of the program's own, and the address of the
// sending page must be one that a chrome view may open.
bool ui_message_allowed(const platform::PageMessage& message) {
  return ui_origin_allowed(message.origin) && ui_navigation_allowed(message.source);
}

void on_shell_ipc(const AppProxy& proxy, const platform::PageMessage& message) {
  on_window_shell_ipc(proxy, 0, message);
}

void on_popup_ipc(const AppProxy& proxy, const platform::PageMessage& message) {
  on_window_popup_ipc(proxy, 0, message);
}

void on_window_shell_ipc(const AppProxy& proxy, WindowId window, const platform::PageMessage& message) {
  // The result of the send is discarded, here and in the handlers below, so a message that could
  // not be posted is not tried again.
  if (ui_message_allowed(message)) (void)proxy.send(AppEvent{AppEvent::ShellIpc{message.text, window}});
}

void on_window_popup_ipc(const AppProxy& proxy, WindowId window, const platform::PageMessage& message) {
  if (ui_message_allowed(message)) (void)proxy.send(AppEvent{AppEvent::PopupIpc{message.text, window}});
}

void on_side_ipc(const AppProxy& proxy, const platform::PageMessage& message) {
  if (ui_message_allowed(message)) (void)proxy.send(AppEvent{AppEvent::SideIpc{message.text}});
}

void on_mini_ipc(const AppProxy& proxy, const platform::PageMessage& message) {
  if (ui_message_allowed(message)) (void)proxy.send(AppEvent{AppEvent::MiniIpc{message.text}});
}

void on_ui_new_window(const AppProxy& proxy, std::uint64_t source_view, platform::NewWindowRequested& request) {
  // Leaving the request undeferred refuses the window.
  (void)proxy.send(AppEvent{AppEvent::OpenInNewTab{request.url, source_view}});
}

std::shared_ptr<platform::WebViewObserver> chrome_observer(AppProxy proxy, WindowId window, ChromePage page) {
  return std::make_shared<ChromeObserver>(std::move(proxy), window, page);
}

}  // namespace talvo_browser::win::app
