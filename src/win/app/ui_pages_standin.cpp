// The least form of the program's pages that the first window needs: the shell and popup
// placeholders and the shared files. The scheme's other routes (internal pages, /favicon/,
// /thumb/) come with the pages themselves.

#include <array>

#include "browser_ui_assets.h"
#include "win/app/state.h"
#include "win/app/ui_pages.h"

namespace talvo_browser::win::app {
namespace {

constexpr std::array<std::string_view, 2> kUiOrigins{"talvo://localhost", "https://talvo.localhost"};

class ChromeObserver final : public platform::WebViewObserver {
 public:
  ChromeObserver(AppProxy proxy, WindowId window, ChromePage page)
      : proxy_(std::move(proxy)), window_(window), page_(page) {}

  void on_navigation_starting(platform::NavigationStarting& request) override {
    if (!ui_navigation_allowed(request.url)) request.cancel();
  }

  void on_message(const platform::PageMessage& message) override {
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

struct Served {
  std::string_view path;  // as the page asks for it
  std::string_view mime_type;
  std::string_view file;  // in the embedded table
};

constexpr std::array kServed{
    Served{"/shell", "text/html; charset=utf-8", "ui/shell.html"},
    Served{"/popup", "text/html; charset=utf-8", "ui/popup.html"},
    Served{"/ui/common.css", "text/css", "ui/common.css"},
    Served{"/ui/icons.js", "text/javascript", "ui/icons.js"},
    Served{"/ui/brand/logo.svg", "image/svg+xml", "ui/brand/logo.svg"},
};

}  // namespace

platform::SchemeHandler serve_internal_scheme(std::shared_ptr<app::ImageStore>) {
  return [](const platform::SchemeRequest& request) -> std::optional<platform::SchemeResponse> {
    if (request.host != "localhost") return std::nullopt;
    for (const Served& s : kServed) {
      if (s.path != request.path) continue;
      const platform::UiAsset* asset = assets::browser_ui().find(s.file);
      if (asset == nullptr) return std::nullopt;
      return platform::SchemeResponse{std::string(s.mime_type), asset->body, nullptr};
    }
    return std::nullopt;
  };
}

}  // namespace talvo_browser::win::sys
