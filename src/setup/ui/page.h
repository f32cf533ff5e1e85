#pragma once
// The installer's page as the program serves it and talks to it: its files through the
// `talvo` scheme, the messages handed to its function window.__setup, and where the window
// that shows it goes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.h"
#include "install/registration.h"
#include "platform/web_engine.h"
#include "platform/window.h"

namespace talvo_browser::setup::ui {

namespace fs = std::filesystem;

inline constexpr std::string_view kPageUrl = "talvo://localhost/setup";
inline constexpr std::string_view kPagePath = "/setup";
inline constexpr std::string_view kWindowTitle = "Cài đặt Talvo Browser";
inline constexpr double kWindowWidth = 740;
inline constexpr double kWindowHeight = 460;

// The answer for one request target (its query, if any, is not part of the match): 200 with
// the file's one Content-Type, or 404 with no header and no body.
struct AssetAnswer {
  int status = 404;
  std::optional<std::string_view> content_type;
  std::string_view body;
};
AssetAnswer serve_asset(std::string_view target);

// serve_asset for the engine's scheme handler, which cannot send a 404: those requests fail.
std::optional<platform::SchemeResponse> scheme_response(const platform::SchemeRequest& request);

// Whether an address is the installer's page itself (any query or fragment), in either form.
bool is_setup_page(std::string_view url);

// The payload's size in MiB as "init" carries it: rounded half away from zero to one decimal.
double size_mb_rounded(double size_mb);
double size_mb_of(std::uint64_t bytes);

// {"installedDir":..,"installedVersion":..,"isDefault":..,"sizeMb":..,"type":"init",
//  "version":"<this build>"}; without an install both are null, an install without a version
// has "".
core::json::Value init_message(const std::optional<install::InstallInfo>& installed, double size_mb,
                               bool is_default);
// {"dir":..,"isDefault":<chosen is the default>,"moving":<an install elsewhere>,"type":"dir"}
core::json::Value dir_message(const std::optional<fs::path>& installed_dir, const fs::path& chosen,
                              const fs::path& default_dir);
// {"message":..,"type":"dirError"}
core::json::Value dir_error_message(std::string_view text);

// "window.__setup && window.__setup(<message as compact JSON>);"
std::string page_script(const core::json::Value& message);

// A path as the page shows it: bytes that are not UTF-8 become replacement marks.
std::string display_path(const fs::path& path);

// The window's top-left corner in logical pixels, centred on a screen given in physical
// pixels with its dots per inch (96 when not known, 0 or less).
struct LogicalPosition {
  double x = 0;
  double y = 0;
};
LogicalPosition window_position(double left, double top, double width, double height, double dpi);

}  // namespace talvo_browser::setup::ui
