#pragma once
// The calls the handling of worker results makes into parts of the program not built yet
// (docs/stand-ins.md). Each is declared in the namespace of its owner and stands in for it
// until that owner lands: it logs one DEBUG line with its name and does nothing else. The
// owner's issue moves the declaration to its own header and removes the stand-in.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ipc/cmd_words.h"
#include "core/result.h"
#include "win/app/records.h"

namespace talvo_browser::win::app {
struct AppState;

// Extensions in the web views.
void apply_extension_list(AppState& app, const std::string& profile, const std::vector<ExtensionInfo>& extensions);
void extension_loaded(AppState& app, const std::string& profile, const std::string& folder,
                      const std::expected<std::string, std::string>& outcome);
void broadcast_extensions(AppState& app, std::string_view profile);
// The extension's name once the package is installed for the profile; the stand-in refuses.
Result<std::string> install_extension(AppState& app, std::string_view profile, std::string_view package);

// The command line at run time: the addresses a second start hands over that each open in a
// window of their own; the stand-in has none.
std::optional<std::vector<std::string>> external_open_urls(AppState& app, const std::vector<std::string>& args);
// The shortcut actions.
void run_shortcut_action(AppState& app, core::ipc::ShortcutAction action);
}  // namespace talvo_browser::win::app

namespace talvo_browser::win::mediasave {
void on_media_saving(app::AppState& app, std::uint64_t download, std::uint64_t received, std::uint64_t total,
                     std::uint8_t state, const std::string& text);
}  // namespace talvo_browser::win::mediasave

namespace talvo_browser::win::tasks {
void on_process_infos(app::AppState& app, const std::vector<app::ProcessInfo>& rows);
void watchdog_stopped_page(app::AppState& app, std::uint32_t pid);
}  // namespace talvo_browser::win::tasks
