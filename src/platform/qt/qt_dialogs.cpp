/*
 * Shows modal message boxes and file pickers and turns what the user did into plain answers. Each
 * request first makes sure of the application through ready(), then builds a dialog on the stack
 * over the owner's widget and blocks in exec() until it closes. The pickers share one final step
 * that runs the dialog and reads the selection. When no application can be had, a box answers
 * Closed and a picker returns nothing, the same as when the user cancels it.
 */
#include "platform/qt/qt_dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_windows.h"

namespace talvo_browser::platform::qt {
namespace {

QString text_of(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A null owner, or one that is not a QtWindow, gives null, and the dialog is then shown without a
// parent.
QWidget* widget_of(const Window* owner) {
  auto* window = dynamic_cast<const QtWindow*>(owner);
  return window != nullptr ? window->widget() : nullptr;
}

QMessageBox::Icon icon_of(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// Paths keep their bytes as the filesystem has them.
std::optional<std::string> chosen(QFileDialog& dialog) {
  // exec() runs a nested event loop, so other events of the program are handled while the dialog
  // is open.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  QStringList files = dialog.selectedFiles();
  if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
  // Reverses the decodeName used for the start folder and file name, so a path is returned in the
  // filesystem's encoding.
  return QFile::encodeName(files.front()).toStdString();
}

QStringList filters_of(const std::vector<FileFilter>& filters) {
  QStringList out;
  for (const FileFilter& f : filters) out << qt_filter(f);
  return out;
}

}  // namespace

QString qt_filter(const FileFilter& filter) {
  // Empty parts are dropped, so a doubled or trailing ";" does no harm. A filter named Images with
  // *.jpg;*.png becomes Images (*.jpg *.png).
  QStringList patterns = text_of(filter.patterns).split(u';', Qt::SkipEmptyParts);
  // "*.*" means every file, but Qt matches it literally, which would hide names without a dot.
  for (QString& pattern : patterns) {
    if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
  }
  return text_of(filter.name) + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

// A success is kept in app_, which holds the application alive as long as this object; a failure
// is not remembered, so the next request tries again.
bool QtDialogs::ready() {
  if (!app_) {
    Result<std::shared_ptr<QApplication>> app = application();
    if (!app) return false;
    app_ = std::move(*app);
  }
  return true;
}

MessageAnswer QtDialogs::message_box(const MessageBoxRequest& r) {
  if (!ready()) return MessageAnswer::Closed;
  QMessageBox box(icon_of(r.icon), text_of(r.caption), text_of(r.text), QMessageBox::NoButton, widget_of(r.owner));
  if (r.buttons == MessageButtons::YesNo) {
    QPushButton* yes = box.addButton(QMessageBox::Yes);
    QPushButton* no = box.addButton(QMessageBox::No);
    box.setDefaultButton(r.default_no ? no : yes);
    // Pressing Escape or closing the window therefore answers No, whichever button is the default.
    box.setEscapeButton(no);
  } else {
    // Qt takes a lone button as the escape button too, so closing this box answers Ok.
    box.setDefaultButton(box.addButton(QMessageBox::Ok));
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  if (clicked == nullptr) return MessageAnswer::Closed;
  switch (box.standardButton(clicked)) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Ok: return MessageAnswer::Ok;
    default: return MessageAnswer::Closed;
  }
}

std::optional<std::string> QtDialogs::pick_folder(const FolderPickRequest& r) {
  if (!ready()) return std::nullopt;
  QFileDialog dialog(widget_of(r.owner), text_of(r.title));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // An empty start folder leaves the choice of the first folder to Qt.
  if (!r.start_folder.empty()) dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(r.start_folder)));
  return chosen(dialog);
}

std::optional<std::string> QtDialogs::pick_open_file(const OpenFilePickRequest& r) {
  if (!ready()) return std::nullopt;
  QFileDialog dialog(widget_of(r.owner), text_of(r.title));
  // Limits the choice to one file that already exists.
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(filters_of(r.filters));
  return chosen(dialog);
}

std::optional<std::string> QtDialogs::pick_save_file(const SaveFilePickRequest& r) {
  if (!ready()) return std::nullopt;
  QFileDialog dialog(widget_of(r.owner), text_of(r.title));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(filters_of(r.filters));
  // Added by Qt when the typed name has no suffix: report with the suffix pdf becomes report.pdf.
  if (!r.default_suffix.empty()) dialog.setDefaultSuffix(text_of(r.default_suffix));
  if (!r.folder.empty()) dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(r.folder)));
  // Comes after setDirectory so that a bare name is preselected in that folder.
  if (!r.file_name.empty()) dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(r.file_name)));
  return chosen(dialog);
}

}  // namespace talvo_browser::platform::qt
