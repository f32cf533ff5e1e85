// The yardstick of the start-up benchmark: the least a program needs to show pages in Qt
// WebEngine views. One view per address on its command line, in a tab widget with the first
// one shown, every page loading at once; it writes "ready" on standard output when all of
// them have loaded, then waits for SIGTERM, as the browser does.
#include <QApplication>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QWebEngineView>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace {

int g_signal_pipe[2];

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: startup_bare_view URL...\n");
    return 2;
  }
  QApplication app(argc, argv);

  // SIGTERM ends the loop, from a self-pipe the loop watches.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signal_pipe) != 0) return 1;
  ::signal(SIGTERM, [](int) { (void)!::write(g_signal_pipe[0], "x", 1); });
  QSocketNotifier term(g_signal_pipe[1], QSocketNotifier::Read);
  QObject::connect(&term, &QSocketNotifier::activated, &app, [&] { app.quit(); });

  QTabWidget tabs;
  tabs.resize(1280, 820);
  int waiting = argc - 1;
  bool failed = false;
  for (int i = 1; i < argc; ++i) {
    auto* view = new QWebEngineView(&tabs);
    tabs.addTab(view, QString::number(i));
    // Each view reports its first load only: a page that loads again later counts once.
    auto* once = new QMetaObject::Connection;
    *once = QObject::connect(view, &QWebEngineView::loadFinished, [&waiting, &failed, once](bool ok) {
      QObject::disconnect(*once);
      delete once;
      failed = failed || !ok;
      if (--waiting == 0) {
        std::printf("%s\n", failed ? "failed" : "ready");
        std::fflush(stdout);
      }
    });
    view->setUrl(QUrl(QString::fromLocal8Bit(argv[i])));
  }
  tabs.show();
  return app.exec();
}
