#pragma once
// The extension commands of the settings page, the shell and the popup layer: each acts on
// the profile of the command (none for a private tab: nothing happens).

#include <string_view>

#include "core/ipc/cmd_settings.h"
#include "win/commands/operations.h"

namespace talvo_browser::win::commands {

inline constexpr std::string_view kNoStoreId =
    "Không tìm thấy mã tiện ích. Hãy dán đường dẫn trang tiện ích trên Chrome Web Store.";
inline constexpr std::string_view kPackageTooLarge = "tệp quá lớn để là một tiện ích";
inline constexpr std::string_view kStoreBusyScript = "window.__talvoStore && window.__talvoStore('busy');";

void ext_install_store(app::AppState& app, const core::ipc::SettingsCmdTypes::ExtInstallStore& c, CmdSource source);
void ext_install_file(app::AppState& app, CmdSource source);
void ext_install_folder(app::AppState& app, CmdSource source);
void ext_set_enabled(app::AppState& app, const core::ipc::SettingsCmdTypes::ExtSetEnabled& c, CmdSource source);
void ext_remove(app::AppState& app, const core::ipc::SettingsCmdTypes::ExtRemove& c, CmdSource source);
void ext_open(app::AppState& app, const core::ipc::SettingsCmdTypes::ExtOpen& c, CmdSource source);

}  // namespace talvo_browser::win::commands
