#include "platform/qt/qt_application.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebEngineUrlScheme>

#include <unistd.h>

#include <mutex>

#include "platform/posix/graphics.h"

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

struct Shared {
  std::mutex mutex;
  std::weak_ptr<QApplication> app;
  // QApplication keeps references to these for its whole life.
  std::string program;
  int argc = 1;
  char* argv[2] = {nullptr, nullptr};
};

Shared& shared() {
  static Shared* s = new Shared;
  return *s;
}

}  // namespace

Result<std::shared_ptr<QApplication>> application(const std::string& name) {
  Shared& s = shared();
  std::lock_guard lock(s.mutex);
  if (std::shared_ptr<QApplication> app = s.app.lock()) return app;
  if (QCoreApplication::instance() != nullptr) return fail("đã có một đối tượng ứng dụng Qt trong tiến trình");
  if (::gettid() != ::getpid()) return fail("giao diện chỉ chạy được trên luồng chính của tiến trình");
  // The engine needs the scheme and the shared contexts before the application exists.
  register_scheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The engine reads how the toolkit draws once, as it starts with the application: without
  // graphics hardware both draw in software, sparing the start the compiling of every shader
  // and each frame its trip through the software rasteriser.
  if (posix::draws_without_hardware()) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  s.program = name;
  s.argc = 1;
  s.argv[0] = s.program.data();
  auto app = std::make_shared<QApplication>(s.argc, s.argv);
  QGuiApplication::setQuitOnLastWindowClosed(false);
  s.app = app;
  return app;
}

}  // namespace talvo_browser::platform::qt
