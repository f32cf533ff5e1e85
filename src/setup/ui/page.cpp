/*
 * Answers the page's file requests from one fixed table and builds the JSON messages and the
 * script call that carry state to it. serve_asset and scheme_response look paths up in the same
 * table, so both know the same files. The message builders start from typed(), and their result
 * reaches the page through page_script. The remaining functions are pure calculations on sizes,
 * paths and the window position; nothing here keeps state between calls.
 */
#include "setup/ui/page.h"

#include <array>
#include <cmath>

#include "core/unicode.h"
#include "core/version.h"
#include "install/own_page.h"
#include "setup/folder.h"
#include "setup_ui_assets.h"

namespace talvo_browser::setup::ui {

namespace {

using install::ServedFile;

// Each row ties a request path to its MIME type and the name of its asset. A file added to the
// page needs a row here, since serve_asset finds its content type by comparing the whole path.
constexpr std::array kServed{
    ServedFile{"/setup", "text/html; charset=utf-8", "ui/setup/setup.html"},
    ServedFile{"/ui/setup/setup.css", "text/css", "ui/setup/setup.css"},
    ServedFile{"/ui/setup/setup.js", "text/javascript", "ui/setup/setup.js"},
    ServedFile{"/ui/common.css", "text/css", "ui/common.css"},
    ServedFile{"/ui/icons.js", "text/javascript", "ui/icons.js"},
    ServedFile{"/ui/brand/logo.svg", "image/svg+xml", "ui/brand/logo.svg"},
    ServedFile{"/ui/setup/slides/1-light.jpg", "image/jpeg", "ui/setup/slides/1-light.jpg"},
    ServedFile{"/ui/setup/slides/1-dark.jpg", "image/jpeg", "ui/setup/slides/1-dark.jpg"},
    ServedFile{"/ui/setup/slides/2-light.jpg", "image/jpeg", "ui/setup/slides/2-light.jpg"},
    ServedFile{"/ui/setup/slides/2-dark.jpg", "image/jpeg", "ui/setup/slides/2-dark.jpg"},
    ServedFile{"/ui/setup/slides/3-light.jpg", "image/jpeg", "ui/setup/slides/3-light.jpg"},
    ServedFile{"/ui/setup/slides/3-dark.jpg", "image/jpeg", "ui/setup/slides/3-dark.jpg"},
    ServedFile{"/ui/setup/slides/4-light.jpg", "image/jpeg", "ui/setup/slides/4-light.jpg"},
    ServedFile{"/ui/setup/slides/4-dark.jpg", "image/jpeg", "ui/setup/slides/4-dark.jpg"},
    ServedFile{"/ui/setup/slides/5-light.jpg", "image/jpeg", "ui/setup/slides/5-light.jpg"},
    ServedFile{"/ui/setup/slides/5-dark.jpg", "image/jpeg", "ui/setup/slides/5-dark.jpg"},
    ServedFile{"/ui/setup/slides/6-light.jpg", "image/jpeg", "ui/setup/slides/6-light.jpg"},
    ServedFile{"/ui/setup/slides/6-dark.jpg", "image/jpeg", "ui/setup/slides/6-dark.jpg"},
};

core::json::Value typed(std::string_view type) {
  core::json::Value m = core::json::Value::object();
  m["type"] = std::string(type);
  return m;
}

}  // namespace

// "/ui/icons.js?v=2" is looked up as "/ui/icons.js". An unlisted path gets the default
// AssetAnswer, whose status is already 404.
AssetAnswer serve_asset(std::string_view target) {
  // Without a '?' find gives npos, and substr then keeps the whole target.
  std::string_view path = target.substr(0, target.find('?'));
  if (path.empty()) path = "/";
  auto found = install::serve_listed(kServed, assets::setup_ui(), path);
  if (!found) return {};
  AssetAnswer answer;
  answer.status = 200;
  for (const ServedFile& s : kServed) {
    if (s.path == path) answer.content_type = s.mime_type;
  }
  answer.body = found->body;
  return answer;
}

// Only an empty path is adjusted here; unlike serve_asset, this cuts off no query.
std::optional<platform::SchemeResponse> scheme_response(const platform::SchemeRequest& request) {
  const std::string_view path = request.path.empty() ? std::string_view("/") : std::string_view(request.path);
  return install::serve_listed(kServed, assets::setup_ui(), path);
}

bool is_setup_page(std::string_view url) { return install::is_program_page(url, kPagePath); }

// 12.34 becomes 123.4, rounds to 123 and gives 12.3; 0.25 becomes 2.5, rounds to 3 and gives 0.3.
double size_mb_rounded(double size_mb) { return std::round(size_mb * 10) / 10; }

// The division is done in double, so parts of a MiB survive: 1572864 bytes give 1.5. Rounding is
// left to init_message.
double size_mb_of(std::uint64_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

// The conversion can lose bytes, so the result must not be turned back into a path; SetupState
// keeps the real ones as fs::path.
std::string display_path(const fs::path& path) { return core::unicode::lossy_utf8(path.string()); }

core::json::Value init_message(const std::optional<install::InstallInfo>& installed, double size_mb,
                               bool is_default) {
  core::json::Value m = typed("init");
  m["version"] = std::string(core::kVersion);
  // Both arms must be a Value for the conditional to have one type; the default-constructed one is
  // JSON null.
  m["installedVersion"] = installed ? core::json::Value(installed->display_version) : core::json::Value();
  m["installedDir"] = installed ? core::json::Value(display_path(installed->install_location)) : core::json::Value();
  m["sizeMb"] = size_mb_rounded(size_mb);
  m["isDefault"] = is_default;
  return m;
}

core::json::Value dir_message(const std::optional<fs::path>& installed_dir, const fs::path& chosen,
                              const fs::path& default_dir) {
  core::json::Value m = typed("dir");
  m["dir"] = display_path(chosen);
  m["isDefault"] = same_path(chosen, default_dir);
  // False without an install and also when reinstalling in place. It uses the same test as
  // moved_from_dir, so the page's flag agrees with the folder the worker gets as the previous one.
  m["moving"] = installed_dir.has_value() && !same_path(*installed_dir, chosen);
  return m;
}

core::json::Value dir_error_message(std::string_view text) {
  core::json::Value m = typed("dirError");
  m["message"] = std::string(text);
  return m;
}

std::string page_script(const core::json::Value& message) {
  return install::page_call_script("__setup", message);
}

// At 96 dpi a 1920 x 1080 screen gives (1920 - 740) / 2 = 590 and (1080 - 460) / 2 = 310. At 192
// dpi the same pixels are 960 x 540 logical ones, which gives 110 and 40. On a screen smaller than
// the window the offset turns negative.
LogicalPosition window_position(double left, double top, double width, double height, double dpi) {
  double scale = (dpi > 0 ? dpi : 96.0) / 96.0;
  return {left / scale + (width / scale - kWindowWidth) * 0.5, top / scale + (height / scale - kWindowHeight) * 0.5};
}

}  // namespace talvo_browser::setup::ui
