#pragma once
// The desktop services on Linux: extended attributes, xdg-open (an argument vector, never a
// shell), the file manager over D-Bus (org.freedesktop.FileManager1), and, on X11, the
// active window and the session's idle time; without X11 the idle time is the time since
// this program's own last input.

#include <QApplication>
#include <QObject>

#include <chrono>
#include <memory>

#include "platform/desktop.h"

namespace talvo_browser::platform::qt {

// The cursor from Qt, the buttons from the X server; presses inside our own windows are
// latched by the desktop's event filter, so a short click between two queries still counts.
class QtPointer final : public Pointer {
 public:
  std::optional<PhysicalPoint> position() override;
  bool primary_held() override;
  bool button_pressed_since_last() override;
  void note_press() { pressed_ = true; }

 private:
  bool pressed_ = false;
};

class QtDesktop final : public QObject, public Desktop {
 public:
  QtDesktop();
  ~QtDesktop() override;

  Result<void> set_file_attribute(const std::string& path, std::string_view name, std::string_view value) override;
  void open_with_default(const std::string& target) override;
  void show_in_folder(const std::string& path) override;
  Foreground foreground_among(std::span<const WindowId> windows) override;
  Foreground foreground_of(WindowId window) override;
  std::uint64_t idle_ms() override;
  bool set_clipboard_text(std::string_view text) override;
  LocalDate local_date(std::int64_t unix_ms) override;
  std::optional<UserFolders> user_folders() override;
  std::filesystem::path downloads_folder() override;
  Pointer& pointer() override { return pointer_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::shared_ptr<QApplication> app_;
  std::chrono::steady_clock::time_point last_input_;
  QtPointer pointer_;
};

}  // namespace talvo_browser::platform::qt
