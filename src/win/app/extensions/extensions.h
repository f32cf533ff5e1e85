#pragma once
// Folder app/extensions/: the core's side of the extensions: the list, installs and the
// engine's answers.
// Like the rest of app/, operations that features and commands call: below the command
// dispatcher and the wiring, it includes neither.
//
// The application core's side of a profile's extensions: the list in memory, bringing the
// engine's set in line with it once per profile and run, the engine's answers, and the
// "extensions" message of the internal pages.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/extensions/extension.h"
#include "core/json/value.h"
#include "win/state/records.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::app {
struct AppState;

inline constexpr std::string_view kNoExtensionSupport = "WebView2 trên máy này không hỗ trợ tiện ích (cần bản 117 trở lên)";
inline constexpr std::string_view kExtensionsNotYet = "WebView2 trên máy này chưa hỗ trợ tiện ích (cần bản 117 trở lên)";

// The profile's records, read on first use and kept for the run.
std::vector<core::extensions::Extension>& extensions_of(AppState& app, std::string_view profile);
// Saves the profile's records (a failure is logged).
void save_extensions(AppState& app, std::string_view profile);

// The content views of the profile's non-private tabs, current window first; the first one
// is the view every engine call of the profile goes through.
std::vector<content::ContentView*> tabs_of_profile(AppState& app, std::string_view profile);

// Brings the profile's extensions into its web profile, once per profile and run.
void sync_extensions(AppState& app, std::string_view profile);
// The engine's list of the profile's extensions (ExtListed).
void apply_extension_list(AppState& app, const std::string& profile, const std::vector<ExtensionInfo>& extensions);
// The answer to loading one folder (ExtAdded): the engine's id, or its error.
void extension_loaded(AppState& app, const std::string& profile, const std::string& folder,
                      const std::expected<std::string, std::string>& outcome);
// Takes the extension out of the profile's web profile (nothing for an empty id).
void unload_extension(AppState& app, std::string_view profile, std::string_view id);
// Loads one record into the engine (nothing in safe mode).
void enable_extension(AppState& app, std::string_view profile, std::string_view dir);

core::json::Value extensions_message(AppState& app, std::string_view profile);
void broadcast_extensions(AppState& app, std::string_view profile);

}  // namespace talvo_browser::win::app
