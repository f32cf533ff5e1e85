#pragma once
// The uninstall page as the program serves it and talks to it: its files through the
// `talvo` scheme, and the messages handed to its function window.__uninstall.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.h"
#include "platform/web_engine.h"

namespace talvo_browser::win::uninstall {

// The page's address, as the program asks for it and as the engine reports it.
inline constexpr std::string_view kPageUrl = "talvo://localhost/uninstall";
inline constexpr std::string_view kPagePath = "/uninstall";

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

}  // namespace talvo_browser::win::uninstall
