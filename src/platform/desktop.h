#pragma once
// The small desktop services: tags on files, the default handler of a file or address, the
// file manager, who has the foreground, how long the user has been idle, the local date.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/pointer.h"
#include "platform/window_event.h"

namespace talvo_browser::platform {

enum class Foreground {
  Other = 0,  // a window of another program
  Ours = 1,
  None = 2,   // no window has the foreground
};

// Where other programs keep the user's data: the configuration home ($XDG_CONFIG_HOME when
// absolute, else ~/.config) and the home folder itself.
struct UserFolders {
  std::filesystem::path config_home;
  std::filesystem::path home;
};

struct LocalDate {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Sets an extended attribute ("user.xdg.origin.url") on the file; the system's error text
  // when the filesystem refuses.
  virtual Result<void> set_file_attribute(const std::string& path, std::string_view name,
                                          std::string_view value) = 0;
  // Opens a file or an address with the user's default handler; the outcome is not looked at.
  virtual void open_with_default(const std::string& target) = 0;
  // Shows the file selected in the file manager, or at least opens its folder.
  virtual void show_in_folder(const std::string& path) = 0;
  // Ours when the foreground window is one of `windows`, is owned by one of them, or belongs
  // to this process.
  virtual Foreground foreground_among(std::span<const WindowId> windows) = 0;
  // Ours when the foreground window is `window` or a window it owns (up to seven levels).
  virtual Foreground foreground_of(WindowId window) = 0;
  // Milliseconds since the user's last input; 0 when it cannot be told.
  virtual std::uint64_t idle_ms() = 0;
  virtual LocalDate local_date(std::int64_t unix_ms) = 0;
  // The user's data folders; none when the user has no home.
  virtual std::optional<UserFolders> user_folders() = 0;
  // The user's Downloads folder (XDG_DOWNLOAD_DIR of user-dirs.dirs, else ~/Downloads); empty
  // when the user has no home.
  virtual std::filesystem::path downloads_folder() = 0;
  // Puts the text on the clipboard; false when the system refuses.
  virtual bool set_clipboard_text(std::string_view text) = 0;
  // The mouse, read at the moment of asking.
  virtual Pointer& pointer() = 0;
};

}  // namespace talvo_browser::platform
