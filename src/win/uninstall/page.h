#pragma once
// The uninstall page as the program serves it and talks to it: its files through the
// `talvo` scheme, and the messages handed to its function window.__uninstall.

#include <cstdint>
#include <functional>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json/json.h"
#include "platform/assets.h"
#include "platform/web_engine.h"
#include "platform/web_view_events.h"
#include "platform/window.h"

namespace talvo_browser::win::uninstall {

// The page's address, as the program asks for it and as the engine reports it.
inline constexpr std::string_view kPageUrl = "talvo://localhost/uninstall";
inline constexpr std::string_view kPagePath = "/uninstall";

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

// The page and the shared files it loads, by exact path (the query is not part of it): 200
// with the file's type and bytes; anything else is not found.
std::optional<platform::SchemeResponse> serve_asset(const platform::SchemeRequest& request);

// Whether an address is the uninstall page itself (any query or fragment), in either form.
bool is_uninstall_page(std::string_view url);

// {"type":"init","version":...,"dir":<the folder as text, or null>}
core::json::Value init_message(std::string_view version, const std::optional<std::filesystem::path>& install_dir);
// {"type":"dataSize","bytes":...}
core::json::Value data_size_message(std::uint64_t bytes);
// {"type":"running"}
core::json::Value running_message();
// {"type":"done","removedData":...}
core::json::Value done_message(bool removed_data);

// "window.__uninstall && window.__uninstall(<message as compact JSON>);"
std::string page_script(const core::json::Value& message);

// The program's logo as the windows' picture: 64 x 64 straight RGBA.
platform::RgbaImage logo_image();

// The icon given, or the embedded logo when none was given (nothing when that is missing).
std::optional<platform::RgbaImage> icon_or_logo(std::optional<platform::RgbaImage> icon);

}  // namespace talvo_browser::win::uninstall
