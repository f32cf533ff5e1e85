#pragma once
// The native pieces of a browser window: the frameless main window, the floating-chrome
// overlay, the popup window, and the chrome web views that show the program's own pages.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/settings/settings.h"
#include "platform/platform.h"
#include "win/state/events.h"
#include "win/state/window.h"

namespace talvo_browser::win::app {

struct ImageStore;

inline constexpr std::string_view kShellUrl = "talvo://localhost/shell";
inline constexpr std::string_view kPopupUrl = "talvo://localhost/popup";
inline constexpr std::string_view kUiProfile = "talvo-ui";
// How often start-up tries the first shell view, and how long it waits between two tries.
inline constexpr int kShellAttempts = 15;
inline constexpr std::int64_t kShellRetryWaitMs = 500;

// The engine's arguments as one text, each added part with its leading space.
std::string browser_arguments(const core::settings::Settings& settings);
// The text split at its spaces, as the engine takes it.
std::vector<std::string> split_arguments(std::string_view text);

// The page's OS tag ('win11' or 'win10'), then the page error hook.
std::string ui_start_script(bool windows11);

// The icon given, or the built-in 64 x 64 picture (none when even that is missing).
std::optional<platform::RgbaImage> icon_or_default(std::optional<platform::RgbaImage> icon);

// Hidden at creation; the caller shows it.
Result<std::unique_ptr<platform::Window>> build_browser_window(platform::Platform& target, double width, double height,
                                                               std::optional<platform::PhysicalPoint> position,
                                                               WindowKind kind, const platform::Window* owner);
Result<std::unique_ptr<platform::Window>> build_overlay_window(platform::Platform& target,
                                                               const platform::Window& owner);
Result<std::unique_ptr<platform::Window>> build_popup_window(platform::Platform& target, const platform::Window& owner);

// The settings both chrome views share; the shell's fills the window's client area.
platform::WebViewOptions chrome_view_options(std::string_view url, bool windows11, platform::LogicalRect bounds);

Result<std::unique_ptr<platform::WebView>> create_shell_view(platform::Window& window,
                                                             platform::WebEnvironment& environment, AppProxy proxy,
                                                             WindowId window_id, bool windows11);
// Without load_page the view shows nothing until its page is asked for (load_popup_page). Its
// page runs in the shell's renderer where the engine allows it.
Result<std::unique_ptr<platform::WebView>> create_popup_view(platform::Window& popup_window,
                                                             platform::WebEnvironment& environment,
                                                             std::shared_ptr<ImageStore> images, AppProxy proxy,
                                                             WindowId window_id, bool windows11, bool load_page,
                                                             const platform::WebView* shell);

}  // namespace talvo_browser::win::app
