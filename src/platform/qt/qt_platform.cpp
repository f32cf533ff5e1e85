/*
 * Assembles the Qt platform from the application object, event loop, window system and web engine,
 * and checks whether the web engine can start. create_qt_platform() obtains the application first
 * and then builds QtPlatform, which owns the parts and hands out references to them. A
 * process-wide flag, set by the constructor and cleared at the end of the destructor, refuses a
 * second platform while one lives. find_web_runtime() is independent of that state and reads only
 * Qt's library information, the environment and the process's user.
 */
#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_web_engine.h"
#include "platform/qt/qt_windows.h"

namespace talvo_browser::platform::qt {

namespace {

// One platform at a time: its loop runs the application object's event loop.
bool g_platform_alive = false;

// Qt has no reach into the compositor: corners and backdrops are refused, the accent counts
// as missing, and the frame follows the desktop's own scheme (Qt 6.4 has no scheme per window).
class QtWindowEffects final : public WindowEffects {
 public:
  Result<void> set_corner_preference(Window&, CornerPreference) override {
    return std::unexpected(Error("bo góc cửa sổ không được hỗ trợ"));
  }
  Result<void> apply_acrylic(Window&, Rgba) override { return no_backdrop(); }
  Result<void> clear_acrylic(Window&) override { return no_backdrop(); }
  Result<void> apply_mica(Window&, bool) override { return no_backdrop(); }
  Result<void> clear_mica(Window&) override { return no_backdrop(); }
  Result<void> apply_blur(Window&, Rgba) override { return no_backdrop(); }
  Result<void> clear_blur(Window&) override { return no_backdrop(); }
  Result<void> set_accent(Window&, std::uint32_t, std::uint32_t, std::uint32_t) override {
    return std::unexpected(Error("không có chức năng tô màu nền cửa sổ"));
  }
  // Returns nothing, so unlike the refused effects above a caller gets no sign that the theme was
  // left as it is.
  void set_theme(Window&, WindowTheme) override {}

 private:
  static Result<void> no_backdrop() { return std::unexpected(Error("hệ thống cửa sổ không có hiệu ứng nền")); }
};

class QtPlatform final : public Platform {
 public:
  // The window system is built on the loop, so the loop has to exist first; the destructor takes
  // them down in the opposite order.
  QtPlatform(std::shared_ptr<QApplication> app, const core::Clock& clock) : app_(std::move(app)) {
    g_platform_alive = true;
    loop_ = std::make_unique<QtEventLoop>(clock);
    windows_ = std::make_unique<QtWindowSystem>(*loop_);
    web_ = std::make_unique<QtWebEngine>();
  }

  ~QtPlatform() override {
    // Profiles go before the application object, and the loop last of ours.
    web_.reset();
    windows_.reset();
    loop_.reset();
    app_.reset();
    // Cleared last, so a new platform is accepted only after the old one has let go of its
    // application object.
    g_platform_alive = false;
  }

  EventLoop& loop() override { return *loop_; }
  WindowSystem& windows() override { return *windows_; }
  WebEngine& web() override { return *web_; }
  WindowEffects& effects() override { return effects_; }

 private:
  QtWindowEffects effects_;
  std::shared_ptr<QApplication> app_;
  std::unique_ptr<QtEventLoop> loop_;
  std::unique_ptr<QtWindowSystem> windows_;
  std::unique_ptr<QtWebEngine> web_;
};

}  // namespace

Result<std::unique_ptr<Platform>> create_qt_platform(const QtPlatformOptions& options) {
  if (g_platform_alive) return fail("đã có một nền tảng Qt trong tiến trình");
  // A failure here returns before QtPlatform is constructed, so the flag stays false and the call
  // can be repeated.
  std::shared_ptr<QApplication> app = TRY(application(options.application_name));
  // The loop keeps a reference to this clock, so one passed in the options must outlive the
  // platform.
  const core::Clock& clock = options.clock != nullptr ? *options.clock : core::system_clock();
  return std::unique_ptr<Platform>(std::make_unique<QtPlatform>(std::move(app), clock));
}

Result<RuntimeInfo> find_web_runtime() {
  RuntimeInfo info;
  info.engine_version = qWebEngineVersion();
  info.chromium_version = qWebEngineChromiumVersion();
  const char* env_path = std::getenv("QTWEBENGINEPROCESS_PATH");
  // A variable that is set but empty counts as unset and falls back to Qt's own libexec folder.
  if (env_path != nullptr && *env_path != '\0') {
    info.helper_path = env_path;
  } else {
    info.helper_path =
        (QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess")).toStdString();
  }
  if (::access(info.helper_path.c_str(), X_OK) != 0) {
    return fail(fmt::format("không tìm thấy tiến trình phụ của Qt WebEngine ({})", info.helper_path),
                ErrorKind::NotFound);
  }
  const char* no_sandbox = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
  const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  // The first variable counts only when it is exactly "1", while the second is searched as text,
  // so "--foo --no-sandbox" matches wherever the flag stands.
  bool sandbox_off = (no_sandbox != nullptr && std::string_view(no_sandbox) == "1") ||
                     (flags != nullptr && std::string_view(flags).find("--no-sandbox") != std::string_view::npos);
  // The effective user decides, so a program started by an ordinary user but running with root's
  // rights is held to the same condition.
  if (::geteuid() == 0 && !sandbox_off) {
    return fail("Qt WebEngine không chạy dưới quyền root khi hộp cát còn bật (đặt QTWEBENGINE_DISABLE_SANDBOX=1)");
  }
  return info;
}

}  // namespace talvo_browser::platform::qt
