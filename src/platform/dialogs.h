#pragma once
// Modal boxes and the file pickers. They block the calling (UI) thread until answered and
// work before any window exists (no owner).

#include <optional>
#include <string>
#include <vector>

namespace talvo_browser::platform {

class Window;

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Information, Question, Warning, Error };
// Closed: the box went without a button (closed by the window manager, or it could not show).
enum class MessageAnswer { Ok, Yes, No, Closed };

struct MessageBoxRequest {
  const Window* owner = nullptr;
  std::string caption;
  std::string text;
  MessageButtons buttons = MessageButtons::Ok;
  MessageIcon icon = MessageIcon::None;
  bool default_no = false;  // Enter answers No
};

// A file type of a picker: its display name and patterns separated by ";" ("*.crx;*.zip").
struct FileFilter {
  std::string name;
  std::string patterns;
  friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

struct FolderPickRequest {
  const Window* owner = nullptr;
  std::string title;
  std::string start_folder;  // empty: the toolkit's default place
};

struct OpenFilePickRequest {
  const Window* owner = nullptr;
  std::string title;
  std::vector<FileFilter> filters;  // the first is selected
};

struct SaveFilePickRequest {
  const Window* owner = nullptr;
  std::string title;
  std::vector<FileFilter> filters;  // the first is selected
  std::string default_suffix;       // without the dot; empty for none
  std::string file_name;            // put in the name box when not empty
  std::string folder;               // opened in when not empty
  // The picker asks before an existing file is replaced.
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual MessageAnswer message_box(const MessageBoxRequest& request) = 0;
  // The chosen path, or nothing for a cancel or any failure on the way.
  virtual std::optional<std::string> pick_folder(const FolderPickRequest& request) = 0;
  virtual std::optional<std::string> pick_open_file(const OpenFilePickRequest& request) = 0;
  virtual std::optional<std::string> pick_save_file(const SaveFilePickRequest& request) = 0;
};

}  // namespace talvo_browser::platform
