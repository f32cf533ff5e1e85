#include "win/uninstall/page.h"

#include <array>

#include "core/unicode.h"
#include "uninstall_ui_assets.h"

namespace talvo_browser::win::uninstall {

namespace {

using platform::ServedAsset;

constexpr std::array kServed{
    ServedAsset{"/uninstall", "text/html; charset=utf-8", "ui/uninstall/uninstall.html"},
    ServedAsset{"/ui/uninstall/uninstall.css", "text/css", "ui/uninstall/uninstall.css"},
    ServedAsset{"/ui/uninstall/uninstall.js", "text/javascript", "ui/uninstall/uninstall.js"},
    ServedAsset{"/ui/common.css", "text/css", "ui/common.css"},
    ServedAsset{"/ui/icons.js", "text/javascript", "ui/icons.js"},
    ServedAsset{"/ui/brand/logo.svg", "image/svg+xml", "ui/brand/logo.svg"},
};

constexpr std::string_view kLogoPixels = "ui/brand/logo-64.rgba";
constexpr std::uint32_t kLogoSide = 64;

core::json::Value typed(std::string_view type) {
  core::json::Value m = core::json::Value::object();
  m["type"] = std::string(type);
  return m;
}

}  // namespace

std::optional<platform::SchemeResponse> serve_asset(const platform::SchemeRequest& request) {
  return platform::serve_listed(kServed, assets::uninstall_ui(), request.path);
}

bool is_uninstall_page(std::string_view url) {
  for (std::string_view base : {"https://talvo.localhost/uninstall", "talvo://localhost/uninstall"}) {
    if (!url.starts_with(base)) continue;
    std::string_view rest = url.substr(base.size());
    if (rest.empty() || rest.front() == '?' || rest.front() == '#') return true;
  }
  return false;
}

core::json::Value init_message(std::string_view version, const std::optional<std::filesystem::path>& install_dir) {
  core::json::Value m = typed("init");
  m["version"] = std::string(version);
  // The folder as it is shown: a name that is not UTF-8 is shown with replacement marks.
  m["dir"] = install_dir ? core::json::Value(core::unicode::lossy_utf8(install_dir->string())) : core::json::Value();
  return m;
}

core::json::Value data_size_message(std::uint64_t bytes) {
  core::json::Value m = typed("dataSize");
  m["bytes"] = bytes;
  return m;
}

core::json::Value running_message() { return typed("running"); }

core::json::Value done_message(bool removed_data) {
  core::json::Value m = typed("done");
  m["removedData"] = removed_data;
  return m;
}

std::string page_script(const core::json::Value& message) {
  // The messages are built here from UTF-8 text, so writing them cannot fail.
  return "window.__uninstall && window.__uninstall(" + core::json::to_compact(message).value_or("null") + ");";
}

platform::RgbaImage logo_image() {
  const platform::UiAsset* pixels = assets::uninstall_ui().find(kLogoPixels);
  if (pixels == nullptr || pixels->body.size() != std::size_t{kLogoSide} * kLogoSide * 4) return {};
  return platform::RgbaImage{kLogoSide, kLogoSide, std::vector<std::uint8_t>(pixels->body.begin(), pixels->body.end())};
}

std::optional<platform::RgbaImage> icon_or_logo(std::optional<platform::RgbaImage> icon) {
  if (icon) return icon;
  platform::RgbaImage logo = logo_image();
  if (logo.rgba.empty()) return std::nullopt;
  return logo;
}

}  // namespace talvo_browser::win::uninstall
