#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QWebEngineUrlScheme>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_web_engine.h"
#include "platform/qt/qt_windows.h"

namespace talvo_browser::platform::qt {

namespace {

void register_scheme() {
  static bool done = false;
  if (done) return;
  done = true;
  QWebEngineUrlScheme scheme(QByteArrayLiteral("talvo"));
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure: the pages get the features of a secure context. Local: web pages cannot load or
  // frame the program's pages and pictures. CORS-enabled: the pages may read their own
  // origin with XMLHttpRequest (Qt 6.4 gives custom schemes no fetch()).
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                  QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

class QtPlatform final : public Platform {
 public:
  QtPlatform(const QtPlatformOptions& options, const core::Clock& clock) : program_(options.application_name) {
    argv_[0] = program_.data();
    app_ = std::make_unique<QApplication>(argc_, argv_);
    QGuiApplication::setQuitOnLastWindowClosed(false);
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
  }

  EventLoop& loop() override { return *loop_; }
  WindowSystem& windows() override { return *windows_; }
  WebEngine& web() override { return *web_; }

 private:
  std::string program_;
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<QtEventLoop> loop_;
  std::unique_ptr<QtWindowSystem> windows_;
  std::unique_ptr<QtWebEngine> web_;
};

}  // namespace

Result<std::unique_ptr<Platform>> create_qt_platform(const QtPlatformOptions& options) {
  if (QCoreApplication::instance() != nullptr) return fail("đã có một đối tượng ứng dụng Qt trong tiến trình");
  if (::gettid() != ::getpid()) return fail("giao diện chỉ chạy được trên luồng chính của tiến trình");
  register_scheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  const core::Clock& clock = options.clock != nullptr ? *options.clock : core::system_clock();
  return std::unique_ptr<Platform>(std::make_unique<QtPlatform>(options, clock));
}

Result<RuntimeInfo> find_web_runtime() {
  RuntimeInfo info;
  info.engine_version = qWebEngineVersion();
  info.chromium_version = qWebEngineChromiumVersion();
  const char* env_path = std::getenv("QTWEBENGINEPROCESS_PATH");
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
  bool sandbox_off = (no_sandbox != nullptr && std::string_view(no_sandbox) == "1") ||
                     (flags != nullptr && std::string_view(flags).find("--no-sandbox") != std::string_view::npos);
  if (::geteuid() == 0 && !sandbox_off) {
    return fail("Qt WebEngine không chạy dưới quyền root khi hộp cát còn bật (đặt QTWEBENGINE_DISABLE_SANDBOX=1)");
  }
  return info;
}

}  // namespace talvo_browser::platform::qt
