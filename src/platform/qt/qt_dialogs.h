#pragma once
// Message boxes and file pickers on Qt widgets. The application object is made at the first
// box (so boxes work before the platform exists) and shared with the platform.

#include <QApplication>

#include <memory>

#include "platform/dialogs.h"

namespace talvo_browser::platform::qt {

class QtDialogs final : public Dialogs {
 public:
  MessageAnswer message_box(const MessageBoxRequest& request) override;
  std::optional<std::string> pick_folder(const FolderPickRequest& request) override;
  std::optional<std::string> pick_open_file(const OpenFilePickRequest& request) override;
  std::optional<std::string> pick_save_file(const SaveFilePickRequest& request) override;

 private:
  bool ready();
  std::shared_ptr<QApplication> app_;
};

// "Name (*.a *.b)" for a filter whose patterns are separated by ";"; "*.*" becomes "*".
QString qt_filter(const FileFilter& filter);

}  // namespace talvo_browser::platform::qt
