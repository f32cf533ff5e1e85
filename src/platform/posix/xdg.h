#pragma once
// The per-user folders of the freedesktop base-directory and user-dirs rules. Each is worked
// out again from the environment at every call; empty when there is no home folder.

#include <filesystem>

namespace talvo_browser::platform::posix {

namespace fs = std::filesystem;

// $HOME when absolute, else the password database's entry.
fs::path home_dir();
// $XDG_CONFIG_HOME when absolute, else ~/.config.
fs::path config_home();
// $XDG_DATA_HOME when absolute, else ~/.local/share.
fs::path data_home();
// XDG_DESKTOP_DIR of ~/.config/user-dirs.dirs (the file the user-dirs tool writes), else
// ~/Desktop.
fs::path desktop_dir();
// XDG_DOWNLOAD_DIR of the same file, else ~/Downloads.
fs::path downloads_dir();

}  // namespace talvo_browser::platform::posix
