// The least form of the program's pages that the first window needs: the shell and popup
// placeholders and the shared files. The scheme's other routes (internal pages, /favicon/,
// /thumb/) come with the pages themselves.

#include <array>

#include "browser_ui_assets.h"
#include "win/app/state.h"
#include "win/app/ui_pages.h"

namespace talvo_browser::win::app {
namespace {

// Written without a closing slash, because ui_navigation_allowed examines the character that
// follows.
constexpr std::array<std::string_view, 2> kUiOrigins{"talvo://localhost", "https://talvo.localhost"};

// Guards a shell or popup web view and passes its messages to the app's event loop. The window
// travels as an id rather than a pointer, so an event does not depend on the window still being
// there.
class ChromeObserver final : public platform::WebViewObserver {
 public:
  ChromeObserver(AppProxy proxy, WindowId window, ChromePage page)
      : proxy_(std::move(proxy)), window_(window), page_(page) {}

  void on_navigation_starting(platform::NavigationStarting& request) override {
    // Any address outside the two origins is cancelled, which keeps the chrome's views on the
    // program's own pages.
    if (!ui_navigation_allowed(request.url)) request.cancel();
  }

  void on_message(const platform::PageMessage& message) override {
    // Both the sender's origin and the page address must pass; otherwise the message is dropped
    // without an answer.
    if (!ui_origin_allowed(message.origin) || !ui_navigation_allowed(message.source)) return;
    if (page_ == ChromePage::Shell) {
      (void)proxy_.send(AppEvent{AppEvent::ShellIpc{message.text, window_}});
    } else {
      (void)proxy_.send(AppEvent{AppEvent::PopupIpc{message.text, window_}});
    }
  }

 private:
  AppProxy proxy_;
  WindowId window_;
  ChromePage page_;
};

}  // namespace

// The whole origin must match; a prefix is not enough.
bool ui_origin_allowed(std::string_view origin) {
  for (std::string_view o : kUiOrigins) {
    if (origin == o) return true;
  }
  return false;
}

bool ui_navigation_allowed(std::string_view url) {
  for (std::string_view o : kUiOrigins) {
    if (!url.starts_with(o)) continue;
    std::string_view rest = url.substr(o.size());
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') return true;
  }
  return false;
}

std::shared_ptr<platform::WebViewObserver> chrome_observer(AppProxy proxy, WindowId window, ChromePage page) {
  return std::make_shared<ChromeObserver>(std::move(proxy), window, page);
}

}  // namespace talvo_browser::win::app

namespace talvo_browser::win::sys {
namespace {

using platform::ServedAsset;

// Request path, content type and the name of the embedded asset. A page that needs another file
// needs an entry here.
constexpr std::array kServed{
    ServedAsset{"/shell", "text/html; charset=utf-8", "ui/shell.html"},
    ServedAsset{"/popup", "text/html; charset=utf-8", "ui/popup.html"},
    ServedAsset{"/ui/common.css", "text/css", "ui/common.css"},
    ServedAsset{"/ui/icons.js", "text/javascript", "ui/icons.js"},
    ServedAsset{"/ui/brand/logo.svg", "image/svg+xml", "ui/brand/logo.svg"},
};

}  // namespace

platform::SchemeHandler serve_internal_scheme(std::shared_ptr<app::ImageStore>) {
  return [](const platform::SchemeRequest& request) -> std::optional<platform::SchemeResponse> {
    // Only this host is answered; for others the handler returns no response.
    if (request.host != "localhost") return std::nullopt;
    return platform::serve_listed(kServed, assets::browser_ui(), request.path);
  };
}

}  // namespace talvo_browser::win::sys
