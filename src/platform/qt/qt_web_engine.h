#pragma once
// Web environments on QWebEngineProfile: the `talvo` scheme, the request interceptor and the
// cookie filter of each, and the engine as a whole.

#include <QByteArray>
#include <QNetworkCookie>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/web_engine.h"

class QWebEngineProfile;
class QWebEngineDownloadRequest;

namespace talvo_browser::platform::qt {

class QtEventLoop;

// Serves the scheme through the core's handler; one per profile, so that each request says
// which environment's page asked.
class QtSchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  QtSchemeHandler(const SchemeHandler& handler, std::string environment)
      : handler_(handler), environment_(std::move(environment)) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  const SchemeHandler& handler_;  // the engine's, which outlives every profile
  std::string environment_;
};

// Our part of intercepting one request, apart from Qt's request object (which only the engine
// can make), so that it can be measured on its own.
struct InterceptVerdict {
  bool block = false;
  std::optional<QUrl> redirect;
  std::vector<std::pair<QByteArray, QByteArray>> headers;
};

InterceptVerdict decide_request(const RequestInterceptor& interceptor, const QUrl& url, const QUrl& first_party,
                                const QUrl& initiator, int resource_type, int navigation_type,
                                const QByteArray& method);

class QtInterceptor final : public QWebEngineUrlRequestInterceptor {
 public:
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
  RequestInterceptor interceptor;
};

class QtWebEngine;

class QtEnvironment final : public WebEnvironment, public std::enable_shared_from_this<QtEnvironment> {
 public:
  QtEnvironment(QtWebEngine& engine, EnvironmentOptions options, std::unique_ptr<QWebEngineProfile> profile);
  ~QtEnvironment() override;

  const EnvironmentOptions& options() const override { return options_; }
  Result<std::unique_ptr<WebView>> create_view(Window& window, WebViewOptions options) override;
  void set_request_interceptor(RequestInterceptor interceptor) override;
  void set_cookie_rule(CookieRule rule) override;
  void delete_cookies(std::string_view host) override;
  Result<void> clear_browsing_data() override;

  QWebEngineProfile* profile() const { return profile_.get(); }
  QtWebEngine& engine() const { return engine_; }

 private:
  // Read by the engine's cookie thread: the rule is swapped and copied under the lock.
  struct CookieGate {
    std::mutex lock;
    std::shared_ptr<const CookieRule> rule;
  };

  void on_download(QWebEngineDownloadRequest* download);
  void let_cache_clear_end();

  QtWebEngine& engine_;
  EnvironmentOptions options_;
  std::unique_ptr<QtInterceptor> interceptor_;
  std::unique_ptr<QtSchemeHandler> scheme_;
  std::shared_ptr<CookieGate> cookies_;
  // What the store holds, as it reports it, so that one host's cookies can be deleted.
  std::vector<QNetworkCookie> known_cookies_;
  // When the engine last began to clear the HTTP cache, if it did.
  std::optional<std::chrono::steady_clock::time_point> cache_cleared_at_;
  std::unique_ptr<QWebEngineProfile> profile_;
};

class QtWebEngine final : public WebEngine {
 public:
  QtWebEngine();
  ~QtWebEngine() override;

  Result<RuntimeInfo> runtime() const override;
  Result<void> set_browser_arguments(std::vector<std::string> arguments) override;
  void set_scheme_handler(SchemeHandler handler) override;
  Result<std::shared_ptr<WebEnvironment>> environment(const EnvironmentOptions& options) override;

  const SchemeHandler& scheme_handler() const { return scheme_; }
  // The script that gives every page window.ipc.postMessage, first at document creation.
  const QString& ipc_script() const { return ipc_script_; }

 private:
  SchemeHandler scheme_;
  std::vector<std::shared_ptr<QtEnvironment>> environments_;
  QString ipc_script_;
};

}  // namespace talvo_browser::platform::qt
