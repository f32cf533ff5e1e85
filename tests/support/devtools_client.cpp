/*
 * Lets a test talk to a program over its DevTools port on the loopback address. A test picks a
 * port with free_loopback_port(), finds the page in the HTTP list of targets and attaches to its
 * WebSocket. Every exchange is asynchronous in Qt and made blocking here by a local event loop
 * with a time limit. Failures come back as an empty optional, list or pointer, or as port 0.
 */
#include "devtools_client.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

namespace talvo_browser::testing {
namespace {

// The client runs its own event loops; a test process without an application gets one.
void ensure_application() {
  if (QCoreApplication::instance() != nullptr) return;
  // Static because QCoreApplication keeps references to argc and argv, which must live as long as
  // it does. The application itself is never deleted.
  static int argc = 1;
  static char name[] = "devtools-client";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  (void)app;
}

// Runs the loop until `done` quits it or the time is up; false on a timeout.
bool run_bounded(QEventLoop& loop, int timeout_ms) {
  QTimer timer;
  timer.setSingleShot(true);
  bool timed_out = false;
  // The loop is the context object, so the connection cannot outlive it.
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    timed_out = true;
    loop.quit();
  });
  timer.start(timeout_ms);
  // A quit() before exec() would be lost, so what ends the wait has to come from an event handled
  // inside this loop.
  loop.exec();
  return !timed_out;
}

// One WebSocket to one target. Calls run one at a time: each sends its request and blocks until
// the reply with its number is there.
class Session final : public DevToolsSession {
 public:
  bool open(const std::string& url, int timeout_ms) {
    QEventLoop loop;
    bool connected = false;
    QObject::connect(&socket_, &QWebSocket::connected, &loop, [&] {
      connected = true;
      loop.quit();
    });
    // A disconnect ends the wait early. The result is therefore taken from `connected`, and not
    // from whether the time ran out.
    QObject::connect(&socket_, &QWebSocket::disconnected, &loop, [&] { loop.quit(); });
    socket_.open(QUrl(QString::fromStdString(url)));
    run_bounded(loop, timeout_ms);
    return connected;
  }

  std::optional<nlohmann::json> evaluate(const std::string& expression, int timeout_ms, bool user_gesture) override {
    // Asks for the value itself instead of a handle to an object, and waits for a promise to
    // settle, so `timeout_ms` has to cover that too.
    auto reply = call("Runtime.evaluate",
                      {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}, {"userGesture", user_gesture}},
                      timeout_ms);
    if (!reply || !reply->contains("result")) return std::nullopt;
    const nlohmann::json& result = (*reply)["result"];
    // No value at all means a failure: no answer, an error reply or a script that threw. A script
    // that ends in undefined, or whose result carries no value, gives JSON null instead.
    if (result.contains("exceptionDetails")) return std::nullopt;
    const nlohmann::json& value = result["result"];
    if (value.value("type", "") == "undefined") return nlohmann::json();
    return value.contains("value") ? value["value"] : nlohmann::json();
  }

  std::optional<nlohmann::json> command(const std::string& method, nlohmann::json params, int timeout_ms) override {
    auto reply = call(method, std::move(params), timeout_ms);
    if (!reply || !reply->contains("result")) return std::nullopt;
    return (*reply)["result"];
  }

  std::vector<std::uint8_t> screenshot(int timeout_ms) override {
    auto reply = call("Page.captureScreenshot", {{"format", "png"}}, timeout_ms);
    // A failure gives an empty vector; otherwise the PNG arrives as base64 text inside the JSON.
    if (!reply || !reply->contains("result")) return {};
    const std::string data = (*reply)["result"].value("data", "");
    QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(data));
    return {bytes.begin(), bytes.end()};
  }

 private:
  std::optional<nlohmann::json> call(const std::string& method, nlohmann::json params, int timeout_ms) {
    const int id = ++next_id_;
    nlohmann::json request{{"id", id}, {"method", method}, {"params", std::move(params)}};
    QEventLoop loop;
    std::optional<nlohmann::json> answer;
    auto conn = QObject::connect(&socket_, &QWebSocket::textMessageReceived, &loop, [&](const QString& text) {
      // Parsed without exceptions: a text that is not JSON gives a discarded value, which is not
      // an object and is skipped.
      nlohmann::json m = nlohmann::json::parse(text.toStdString(), nullptr, false);
      // Events carry no id, and a late reply to a call that timed out carries an older one;
      // neither may end this wait.
      if (m.is_object() && m.value("id", -1) == id) {
        answer = std::move(m);
        loop.quit();
      }
    });
    socket_.sendTextMessage(QString::fromStdString(request.dump()));
    // The outcome is not needed here: after a timeout `answer` is simply still empty.
    run_bounded(loop, timeout_ms);
    QObject::disconnect(conn);
    return answer;
  }

  QWebSocket socket_;
  // Counted up before use, so ids start at 1 and can never equal the -1 that stands for a missing
  // id.
  int next_id_ = 0;
};

}  // namespace

namespace {

// Tries the port by binding it on loopback. The socket never listens and is closed again, so the
// answer holds for this moment only.
bool bindable(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// The lowest port the kernel hands out by itself, for a connection's own end or a bind to 0.
unsigned first_ephemeral_port() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  unsigned low = 0;
  // Used where the file cannot be read; 32768 is the usual start of the range on Linux.
  return range >> low ? low : 32768;
}

}  // namespace

std::uint16_t free_loopback_port() {
  // A port the kernel picked would go back to its pool the moment it is closed, where any
  // connection made before the program binds it (the program's own, or another test's) may
  // take it as its own end. One below that pool is only taken by a bind naming it.
  constexpr unsigned kLowest = 10000;
  const unsigned pool = first_ephemeral_port();
  // Only worth it with more than 1000 ports below the pool. With a pool from 32768 the draw is
  // from 10000 to 32767.
  if (pool > kLowest + 1000) {
    // Seeded once per process. The process id is mixed in so that tests running side by side draw
    // different ports.
    static std::mt19937 pick(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    std::uniform_int_distribution<unsigned> below(kLowest, pool - 1);
    for (int attempt = 0; attempt < 64; ++attempt) {
      const auto port = static_cast<std::uint16_t>(below(pick));
      if (bindable(port)) return port;
    }
  }
  // The way out when there is no room below the pool or 64 draws were all taken: port 0 lets the
  // kernel choose, and getsockname tells which one it took.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  std::uint16_t port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

std::vector<DevToolsTarget> DevTools::targets(int timeout_ms) const {
  ensure_application();
  QNetworkAccessManager network;
  QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port_)));
  QNetworkReply* reply = network.get(request);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  run_bounded(loop, timeout_ms);
  std::vector<DevToolsTarget> out;
  // A timeout, a refused connection or an HTTP error gives an empty list, so a caller can ask
  // again while the program is still starting.
  if (reply->isFinished() && reply->error() == QNetworkReply::NoError) {
    nlohmann::json list = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
    if (list.is_array()) {
      for (const nlohmann::json& t : list) {
        if (!t.is_object()) continue;
        // Absent members become empty strings, so one incomplete entry does not spoil the whole
        // list.
        out.push_back({t.value("id", ""), t.value("type", ""), t.value("title", ""), t.value("url", ""),
                       t.value("webSocketDebuggerUrl", "")});
      }
    }
  }
  // Matters after a timeout, when the request is still under way; on a finished reply it does
  // nothing.
  reply->abort();
  reply->deleteLater();
  return out;
}

std::optional<DevToolsTarget> DevTools::wait_for_page(const std::string& url, int timeout_ms) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The time is checked between rounds, and each request has a limit of its own, so the call may
  // last somewhat longer than asked. The address must match exactly: a page still at another
  // address is passed over until it gets there.
  while (std::chrono::steady_clock::now() < until) {
    for (const DevToolsTarget& t : targets()) {
      if (t.type == "page" && t.url == url) return t;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

std::unique_ptr<DevToolsSession> DevTools::attach(const DevToolsTarget& target, int timeout_ms) const {
  ensure_application();
  auto session = std::make_unique<Session>();
  // Gives null when the connection was not made in time; otherwise the caller owns the session,
  // and the socket goes with it.
  if (!session->open(target.websocket_url, timeout_ms)) return nullptr;
  return session;
}

}  // namespace talvo_browser::testing
