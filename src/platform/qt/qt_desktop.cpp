/*
 * Answers desktop queries by combining Qt, the X server, D-Bus and the posix helpers. The
 * constructor takes a share of the application and installs the object as its event filter, which
 * stamps the time of the last input and latches mouse presses for the pointer. Foreground queries
 * ask Qt for its focus window first and turn to the X server when there is none. Opening files and
 * folders is handed to other programs without waiting for them, so a failure there does not reach
 * the caller.
 */
#include "platform/qt/qt_desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>
#include <QWindow>

#include <unistd.h>

#include <filesystem>
#include <utility>

#include "platform/posix/file_attributes.h"
#include "platform/posix/processes.h"
#include "platform/posix/xdg.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_geometry.h"
#include "platform/qt/qt_windows.h"
#include "platform/qt/x11_session.h"

namespace talvo_browser::platform::qt {
namespace {

// Null for an unknown id, and also for a widget whose native window has not been created yet.
QWindow* window_handle(WindowId id) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* w = dynamic_cast<WindowWidget*>(widget); w != nullptr && w->id() == id) return w->windowHandle();
  }
  return nullptr;
}

// The foreground when none of our windows has the focus.
Foreground foreground_elsewhere() {
  Display* display = x11::display();
  if (display == nullptr) return Foreground::Other;
  std::optional<std::uint64_t> active = x11::active_window(display);
  // An active window of 0 means that nothing is active, while no value means the server gave no
  // answer, which counts as Other.
  if (active && *active == 0) return Foreground::None;
  if (active) {
    std::optional<std::uint32_t> pid = x11::window_pid(display, *active);
    if (pid && *pid == static_cast<std::uint32_t>(::getpid())) return Foreground::Ours;
  }
  return Foreground::Other;
}

// Opens the parent folder, without selecting the file: for /home/a/x.pdf it opens /home/a.
void open_folder_of(const std::string& path) {
  (void)posix::spawn_detached({"xdg-open", std::filesystem::path(path).parent_path().string()});
}

}  // namespace

// If the application cannot be had, app_ stays null and no filter is installed; the destructor
// checks for this.
QtDesktop::QtDesktop() : last_input_(std::chrono::steady_clock::now()) {
  if (Result<std::shared_ptr<QApplication>> app = application()) {
    app_ = std::move(*app);
    app_->installEventFilter(this);
  }
}

// Other holders may keep the application alive after this object, so the filter is taken off here.
QtDesktop::~QtDesktop() {
  if (app_) app_->removeEventFilter(this);
}

bool QtDesktop::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      pointer_.note_press();
      last_input_ = std::chrono::steady_clock::now();
      break;
    case QEvent::KeyPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin: last_input_ = std::chrono::steady_clock::now(); break;
    default: break;
  }
  // The base class returns false, so the event still reaches its receiver; the filter just
  // watches.
  return QObject::eventFilter(watched, event);
}

Result<void> QtDesktop::set_file_attribute(const std::string& path, std::string_view name, std::string_view value) {
  return posix::set_file_attribute(path, name, value);
}

void QtDesktop::open_with_default(const std::string& target) { (void)posix::spawn_detached({"xdg-open", target}); }

void QtDesktop::show_in_folder(const std::string& path) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    open_folder_of(path);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  QString uri = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))).toString(QUrl::FullyEncoded);
  call << QStringList{uri} << QString();
  // The call does not block. An error, including no reply within 5000 ms, falls back to opening
  // the folder. The watcher is a child of this object, and it is deleted later because its own
  // signal is still running.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [path](QDBusPendingCallWatcher* w) {
    if (w->isError()) open_folder_of(path);
    w->deleteLater();
  });
}

std::optional<PhysicalPoint> QtPointer::position() {
  // No position is given without an X display. Otherwise Qt's logical point is converted with the
  // screen under it, which is null when the point lies on no screen.
  if (x11::display() == nullptr) return std::nullopt;
  const QPoint at = QCursor::pos();
  return to_physical(at, QGuiApplication::screenAt(at));
}

bool QtPointer::primary_held() {
  Display* display = x11::display();
  return display != nullptr && x11::pointer_buttons(display).primary;
}

bool QtPointer::button_pressed_since_last() {
  // Reading clears the latch, so one click is reported once; a button still held keeps the answer
  // true through the X server.
  const bool latched = std::exchange(pressed_, false);
  Display* display = x11::display();
  return latched || (display != nullptr && x11::pointer_buttons(display).any);
}

Foreground QtDesktop::foreground_among(std::span<const WindowId> /*windows*/) {
  // Every window with the focus inside this program is one of ours, listed or not.
  if (QGuiApplication::focusWindow() != nullptr) return Foreground::Ours;
  return foreground_elsewhere();
}

Foreground QtDesktop::foreground_of(WindowId window) {
  QWindow* focus = QGuiApplication::focusWindow();
  if (focus == nullptr) {
    Foreground elsewhere = foreground_elsewhere();
    // Ours becomes Other here: without a Qt focus window, the active window cannot be matched to
    // the one asked about.
    return elsewhere == Foreground::None ? Foreground::None : Foreground::Other;
  }
  QWindow* wanted = window_handle(window);
  QWindow* at = focus;
  // Checks the focus window and up to seven transient parents, so a dialog opened over the wanted
  // window counts as that window. An unknown id leaves `wanted` null and cannot match, since the
  // loop stops at a null `at`.
  for (int level = 0; level <= 7 && at != nullptr; ++level) {
    if (at == wanted) return Foreground::Ours;
    at = at->transientParent();
  }
  return Foreground::Other;
}

bool QtDesktop::set_clipboard_text(std::string_view text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  // The length is passed because a string_view need not end in a zero byte.
  clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  return true;
}

std::uint64_t QtDesktop::idle_ms() {
  if (Display* display = x11::display()) {
    if (std::optional<std::uint64_t> idle = x11::idle_ms(display)) return *idle;
  }
  // Before any input this counts from the construction of the object, where last_input_ was first
  // set.
  auto since = std::chrono::steady_clock::now() - last_input_;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

LocalDate QtDesktop::local_date(std::int64_t unix_ms) { return posix::local_date(unix_ms); }

std::filesystem::path QtDesktop::downloads_folder() { return posix::downloads_dir(); }

std::optional<UserFolders> QtDesktop::user_folders() {
  std::filesystem::path home = posix::home_dir();
  // Nothing is returned without a home folder, even when the config folder could be found from its
  // own variable.
  if (home.empty()) return std::nullopt;
  return UserFolders{posix::config_home(), std::move(home)};
}

}  // namespace talvo_browser::platform::qt
