/*
 * Builds the window and view options for a page embedded in the program, and confines the view to
 * that page. page_view_options() attaches an OwnPageObserver, which tests navigations and message
 * senders with is_program_page(). Page files come from an embedded table through serve_listed(),
 * and page_call_script() makes the text of a call in the other direction, from program to page.
 */
#include "install/own_page.h"

#include "install_ui_assets.h"

namespace talvo_browser::install {
namespace {

constexpr std::string_view kLogoPixels = "ui/brand/logo-64.rgba";
constexpr std::uint32_t kLogoSide = 64;

}  // namespace

std::optional<platform::SchemeResponse> serve_listed(std::span<const ServedFile> files,
                                                     const platform::AssetTable& table, std::string_view path) {
  // The first entry with this path decides: if its file is missing from the table, the search ends
  // with nothing and later entries are not tried.
  for (const ServedFile& s : files) {
    if (s.path != path) continue;
    const platform::UiAsset* asset = table.find(s.file);
    if (asset == nullptr) return std::nullopt;
    return platform::SchemeResponse{std::string(s.mime_type), asset->body, nullptr, platform::page_policy_for(s.mime_type)};
  }
  return std::nullopt;
}

bool is_program_page(std::string_view url, std::string_view path) {
  for (std::string_view origin : {"https://talvo.localhost", "talvo://localhost"}) {
    if (!url.starts_with(origin) || !url.substr(origin.size()).starts_with(path)) continue;
    std::string_view rest = url.substr(origin.size() + path.size());
    // What follows the path must be nothing, a query or a fragment. For the path "/a.html",
    // "/a.html?x=1" passes, while "/a.html5" leaves "5" and fails.
    if (rest.empty() || rest.front() == '?' || rest.front() == '#') return true;
  }
  return false;
}

void OwnPageObserver::on_navigation_starting(platform::NavigationStarting& request) {
  if (!is_program_page(request.url, page_path_)) request.cancel();
}

void OwnPageObserver::on_download_starting(platform::DownloadStarting& request) { request.cancel(); }

void OwnPageObserver::on_message(const platform::PageMessage& message) {
  // Both the origin and the sending page's address must match, so another page of the same origin
  // is dropped too.
  if (message.origin != platform::kInternalOrigin || !is_program_page(message.source, page_path_)) return;
  if (on_message_) on_message_(message);
}

// The function name goes into the script unescaped, so it must be a plain script name. For "show"
// and a null message the result is "window.show && window.show(null);".
std::string page_call_script(std::string_view function, const core::json::Value& message) {
  // The messages are built by the program from UTF-8 text, so writing them cannot fail.
  std::string call = "window." + std::string(function);
  return call + " && " + call + "(" + core::json::to_compact(message).value_or("null") + ");";
}

platform::WindowOptions page_window_options(std::string_view title, platform::LogicalSize size,
                                            std::optional<platform::PhysicalPoint> position,
                                            std::optional<platform::RgbaImage> icon) {
  platform::WindowOptions options;
  options.title = std::string(title);
  options.inner_size = size;
  options.position = position;
  options.decorations = false;
  options.shadow = true;
  options.transparent = true;
  options.resizable = false;
  options.accept_file_drops = false;
  // With no icon given and no usable logo, the icon list stays empty.
  if (auto picture = icon_or_logo(std::move(icon))) options.icons.push_back(std::move(*picture));
  return options;
}

// The address in `url` must be the page at `path`, or the observer would cancel the navigation to
// it. The observer keeps its own copy of the path, so the argument need not outlive the call.
platform::WebViewOptions page_view_options(platform::LogicalSize size, std::string_view url, std::string_view path,
                                           std::function<void(const platform::PageMessage&)> on_message) {
  platform::WebViewOptions view;
  view.bounds = {0, 0, size.width, size.height};
  view.background = {0, 0, 0, 0};
  view.url = std::string(url);
  view.dev_tools = false;
  view.default_context_menus = false;
  view.zoom_control = false;
  view.script_windows = false;
  view.observer = std::make_shared<OwnPageObserver>(path, std::move(on_message));
  return view;
}

std::optional<platform::ScreenInfo> primary_screen(const platform::WindowSystem& windows) {
  auto screen = windows.screen_at({0, 0});
  if (!screen) {
    // The loop runs to the end, so if several screens were marked primary the last would win; with
    // none marked, the result is empty.
    for (const auto& s : windows.screens()) {
      if (s.primary) screen = s;
    }
  }
  return screen;
}

platform::RgbaImage logo_image() {
  const platform::UiAsset* pixels = assets::install_ui().find(kLogoPixels);
  // The pixels carry no dimensions of their own, so the length is the only check: 64 x 64 x 4 =
  // 16384 bytes. Anything else gives an empty image, which icon_or_logo() turns into nothing.
  if (pixels == nullptr || pixels->body.size() != std::size_t{kLogoSide} * kLogoSide * 4) return {};
  return platform::RgbaImage{kLogoSide, kLogoSide, std::vector<std::uint8_t>(pixels->body.begin(), pixels->body.end())};
}

std::optional<platform::RgbaImage> icon_or_logo(std::optional<platform::RgbaImage> icon) {
  if (icon) return icon;
  platform::RgbaImage logo = logo_image();
  if (logo.rgba.empty()) return std::nullopt;
  return logo;
}

}  // namespace talvo_browser::install
