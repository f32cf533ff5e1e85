#include "platform/qt/qt_web_engine.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "core/log/log.h"
#include "platform/qt/qt_downloads.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_urls.h"
#include "platform/qt/qt_web_view.h"

namespace talvo_browser::platform::qt {

namespace {

constexpr std::string_view kLog = "talvo_browser::platform::qt";

// The engine clears the HTTP cache in the background and tells no one when it is done. A
// profile destroyed before then has the clear end inside its own teardown, where the engine
// reads the profile's settings after freeing them (the heap is corrupted) and leaves the rest
// of the cache on disk. So a closing profile runs the loop while the engine still deletes files
// in its cache folder: until the folder has stayed unchanged for a quiet spell since the clear
// began, and never beyond the limit. Thousands of entries go in a tenth of a second on an idle
// disk, in seconds on a busy one.
constexpr std::chrono::milliseconds kCacheClearTick{200};
constexpr std::chrono::milliseconds kCacheClearQuiet{1500};
constexpr std::chrono::seconds kCacheClearLimit{60};

std::size_t files_under(const std::filesystem::path& folder) {
  std::size_t n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) ++n;
  }
  return n;
}

// Static bytes or bytes kept alive by their owner, read without a copy.
class BodyDevice final : public QBuffer {
 public:
  BodyDevice(std::string_view body, std::shared_ptr<const void> owner, QObject* parent)
      : QBuffer(parent), owner_(std::move(owner)) {
    setData(QByteArray::fromRawData(body.data(), static_cast<qsizetype>(body.size())));
    open(QIODevice::ReadOnly);
  }

 private:
  std::shared_ptr<const void> owner_;
};

ResourceType resource_type_of(int t) {
  using R = QWebEngineUrlRequestInfo;
  switch (t) {
    case R::ResourceTypeMainFrame: return ResourceType::Document;
    case R::ResourceTypeSubFrame: return ResourceType::SubDocument;
    case R::ResourceTypeStylesheet: return ResourceType::Stylesheet;
    case R::ResourceTypeScript: return ResourceType::Script;
    case R::ResourceTypeImage: return ResourceType::Image;
    case R::ResourceTypeFontResource: return ResourceType::Font;
    case R::ResourceTypeObject:
    case R::ResourceTypePluginResource: return ResourceType::Object;
    case R::ResourceTypeMedia: return ResourceType::Media;
    case R::ResourceTypeWorker: return ResourceType::Worker;
    case R::ResourceTypeSharedWorker: return ResourceType::SharedWorker;
    case R::ResourceTypeServiceWorker: return ResourceType::ServiceWorker;
    case R::ResourceTypeFavicon: return ResourceType::Favicon;
    case R::ResourceTypeXhr: return ResourceType::Xhr;
    case R::ResourceTypePing: return ResourceType::Ping;
    case R::ResourceTypeCspReport: return ResourceType::CspReport;
    case R::ResourceTypeNavigationPreloadMainFrame:
    case R::ResourceTypeNavigationPreloadSubFrame: return ResourceType::Prefetch;
    case R::ResourceTypeWebSocket: return ResourceType::WebSocket;
    default: return ResourceType::Other;
  }
}

NavigationKind navigation_kind_of_request(int t) {
  using R = QWebEngineUrlRequestInfo;
  switch (t) {
    case R::NavigationTypeLink: return NavigationKind::Link;
    case R::NavigationTypeTyped: return NavigationKind::Typed;
    case R::NavigationTypeFormSubmitted: return NavigationKind::FormSubmitted;
    case R::NavigationTypeBackForward: return NavigationKind::BackForward;
    case R::NavigationTypeReload: return NavigationKind::Reload;
    case R::NavigationTypeRedirect: return NavigationKind::Redirect;
    default: return NavigationKind::Other;
  }
}

// A header the engine may send as given: a token name, a value without line breaks.
bool header_is_sound(const std::string& name, const std::string& value) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    bool token = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    if (!token) return false;
  }
  for (unsigned char c : value) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

QString build_ipc_script() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString channel_js;
  if (file.open(QIODevice::ReadOnly)) channel_js = QString::fromUtf8(file.readAll());
  if (channel_js.isEmpty()) core::log::error(kLog, "không đọc được qwebchannel.js: trang sẽ không gửi được tin");
  const int post_method = PageBridge::staticMetaObject.indexOfMethod("post(QString,QString)");
  // The program's own documents (its scheme) get window.ipc.postMessage over the channel, whose
  // script runs inside a function so that pages never see it. Any other document, a web page or
  // a file, gets neither the channel nor window.ipc: the transport is taken away before the
  // page's first script, and window.__talvoSend, which the program's scripts in the page use,
  // posts over it only a report of the page (JSON with a "t" and no "cmd"), so that nothing a
  // web page sends is ever a command. Subframes post nothing.
  // window.ipc stays writable and configurable, so a web page with a global of its own named
  // ipc (even a `let`) still runs; the program's scripts keep the object they found.
  return QStringLiteral(
             "(function () {\n"
             "'use strict';\n"
             "var main = window === window.top;\n"
             // A new window's first empty document has its opener's origin and passes its
             // window on to the opener's page that follows.
             "if (location.protocol !== 'talvo:' && self.origin !== 'talvo://localhost') {\n"
             "  if (Object.prototype.hasOwnProperty.call(window, '__talvoSend')) return;\n"
             // The engine may put its object there before this script or after it: either way
             // it is kept here, and the page reads nothing under that name.
             "  var held = typeof qt !== 'undefined' ? qt : null;\n"
             "  try { delete window.qt; } catch (e) {}\n"
             "  try {\n"
             "    Object.defineProperty(window, 'qt', { get: function () { return undefined; },\n"
             "                                          set: function (v) { held = v; flush(); } });\n"
             "  } catch (e) {}\n"
             "  var stringify = JSON.stringify, parse = JSON.parse, id = 0;\n"
             // What the page's scripts report before the engine has handed over the transport
             // (a key pressed in a page just drawn) waits for it instead of being lost; a page
             // that reports without end keeps only its first reports.
             // Kept as text in an object without a prototype, and the message written by hand
             // from strings: nothing the page puts on a prototype (a setter, a toJSON) sees or
             // changes what is sent.
             "  var waiting = Object.create(null), first = 0, last = 0;\n"
             "  var flush = function () {\n"
             "    var transport = held && held.webChannelTransport;\n"
             "    if (!transport) return;\n"
             "    while (first < last) {\n"
             "      var args = waiting[first];\n"
             "      delete waiting[first++];\n"
             "      transport.send('{\"type\":6,\"object\":\"talvoBridge\",\"method\":") +
         QString::number(post_method) +
         QStringLiteral(
             ",\"id\":' + (++id) + ',\"args\":[' + args + ']}');\n"
             "    }\n"
             "  };\n"
             "  var send = function (message) {\n"
             "    if (!main) return;\n"
             "    var text = typeof message === 'string' ? message : stringify(message), read = null;\n"
             "    try { read = parse(text); } catch (e) { return; }\n"
             "    if (read === null || typeof read !== 'object') return;\n"
             "    if (typeof read.t !== 'string' || 'cmd' in read) return;\n"
             "    if (last - first < 64) waiting[last++] = stringify(text) + ',' + stringify(location.href);\n"
             "    flush();\n"
             "  };\n"
             "  Object.defineProperty(window, '__talvoSend', { value: send });\n"
             "  return;\n"
             "}\n"
             "if (Object.prototype.hasOwnProperty.call(window, 'ipc')) return;\n"
             "var queue = [], bridge = null, toText = String;\n"
             "var api = Object.freeze({ postMessage: function (message) {\n"
             "  if (!main) return;\n"
             "  var text = toText(message), href = location.href;\n"
             "  if (bridge) bridge.post(text, href); else queue.push([text, href]);\n"
             "}});\n"
             "Object.defineProperty(window, 'ipc', { value: api, enumerable: false, configurable: true, writable: true });\n"
             "Object.defineProperty(window, '__talvoSend', { value: function (message) {\n"
             "  api.postMessage(typeof message === 'string' ? message : JSON.stringify(message));\n"
             "}});\n"
             "if (window.fetch) {\n"
             "  // The engine has no fetch() for the scheme: the program's pages get one over XHR.\n"
             "  var nativeFetch = window.fetch;\n"
             "  window.fetch = function (input, init) {\n"
             "    var url = new URL(typeof input === 'string' || input instanceof URL ? String(input) : input.url, location.href);\n"
             "    if (url.protocol === 'https:' && url.hostname === 'talvo.localhost') url = new URL(url.pathname + url.search, location.href);\n"
             "    if (url.protocol !== 'talvo:') return nativeFetch.apply(this, arguments);\n"
             "    return new Promise(function (resolve, reject) {\n"
             "      var x = new XMLHttpRequest();\n"
             "      x.open((init && init.method) || 'GET', url.href);\n"
             "      x.responseType = 'arraybuffer';\n"
             "      x.onload = function () {\n"
             "        resolve(new Response(x.response, { status: x.status || 200,\n"
             "          headers: { 'Content-Type': x.getResponseHeader('Content-Type') || '' } }));\n"
             "      };\n"
             "      x.onerror = function () { reject(new TypeError('Failed to fetch')); };\n"
             "      x.send(init && init.body !== undefined ? init.body : null);\n"
             "    });\n"
             "  };\n"
             "}\n"
             "var drops = [];\n"
             "if (main && location.protocol === 'talvo:') {\n"
             "  // Addresses dropped on the program's own pages are the program's to open: the page\n"
             "  // takes the drop so that the engine neither navigates to them nor runs them. Text\n"
             "  // fields keep their own drops.\n"
             "  var editable = function (t) {\n"
             "    if (!t || t.nodeType !== 1) return false;\n"
             "    if (t.isContentEditable) return true;\n"
             "    if (t.localName === 'textarea') return !t.readOnly && !t.disabled;\n"
             "    return t.localName === 'input' && !t.readOnly && !t.disabled &&\n"
             "      /^(text|search|url|email|tel|password|number)$/.test(t.type);\n"
             "  };\n"
             "  var claimed = function (e) {\n"
             "    return e.isTrusted && !e.defaultPrevented && !!e.dataTransfer && !editable(e.target) &&\n"
             "      Array.prototype.indexOf.call(e.dataTransfer.types, 'text/uri-list') >= 0;\n"
             "  };\n"
             "  window.addEventListener('dragover', function (e) {\n"
             "    if (!claimed(e)) return;\n"
             "    e.preventDefault();\n"
             "    e.dataTransfer.dropEffect = 'copy';\n"
             "  });\n"
             "  window.addEventListener('drop', function (e) {\n"
             "    if (!claimed(e)) return;\n"
             "    e.preventDefault();\n"
             "    var text = e.dataTransfer.getData('text/uri-list'), href = location.href;\n"
             "    if (!text) return;\n"
             "    if (bridge) bridge.dropped(text, href); else drops.push([text, href]);\n"
             "  });\n"
             "}\n"
             "if (!main) return;\n"
             "var QWebChannel = (function () {\n"
             // The channel's JSON, as it was before the page's scripts: a page that replaces
             // its own cannot stop or rewrite what is posted.
             "var JSON = Object.freeze({ parse: window.JSON.parse, stringify: window.JSON.stringify });\n") +
         channel_js +
         QStringLiteral(
             "\n;return QWebChannel;\n})();\n"
             "var begin = function (q) {\n"
             "  if (!q || !q.webChannelTransport) return;\n"
             "  new QWebChannel(q.webChannelTransport, function (channel) {\n"
             "    bridge = channel.objects.talvoBridge;\n"
             "    var waiting = queue; queue = [];\n"
             "    for (var i = 0; i < waiting.length; i++) bridge.post(waiting[i][0], waiting[i][1]);\n"
             "    for (var j = 0; j < drops.length; j++) bridge.dropped(drops[j][0], drops[j][1]);\n"
             "    drops = [];\n"
             "  });\n"
             "};\n"
             "if (typeof qt !== 'undefined') { begin(qt); return; }\n"
             // The engine may set its object up only after this script ran: the channel starts
             // once the object and its transport are there.
             "try {\n"
             "  Object.defineProperty(window, 'qt', { configurable: true, get: function () { return undefined; },\n"
             "    set: function (v) {\n"
             "      Object.defineProperty(window, 'qt', { value: v, writable: true, configurable: true, enumerable: true });\n"
             "      Promise.resolve().then(function () { begin(v); });\n"
             "    } });\n"
             "} catch (e) {}\n"
             "})();\n");
}

bool engine_started = false;

}  // namespace

// ---- The scheme

void QtSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  QUrl engine_url = job->requestUrl();
  if (!handler_) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  QUrl url = from_engine(engine_url);
  SchemeRequest request;
  request.url = url.toString(QUrl::FullyEncoded).toStdString();
  request.host = engine_url.host().toStdString();
  request.path = engine_url.path(QUrl::FullyEncoded).toStdString();
  if (request.path.empty()) request.path = "/";
  request.query = engine_url.query(QUrl::FullyEncoded).toStdString();
  request.method = job->requestMethod().toStdString();
  if (QUrl initiator = job->initiator(); initiator.isValid() && !initiator.isEmpty()) {
    request.initiator = origin_text(from_engine(initiator));
  }
  request.environment = environment_;
  std::optional<SchemeResponse> response = handler_(request);
  if (!response) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The engine takes no response headers from a scheme handler: a document's policy goes into
  // the document itself, ahead of everything it holds.
  if (!response->content_security_policy.empty() && std::string_view(response->mime_type).starts_with("text/html")) {
    auto with_policy = std::make_shared<const std::string>(html_with_policy(response->body, response->content_security_policy));
    response->body = *with_policy;
    response->owner = std::move(with_policy);
  }
  auto* body = new BodyDevice(response->body, std::move(response->owner), job);
  job->reply(QByteArray::fromStdString(response->mime_type), body);
}

// ---- Interception

InterceptVerdict decide_request(const RequestInterceptor& interceptor, const QUrl& url, const QUrl& first_party,
                                const QUrl& initiator, int resource_type, int navigation_type,
                                const QByteArray& method) {
  InterceptVerdict verdict;
  // The internal origin is never fetched from the network: it is the scheme.
  if (is_internal_https(url)) {
    verdict.redirect = to_engine(url);
    return verdict;
  }
  // The toolkit's own resources are for no page.
  if (is_internal_lookalike(url) || url.scheme() == QLatin1String("qrc")) {
    verdict.block = true;
    return verdict;
  }
  if (is_internal_scheme(url) || !interceptor) return verdict;

  QByteArray url_text = url.toEncoded();
  QByteArray first_party_text = from_engine(first_party).toEncoded();
  QByteArray initiator_text = initiator.isEmpty() ? QByteArray() : from_engine(initiator).toEncoded();
  InterceptedRequest request;
  request.url = std::string_view(url_text.constData(), static_cast<std::size_t>(url_text.size()));
  request.first_party_url = std::string_view(first_party_text.constData(), static_cast<std::size_t>(first_party_text.size()));
  request.initiator = std::string_view(initiator_text.constData(), static_cast<std::size_t>(initiator_text.size()));
  request.method = std::string_view(method.constData(), static_cast<std::size_t>(method.size()));
  request.resource_type = resource_type_of(resource_type);
  request.navigation_kind = navigation_kind_of_request(navigation_type);
  interceptor(request);

  verdict.block = request.blocked;
  if (!verdict.block && request.redirect_to) {
    QUrl target = to_engine(*request.redirect_to);
    if (target.isValid() && !target.isRelative()) {
      verdict.redirect = target;
    } else {
      core::log::warn(kLog, "bỏ qua địa chỉ chuyển hướng không hợp lệ: {}", *request.redirect_to);
    }
  }
  for (auto& [name, value] : request.headers) {
    if (!header_is_sound(name, value)) {
      core::log::warn(kLog, "bỏ qua tiêu đề yêu cầu không hợp lệ: {}", name);
      continue;
    }
    verdict.headers.emplace_back(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  }
  return verdict;
}

void QtInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
  InterceptVerdict v = decide_request(interceptor, info.requestUrl(), info.firstPartyUrl(), info.initiator(),
                                      info.resourceType(), info.navigationType(), info.requestMethod());
  if (v.block) {
    info.block(true);
    return;
  }
  if (v.redirect) info.redirect(*v.redirect);
  for (auto& [name, value] : v.headers) info.setHttpHeader(name, value);
}

// ---- Environments

QtEnvironment::QtEnvironment(QtWebEngine& engine, EnvironmentOptions options, std::unique_ptr<QWebEngineProfile> profile)
    : engine_(engine),
      options_(std::move(options)),
      interceptor_(std::make_unique<QtInterceptor>()),
      scheme_(std::make_unique<QtSchemeHandler>(engine.scheme_handler(), options_.name)),
      cookies_(std::make_shared<CookieGate>()),
      profile_(std::move(profile)) {
  profile_->installUrlSchemeHandler(QByteArrayLiteral("talvo"), scheme_.get());
  profile_->setUrlRequestInterceptor(interceptor_.get());
  profile_->cookieStore()->setCookieFilter([gate = cookies_](const QWebEngineCookieStore::FilterRequest& r) {
    std::shared_ptr<const CookieRule> rule;
    {
      std::lock_guard hold(gate->lock);
      rule = gate->rule;
    }
    if (!rule || !*rule) return true;
    const QByteArray first_party = r.firstPartyUrl.toEncoded();
    const QByteArray origin = r.origin.toEncoded();
    return (*rule)(CookieAccess{std::string_view(first_party.constData(), static_cast<std::size_t>(first_party.size())),
                                std::string_view(origin.constData(), static_cast<std::size_t>(origin.size())),
                                r.thirdParty});
  });
  QWebEngineCookieStore* store = profile_->cookieStore();
  QObject::connect(store, &QWebEngineCookieStore::cookieAdded, profile_.get(),
                   [this](const QNetworkCookie& c) { known_cookies_.push_back(c); });
  QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, profile_.get(), [this](const QNetworkCookie& c) {
    std::erase_if(known_cookies_, [&](const QNetworkCookie& k) { return k.hasSameIdentifier(c); });
  });
  store->loadAllCookies();
  QObject::connect(profile_.get(), &QWebEngineProfile::downloadRequested, profile_.get(),
                   [this](QWebEngineDownloadRequest* d) { on_download(d); });
}

QtEnvironment::~QtEnvironment() {
  let_cache_clear_end();
  profile_->setUrlRequestInterceptor(nullptr);
  profile_->removeAllUrlSchemeHandlers();
  profile_.reset();
}

void QtEnvironment::set_request_interceptor(RequestInterceptor interceptor) {
  interceptor_->interceptor = std::move(interceptor);
}

void QtEnvironment::set_cookie_rule(CookieRule rule) {
  auto next = rule ? std::make_shared<const CookieRule>(std::move(rule)) : nullptr;
  std::lock_guard hold(cookies_->lock);
  cookies_->rule = std::move(next);
}

void QtEnvironment::delete_cookies(std::string_view host) {
  const QString wanted = QString::fromUtf8(host.data(), static_cast<qsizetype>(host.size())).toLower();
  if (wanted.isEmpty()) return;
  QWebEngineCookieStore* store = profile_->cookieStore();
  const std::vector<QNetworkCookie> cookies = known_cookies_;
  for (const QNetworkCookie& c : cookies) {
    QString domain = c.domain().toLower();
    if (domain.startsWith('.')) domain.remove(0, 1);
    if (domain == wanted || domain.endsWith(QLatin1Char('.') + wanted)) store->deleteCookie(c);
  }
}

Result<void> QtEnvironment::clear_browsing_data() {
  if (!profile_) return fail("môi trường web đã đóng");
  // Local storage, IndexedDB and service workers have no clearing call in this engine; their
  // files are in use while the profile lives, so they are not removed behind its back.
  profile_->cookieStore()->deleteAllCookies();
  cache_cleared_at_ = std::chrono::steady_clock::now();
  profile_->clearHttpCache();
  profile_->clearAllVisitedLinks();
  return {};
}

void QtEnvironment::let_cache_clear_end() {
  using Steady = std::chrono::steady_clock;
  if (!cache_cleared_at_ || Steady::now() - *cache_cleared_at_ >= kCacheClearLimit) return;
  const std::filesystem::path folder = profile_->cachePath().toStdString();
  std::size_t files = files_under(folder);
  Steady::time_point changed = *cache_cleared_at_;
  core::log::info(kLog, "chờ công cụ web xoá xong bộ nhớ đệm của hồ sơ {} trước khi đóng", options_.name);
  // The clear ends in tasks of the engine that run on this thread's loop.
  QEventLoop loop;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    const Steady::time_point now = Steady::now();
    if (const std::size_t left = files_under(folder); left != files) {
      files = left;
      changed = now;
    }
    if (now - changed >= kCacheClearQuiet) {
      loop.quit();
    } else if (now - *cache_cleared_at_ >= kCacheClearLimit) {
      core::log::warn(kLog, "công cụ web chưa xoá xong bộ nhớ đệm của hồ sơ {} (còn {} tệp); vẫn đóng", options_.name,
                      files);
      loop.quit();
    }
  });
  tick.start(kCacheClearTick);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

Result<std::unique_ptr<WebView>> QtEnvironment::create_view(Window& window, WebViewOptions options) {
  return QtWebView::create(shared_from_this(), window, std::move(options));
}

void QtEnvironment::on_download(QWebEngineDownloadRequest* download) {
  auto* page = dynamic_cast<TalvoPage*>(download->page());
  QtWebView* view = page != nullptr ? page->view() : nullptr;
  if (page != nullptr && view == nullptr) return page->hold_download(download);
  if (view == nullptr) {
    download->cancel();  // a page not shown anywhere has no one to ask
    return;
  }
  view->download_requested(download);
}

// ---- The engine

QtWebEngine::QtWebEngine() : ipc_script_(build_ipc_script()) {}

QtWebEngine::~QtWebEngine() { environments_.clear(); }

Result<RuntimeInfo> QtWebEngine::runtime() const { return find_web_runtime(); }

Result<void> QtWebEngine::set_browser_arguments(std::vector<std::string> arguments) {
  if (engine_started) return fail("công cụ web đã chạy; không đổi được tham số");
  std::string flags;
  if (const char* existing = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) flags = existing;
  for (auto& a : arguments) {
    if (a.empty() || a.find_first_of(" \t\r\n") != std::string::npos) {
      return fail(fmt::format("tham số không hợp lệ cho công cụ web: \"{}\"", a));
    }
    if (!flags.empty()) flags += ' ';
    flags += a;
  }
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
  return {};
}

void QtWebEngine::set_scheme_handler(SchemeHandler handler) { scheme_ = std::move(handler); }

Result<std::shared_ptr<WebEnvironment>> QtWebEngine::environment(const EnvironmentOptions& options) {
  for (auto& env : environments_) {
    if (TRY(serves_environment(env->options(), options))) return std::shared_ptr<WebEnvironment>(env);
  }
  std::unique_ptr<QWebEngineProfile> profile;
  if (options.off_the_record) {
    profile = std::make_unique<QWebEngineProfile>();
  } else {
    if (options.name.empty() || options.data_dir.empty()) return fail("môi trường cần tên và thư mục dữ liệu");
    std::error_code ec;
    std::filesystem::create_directories(options.data_dir, ec);
    if (ec) {
      return fail(fmt::format("không tạo được thư mục dữ liệu web {}: {}", options.data_dir.string(), ec.message()));
    }
    profile = std::make_unique<QWebEngineProfile>(QString::fromStdString(options.name));
    QString dir = QString::fromStdString(options.data_dir.string());
    profile->setPersistentStoragePath(dir);
    profile->setCachePath(QDir(dir).filePath(QStringLiteral("Cache")));
  }
  engine_started = true;
  profile->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
  // A page opened from a file (a downloaded attachment) reads no other file and nothing of the
  // web; each page allows its own documents (TalvoPage::acceptNavigationRequest).
  profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  environments_.push_back(std::make_shared<QtEnvironment>(*this, options, std::move(profile)));
  return std::shared_ptr<WebEnvironment>(environments_.back());
}

}  // namespace talvo_browser::platform::qt
