#pragma once
// A small client of the engine's remote debugging port, for end-to-end tests of the real
// program: the target list over HTTP, then one WebSocket per page for Runtime.evaluate and
// Page.captureScreenshot. Every call is bounded in time; nothing here waits without limit.
//
//   testing::DevTools tools(port);                        // QTWEBENGINE_REMOTE_DEBUGGING=127.0.0.1:<port>
//   auto shell = tools.wait_for_page("talvo://localhost/shell", 30000);
//   auto session = tools.attach(*shell);
//   nlohmann::json v = session->evaluate("document.documentElement.dataset.os");   // "win10"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace talvo_browser::testing {

// A loopback TCP port that was free a moment ago, out of the kernel's own pool where it can.
std::uint16_t free_loopback_port();

struct DevToolsTarget {
  std::string id;
  std::string type;
  std::string title;
  std::string url;
  std::string websocket_url;
};

class DevToolsSession {
 public:
  virtual ~DevToolsSession() = default;
  // The value of the expression (awaiting a promise), or nothing on an error or timeout. With
  // user_gesture the page takes it as the user's own act (a click that may open a tab).
  virtual std::optional<nlohmann::json> evaluate(const std::string& expression, int timeout_ms = 10000,
                                                 bool user_gesture = false) = 0;
  // PNG bytes of the page as shown; empty on failure.
  virtual std::vector<std::uint8_t> screenshot(int timeout_ms = 10000) = 0;
  // Any other method of the protocol: its "result", or nothing on an error or timeout.
  virtual std::optional<nlohmann::json> command(const std::string& method, nlohmann::json params,
                                                int timeout_ms = 10000) = 0;
};

class DevTools {
 public:
  explicit DevTools(std::uint16_t port) : port_(port) {}
  // The page targets now; empty when the port does not answer.
  std::vector<DevToolsTarget> targets(int timeout_ms = 3000) const;
  // Polls the list until a page with exactly this address shows up.
  std::optional<DevToolsTarget> wait_for_page(const std::string& url, int timeout_ms) const;
  // Null when the WebSocket cannot be opened in time.
  std::unique_ptr<DevToolsSession> attach(const DevToolsTarget& target, int timeout_ms = 10000) const;

 private:
  std::uint16_t port_;
};

}  // namespace talvo_browser::testing
