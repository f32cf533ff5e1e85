/*
 * Drives real Qt dialogs without a person. A dialog call blocks until the dialog closes, so each
 * test first arms when_shown, whose timer fires inside the dialog's own event loop, notes its
 * properties and closes it. The noted values are checked once the call has returned. An
 * application object has to exist before any of this, which is why the tests begin with
 * real_platform.
 */
#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "qt_test_support.h"

namespace talvo_browser::platform::qt {
namespace {

// Looks at the modal dialog once it is up, then lets `act` close it.
template <class Dialog>
void when_shown(std::function<void(Dialog&)> act) {
  // On the heap because when_shown returns before the dialog opens. It looks again every 10 ms
  // until a modal dialog of the wanted type is up.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
      // Stopped before act runs, so events handled during act cannot fire it again; deleted later
      // because its own signal is still being delivered.
      timer->stop();
      timer->deleteLater();
      act(*dialog);
    }
  });
  timer->start(10);
}

TEST(QtDialogs, AMessageBoxWithItsCaptionIconAndDefault) {
  testing::qt::real_platform();  // shares the application object
  QtDialogs dialogs;
  QString title, text, default_text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Capturing locals by reference works because message_box returns only after the callback has
  // closed the box.
  when_shown<QMessageBox>([&](QMessageBox& box) {
    title = box.windowTitle();
    text = box.text();
    icon = box.icon();
    default_text = box.defaultButton() != nullptr ? box.defaultButton()->text() : QString();
    box.button(QMessageBox::Yes)->click();
  });
  MessageAnswer answer = dialogs.message_box(
      {nullptr, "Mở tệp tải về", "Mở setup.exe?", MessageButtons::YesNo, MessageIcon::Warning, true});
  EXPECT_EQ(answer, MessageAnswer::Yes);
  EXPECT_EQ(title.toStdString(), "Mở tệp tải về");
  EXPECT_EQ(text.toStdString(), "Mở setup.exe?");
  EXPECT_EQ(icon, QMessageBox::Warning);
  // The expected label comes from a fresh box, since the wording of a standard button depends on
  // Qt's style and translation.
  EXPECT_EQ(default_text, QMessageBox(QMessageBox::NoIcon, {}, {}, QMessageBox::No).button(QMessageBox::No)->text());

  // Dismissing the box without choosing a button must not count as consent.
  when_shown<QMessageBox>([](QMessageBox& box) { box.reject(); });
  EXPECT_NE(dialogs.message_box({nullptr, "Talvo", "x", MessageButtons::YesNo, MessageIcon::Question, false}),
            MessageAnswer::Yes);
}

TEST(QtDialogs, TheSavePickerIsSetUpFromTheRequestAndACancelIsNoChoice) {
  testing::qt::real_platform();
  testing::TempDir tmp;
  QtDialogs dialogs;
  QStringList filters;
  QString title, suffix, folder;
  bool saving = false;
  when_shown<QFileDialog>([&](QFileDialog& d) {
    title = d.windowTitle();
    filters = d.nameFilters();
    suffix = d.defaultSuffix();
    folder = d.directory().absolutePath();
    saving = d.acceptMode() == QFileDialog::AcceptSave;
    d.reject();
  });
  std::optional<std::string> chosen = dialogs.pick_save_file(
      {nullptr, "Lưu tệp tải xuống", {{"Tệp .exe", "*.exe"}, {"Tất cả tệp", "*.*"}}, "exe", "setup.exe",
       tmp.path().string()});
  EXPECT_FALSE(chosen);
  EXPECT_EQ(title.toStdString(), "Lưu tệp tải xuống");
  // "*.*" is every file, names without a dot included.
  EXPECT_EQ(filters, (QStringList{"Tệp .exe (*.exe)", "Tất cả tệp (*)"}));
  EXPECT_EQ(suffix.toStdString(), "exe");
  EXPECT_EQ(folder.toStdString(), tmp.path().string());
  EXPECT_TRUE(saving);
  // The label keeps its own parentheses; the patterns go into a second pair at the end, with the
  // semicolon turned into a space.
  EXPECT_EQ(qt_filter({"Gói tiện ích Chrome (.crx, .zip)", "*.crx;*.zip"}).toStdString(),
            "Gói tiện ích Chrome (.crx, .zip) (*.crx *.zip)");
}

}  // namespace
}  // namespace talvo_browser::platform::qt
