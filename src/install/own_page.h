#pragma once
// What the installer and the uninstaller share besides the registration: a small window of
// the program's own that one embedded page draws whole, the view kept on that page, the
// page's files served from an embedded table, and the script that calls into the page.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json/json.h"
#include "platform/assets.h"
#include "platform/web_engine.h"
#include "platform/web_view.h"
#include "platform/web_view_events.h"
#include "platform/window.h"

namespace talvo_browser::install {

// One file a program's own page loads: the path the page asks for, its type, and its name in
// the program's embedded table.
struct ServedFile {
  std::string_view path;
  std::string_view mime_type;
  std::string_view file;
};

// The file served at exactly `path` (no query, case counts), with its bytes; nothing when the
// path is not in the list or its file is missing from the table.
std::optional<platform::SchemeResponse> serve_listed(std::span<const ServedFile> files,
                                                     const platform::AssetTable& table, std::string_view path);

// Whether an address is the program's page at `path` (any query or fragment), in the
// internal https form or the scheme's own.
bool is_program_page(std::string_view url, std::string_view path);

// Keeps a view on one page of the program: only that page may be shown or talk to the
// program (its messages go to `on_message`, those of any other sender are dropped); other
// addresses and downloads are refused.
class OwnPageObserver final : public platform::WebViewObserver {
 public:
  OwnPageObserver(std::string_view page_path, std::function<void(const platform::PageMessage&)> on_message)
      : page_path_(page_path), on_message_(std::move(on_message)) {}

  void on_navigation_starting(platform::NavigationStarting& request) override;
  void on_download_starting(platform::DownloadStarting& request) override;
  void on_message(const platform::PageMessage& message) override;

 private:
  std::string page_path_;
  std::function<void(const platform::PageMessage&)> on_message_;
};

// "window.<function> && window.<function>(<message as compact JSON>);": does nothing until
// the page has defined the function.
std::string page_call_script(std::string_view function, const core::json::Value& message);

// The program's logo as the windows' picture: 64 x 64 straight RGBA.
platform::RgbaImage logo_image();

// The icon given, or the embedded logo when none was given (nothing when that is missing).
std::optional<platform::RgbaImage> icon_or_logo(std::optional<platform::RgbaImage> icon);

// A small frameless, translucent window of the program's own that its page draws whole: fixed
// size, with the given picture or the embedded logo.
platform::WindowOptions page_window_options(std::string_view title, platform::LogicalSize size,
                                            std::optional<platform::PhysicalPoint> position,
                                            std::optional<platform::RgbaImage> icon);
// The one view of such a window: the program page at `url` over the whole window, see-through
// until it paints, without dev tools, the engine's menu, zoom or script windows, and kept on
// the page at `path` (OwnPageObserver).
platform::WebViewOptions page_view_options(platform::LogicalSize size, std::string_view url, std::string_view path,
                                           std::function<void(const platform::PageMessage&)> on_message);

// The screen that holds the point 0, 0, else the one the system calls primary.
std::optional<platform::ScreenInfo> primary_screen(const platform::WindowSystem& windows);

}  // namespace talvo_browser::install
