// The yardstick of the start-up benchmark: the least a program needs to show pages in Qt
// WebEngine views. One view per address on its command line, in a tab widget with the first
// one shown, every page loading at once; when all of them have loaded it shows each tab in
// turn until its page has been drawn, as the memory measure does with the browser's, ending on
// the last, writes "ready" on standard output, then waits for SIGTERM, as the browser does.
//
// With --chrome URL a view of that address lies above the tabs, as tall as the browser's tab
// strip and toolbar: the least a browser whose chrome is a web page needs, the memory measure's
// anchor.
#include <QApplication>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidget>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

int g_signal_pipe[2];

// The browser's horizontal tab strip and toolbar, in logical pixels.
constexpr int kChromeHeight = 96;
// How often a shown tab is asked whether its page has been drawn, and how often at most: a page
// never drawn holds the others up for 10 s, not for ever.
constexpr int kDrawnPollMs = 20;
constexpr int kDrawnPolls = 500;

void show_each_tab(QTabWidget* tabs, int index, const char* verdict);

// A page is drawn once it has a paint entry; a tab shown for a moment may not have been yet.
void when_drawn(QTabWidget* tabs, int index, const char* verdict, int polls = 0) {
  auto* view = static_cast<QWebEngineView*>(tabs->widget(index));
  view->page()->runJavaScript(QStringLiteral("performance.getEntriesByType('paint').length"),
                              [tabs, index, verdict, polls](const QVariant& paints) {
                                if (paints.toInt() > 0 || polls >= kDrawnPolls) {
                                  show_each_tab(tabs, index + 1, verdict);
                                  return;
                                }
                                QTimer::singleShot(kDrawnPollMs, tabs, [tabs, index, verdict, polls] {
                                  when_drawn(tabs, index, verdict, polls + 1);
                                });
                              });
}

void show_each_tab(QTabWidget* tabs, int index, const char* verdict) {
  if (index >= tabs->count()) {
    std::printf("%s\n", verdict);
    std::fflush(stdout);
    return;
  }
  tabs->setCurrentIndex(index);
  when_drawn(tabs, index, verdict);
}

}  // namespace

int main(int argc, char** argv) {
  const char* chrome_url = nullptr;
  int first_page = 1;
  if (argc > 2 && std::strcmp(argv[1], "--chrome") == 0) {
    chrome_url = argv[2];
    first_page = 3;
  }
  if (argc <= first_page) {
    std::fprintf(stderr, "usage: startup_bare_view [--chrome URL] URL...\n");
    return 2;
  }
  QApplication app(argc, argv);

  // SIGTERM ends the loop, from a self-pipe the loop watches.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signal_pipe) != 0) return 1;
  ::signal(SIGTERM, [](int) { (void)!::write(g_signal_pipe[0], "x", 1); });
  QSocketNotifier term(g_signal_pipe[1], QSocketNotifier::Read);
  QObject::connect(&term, &QSocketNotifier::activated, &app, [&] { app.quit(); });

  QWidget window;
  window.resize(1280, 820);
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* tabs = new QTabWidget(&window);
  int waiting = argc - first_page + (chrome_url != nullptr ? 1 : 0);
  bool failed = false;
  auto load = [&](QWebEngineView* view, const char* url) {
    // Each view reports its first load only: a page that loads again later counts once.
    auto* once = new QMetaObject::Connection;
    *once = QObject::connect(view, &QWebEngineView::loadFinished, [&waiting, &failed, tabs, once](bool ok) {
      QObject::disconnect(*once);
      delete once;
      failed = failed || !ok;
      if (--waiting == 0) show_each_tab(tabs, 0, failed ? "failed" : "ready");
    });
    view->setUrl(QUrl(QString::fromLocal8Bit(url)));
  };
  if (chrome_url != nullptr) {
    auto* chrome = new QWebEngineView(&window);
    chrome->setFixedHeight(kChromeHeight);
    column->addWidget(chrome);
    load(chrome, chrome_url);
  }
  column->addWidget(tabs, 1);
  for (int i = first_page; i < argc; ++i) {
    auto* view = new QWebEngineView(tabs);
    tabs->addTab(view, QString::number(i - first_page + 1));
    load(view, argv[i]);
  }
  window.show();
  return app.exec();
}
