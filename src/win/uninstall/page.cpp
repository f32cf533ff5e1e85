#include "win/uninstall/page.h"

#include <array>

#include "core/unicode.h"
#include "uninstall_ui_assets.h"
#include "win/sys/scheme_server.h"

namespace talvo_browser::win::uninstall {

namespace {

constexpr std::array kServed{
    ServedFile{"/uninstall", "text/html; charset=utf-8", "ui/uninstall/uninstall.html"},
    ServedFile{"/ui/uninstall/uninstall.css", "text/css", "ui/uninstall/uninstall.css"},
    ServedFile{"/ui/uninstall/uninstall.js", "text/javascript", "ui/uninstall/uninstall.js"},
    ServedFile{"/ui/common.css", "text/css", "ui/common.css"},
    ServedFile{"/ui/icons.js", "text/javascript", "ui/icons.js"},
    ServedFile{"/ui/brand/logo.svg", "image/svg+xml", "ui/brand/logo.svg"},
};

constexpr std::string_view kLogoPixels = "ui/brand/logo-64.rgba";
constexpr std::uint32_t kLogoSide = 64;

core::json::Value typed(std::string_view type) {
  core::json::Value m = core::json::Value::object();
  m["type"] = std::string(type);
  return m;
}

}  // namespace

std::optional<platform::SchemeResponse> serve_listed(std::span<const ServedFile> files,
                                                     const platform::AssetTable& table, std::string_view path) {
  for (const ServedFile& s : files) {
    if (s.path != path) continue;
    const platform::UiAsset* asset = table.find(s.file);
    if (asset == nullptr) return std::nullopt;
    return platform::SchemeResponse{std::string(s.mime_type), asset->body, nullptr, sys::page_policy_for(s.mime_type)};
  }
  return std::nullopt;
}

bool is_program_page(std::string_view url, std::string_view path) {
  for (std::string_view origin : {"https://talvo.localhost", "talvo://localhost"}) {
    if (!url.starts_with(origin) || !url.substr(origin.size()).starts_with(path)) continue;
    std::string_view rest = url.substr(origin.size() + path.size());
    if (rest.empty() || rest.front() == '?' || rest.front() == '#') return true;
  }
  return false;
}

void OwnPageObserver::on_navigation_starting(platform::NavigationStarting& request) {
  if (!is_program_page(request.url, page_path_)) request.cancel();
}

void OwnPageObserver::on_download_starting(platform::DownloadStarting& request) { request.cancel(); }

void OwnPageObserver::on_message(const platform::PageMessage& message) {
  if (message.origin != platform::kInternalOrigin || !is_program_page(message.source, page_path_)) return;
  if (on_message_) on_message_(message);
}

std::string page_call_script(std::string_view function, const core::json::Value& message) {
  // The messages are built by the program from UTF-8 text, so writing them cannot fail.
  std::string call = "window." + std::string(function);
  return call + " && " + call + "(" + core::json::to_compact(message).value_or("null") + ");";
}

std::optional<platform::SchemeResponse> serve_asset(const platform::SchemeRequest& request) {
  return serve_listed(kServed, assets::uninstall_ui(), request.path);
}

bool is_uninstall_page(std::string_view url) { return is_program_page(url, kPagePath); }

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

std::string page_script(const core::json::Value& message) { return page_call_script("__uninstall", message); }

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
