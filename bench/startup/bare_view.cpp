// The yardstick of the start-up benchmark: the least a program needs to show one page of its
// own scheme in one Qt WebEngine view. It serves the file named on its command line at
// talvo://localhost/page, shows the view, and writes "ready" on standard output once the
// page has loaded; it then waits for SIGTERM, as the browser does.
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QSocketNotifier>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace {

class PageHandler final : public QWebEngineUrlSchemeHandler {
 public:
  explicit PageHandler(QByteArray body) : body_(std::move(body)) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    auto* buffer = new QBuffer(job);
    buffer->setData(body_);
    job->reply(QByteArrayLiteral("text/html"), buffer);
  }

 private:
  QByteArray body_;
};

int g_signal_pipe[2];

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: startup_bare_view PAGE.html\n");
    return 2;
  }
  QWebEngineUrlScheme scheme(QByteArrayLiteral("talvo"));
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                  QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
  QApplication app(argc, argv);

  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  PageHandler handler(file.readAll());
  QWebEngineProfile::defaultProfile()->installUrlSchemeHandler(QByteArrayLiteral("talvo"), &handler);

  // SIGTERM ends the loop, from a self-pipe the loop watches.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signal_pipe) != 0) return 1;
  ::signal(SIGTERM, [](int) { (void)!::write(g_signal_pipe[0], "x", 1); });
  QSocketNotifier term(g_signal_pipe[1], QSocketNotifier::Read);
  QObject::connect(&term, &QSocketNotifier::activated, &app, [&] { app.quit(); });

  QWebEngineView view;
  view.resize(1280, 820);
  QObject::connect(&view, &QWebEngineView::loadFinished, [](bool ok) {
    std::printf("%s\n", ok ? "ready" : "failed");
    std::fflush(stdout);
  });
  view.setUrl(QUrl(QStringLiteral("talvo://localhost/page")));
  view.show();
  return app.exec();
}
