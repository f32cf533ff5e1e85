#include "win/app/chrome/chrome_windows.h"

#include "core/ipc/report_hook.h"
#include "win/state/state.h"
#include "win/app/chrome/ui_pages.h"
#include "install/own_page.h"

namespace talvo_browser::win::app {
namespace {

constexpr platform::LogicalSize kNormalMinSize{640, 420};
constexpr platform::LogicalSize kSmallMinSize{360, 300};
constexpr platform::LogicalSize kPopupStartSize{10, 10};

// The settings the overlay and the popup window share: owned, frameless, never focused when
// shown, off the taskbar.
platform::WindowOptions owned_window_options(const platform::Window& owner, platform::LogicalSize size) {
  platform::WindowOptions o;
  o.title = "Talvo Browser";
  o.inner_size = size;
  o.decorations = false;
  o.shadow = false;
  o.transparent = true;
  o.resizable = false;
  o.skip_taskbar = true;
  o.focus_on_show = false;
  o.accept_file_drops = false;
  // Only the address is stored, so the owner must still exist when the window is created from
  // these options.
  o.owner = &owner;
  return o;
}

}  // namespace

// The first text ends in a space and each later part begins with one; without them two switches
// would fuse and split_arguments could not part them. Exactly one of the two smooth scrolling
// switches is present, so the setting does not depend on the engine's default.
std::string browser_arguments(const core::settings::Settings& settings) {
  std::string args =
      "--disable-features=msWebOOUI,msPdfOOUI,msEdgeTranslate,msHubApps "
      "--enable-features=ThirdPartyStoragePartitioning";
  if (settings.block_third_party_cookies) args += " --test-third-party-cookie-phaseout";
  args += settings.smooth_scroll ? " --enable-smooth-scrolling" : " --disable-smooth-scrolling";
  return args;
}

// Runs of spaces give no empty parts: "a  b" yields "a" at 0, skips the empty piece at 2 and
// yields "b" at 3. There is no quoting, so an argument must not contain a space itself.
std::vector<std::string> split_arguments(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    if (end > at) parts.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// The tag is set on the root element, where the page's styles can select on it, and comes ahead of
// the error hook in the same script.
std::string ui_start_script(bool windows11) {
  std::string script = windows11 ? "document.documentElement.dataset.os='win11'"
                                 : "document.documentElement.dataset.os='win10'";
  script += core::ipc::ui_error_hook_script();
  return script;
}

std::optional<platform::RgbaImage> icon_or_default(std::optional<platform::RgbaImage> icon) {
  return install::icon_or_logo(std::move(icon));
}

// The minimum size depends on the kind: only a normal window gets the larger one. The frame is
// left out, so the page has to draw its own title bar, but the window can still be resized.
Result<std::unique_ptr<platform::Window>> build_browser_window(platform::Platform& target, double width, double height,
                                                               std::optional<platform::PhysicalPoint> position,
                                                               WindowKind kind, const platform::Window* owner) {
  platform::WindowOptions o;
  o.title = "Talvo Browser";
  o.inner_size = {width, height};
  o.position = position;
  o.min_inner_size = kind == WindowKind::Normal ? kNormalMinSize : kSmallMinSize;
  o.decorations = false;
  o.transparent = true;
  o.resizable = true;
  o.accept_file_drops = false;
  // Only a peek window is tied to its owner and kept off the taskbar; for other kinds a given
  // owner is ignored.
  if (kind == WindowKind::Peek && owner != nullptr) {
    o.owner = owner;
    o.skip_taskbar = true;
  }
  // The system's icon resource has no counterpart here: the built-in picture serves both sizes.
  if (auto icon = icon_or_default(std::nullopt)) o.icons.push_back(std::move(*icon));
  return target.windows().create_window(o);
}

// The overlay starts as large as the owner's client area. A client of 1650 x 1080 pixels at scale
// 1.5 becomes 1100 x 720 logical units.
Result<std::unique_ptr<platform::Window>> build_overlay_window(platform::Platform& target,
                                                               const platform::Window& owner) {
  const platform::PhysicalSize client = owner.client_size();
  const double scale = owner.scale_factor();
  return target.windows().create_window(
      owned_window_options(owner, {client.width / scale, client.height / scale}));
}

// The start size is only a placeholder, to be replaced once the size of the popup's content is
// known.
Result<std::unique_ptr<platform::Window>> build_popup_window(platform::Platform& target, const platform::Window& owner) {
  return target.windows().create_window(owned_window_options(owner, kPopupStartSize));
}

platform::WebViewOptions chrome_view_options(std::string_view url, bool windows11, platform::LogicalRect bounds) {
  platform::WebViewOptions o;
  o.bounds = bounds;
  // The alpha of 0 lets the transparent window behind the view show wherever the page paints
  // nothing.
  o.background = {0, 0, 0, 0};
  o.url = std::string(url);
  o.document_scripts = {platform::DocumentScript{ui_start_script(windows11), false}};
  o.dev_tools = false;
  o.default_context_menus = false;
  o.zoom_control = false;
  return o;
}

namespace {

platform::LogicalRect client_bounds(const platform::Window& window) {
  const platform::PhysicalSize client = window.client_size();
  const double scale = window.scale_factor();
  return {0, 0, client.width / scale, client.height / scale};
}

}  // namespace

Result<std::unique_ptr<platform::WebView>> create_shell_view(platform::Window& window,
                                                             platform::WebEnvironment& environment, AppProxy proxy,
                                                             WindowId window_id, bool windows11) {
  platform::WebViewOptions o = chrome_view_options(kShellUrl, windows11, client_bounds(window));
  // The page kind goes in with the window id because the shell and the popup view can share one
  // id, and their events must stay apart.
  o.observer = chrome_observer(std::move(proxy), window_id, ChromePage::Shell);
  return environment.create_view(window, std::move(o));
}

Result<std::unique_ptr<platform::WebView>> create_popup_view(platform::Window& popup_window,
                                                             platform::WebEnvironment& environment,
                                                             std::shared_ptr<ImageStore>, AppProxy proxy,
                                                             WindowId window_id, bool windows11, bool load_page,
                                                             const platform::WebView* shell) {
  platform::WebViewOptions o = chrome_view_options(load_page ? kPopupUrl : "", windows11, client_bounds(popup_window));
  o.observer = chrome_observer(std::move(proxy), window_id, ChromePage::Popup);
  o.renderer_of = shell;
  return environment.create_view(popup_window, std::move(o));
}

}  // namespace talvo_browser::win::app
