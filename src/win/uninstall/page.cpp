/*
 * Serves the uninstall page's files from the built-in assets and builds the messages the program
 * sends to it. Each message starts in `typed` with its "type" and may gain further members;
 * page_script then wraps it in a call of the page's `__uninstall`.
 */
#include "win/uninstall/page.h"

#include <array>

#include "core/unicode.h"
#include "install/own_page.h"
#include "uninstall_ui_assets.h"

namespace talvo_browser::win::uninstall {

namespace {

// Each entry joins a request path, a content type and an asset name. The page itself is asked for
// as "/uninstall", so its path differs from its asset name.
constexpr std::array kServed{
    install::ServedFile{"/uninstall", "text/html; charset=utf-8", "ui/uninstall/uninstall.html"},
    install::ServedFile{"/ui/uninstall/uninstall.css", "text/css", "ui/uninstall/uninstall.css"},
    install::ServedFile{"/ui/uninstall/uninstall.js", "text/javascript", "ui/uninstall/uninstall.js"},
    install::ServedFile{"/ui/common.css", "text/css", "ui/common.css"},
    install::ServedFile{"/ui/icons.js", "text/javascript", "ui/icons.js"},
    install::ServedFile{"/ui/brand/logo.svg", "image/svg+xml", "ui/brand/logo.svg"},
};

core::json::Value typed(std::string_view type) {
  core::json::Value m = core::json::Value::object();
  m["type"] = std::string(type);
  return m;
}

}  // namespace

std::optional<platform::SchemeResponse> serve_asset(const platform::SchemeRequest& request) {
  return install::serve_listed(kServed, assets::uninstall_ui(), request.path);
}

bool is_uninstall_page(std::string_view url) { return install::is_program_page(url, kPagePath); }

// "dir" is present even without a known folder, holding an empty Value.
core::json::Value init_message(std::string_view version, const std::optional<std::filesystem::path>& install_dir) {
  core::json::Value m = typed("init");
  m["version"] = std::string(version);
  // The folder as it is shown: a name that is not UTF-8 is shown with replacement marks.
  m["dir"] = install_dir ? core::json::Value(core::unicode::lossy_utf8(install_dir->string())) : core::json::Value();
  return m;
}

// The size goes out as a plain count of bytes, without a unit.
core::json::Value data_size_message(std::uint64_t bytes) {
  core::json::Value m = typed("dataSize");
  m["bytes"] = bytes;
  return m;
}

core::json::Value running_message() { return typed("running"); }

// `removed_data` is passed on as given; nothing is checked here.
core::json::Value done_message(bool removed_data) {
  core::json::Value m = typed("done");
  m["removedData"] = removed_data;
  return m;
}

std::string page_script(const core::json::Value& message) { return install::page_call_script("__uninstall", message); }

}  // namespace talvo_browser::win::uninstall
