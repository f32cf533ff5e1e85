/*
 * Translates addresses between the internal https origin and the engine's own scheme, and compares
 * and prints origins. The translations change only addresses that pass is_internal_https() or
 * is_internal_scheme(), so applying one twice gives the same result as once. Ports are compared
 * through effective_port(), which makes a written default equal to an omitted one.
 */
#include "platform/qt/qt_urls.h"

namespace talvo_browser::platform::qt {

namespace {
const QString kScheme = QStringLiteral("talvo");
const QString kSchemeHost = QStringLiteral("localhost");
const QString kInternalHost = QStringLiteral("talvo.localhost");

// The port an origin has, the scheme's default written or not.
int effective_port(const QUrl& u) {
  const QString s = u.scheme();
  int fallback = (s == QLatin1String("https") || s == QLatin1String("wss")) ? 443
                 : (s == QLatin1String("http") || s == QLatin1String("ws")) ? 80
                                                                            : -1;
  return u.port(fallback);
}

// Compares with a copy stripped of its port: https with 443 matches, 8443 does not; a scheme
// without a known default gives -1, so its written port is never a default.
bool is_default_port(const QUrl& u) {
  QUrl bare(u);
  bare.setPort(-1);
  return effective_port(u) == effective_port(bare);
}
}  // namespace

bool is_internal_https(const QUrl& url) {
  return url.scheme() == QLatin1String("https") && url.host() == kInternalHost &&
         (url.port() == -1 || url.port() == 443);
}

bool is_internal_lookalike(const QUrl& url) {
  if (is_internal_https(url)) return false;
  QString host = url.host();
  while (host.endsWith(QLatin1Char('.'))) host.chop(1);
  return host == kInternalHost;
}

bool is_internal_scheme(const QUrl& url) { return url.scheme() == kScheme && url.host() == kSchemeHost; }

QUrl to_engine(const QUrl& url) {
  if (!is_internal_https(url)) return url;
  QUrl out(url);
  out.setScheme(kScheme);
  out.setHost(kSchemeHost);
  out.setPort(-1);
  // An https address may come without a path; the engine's form then gets the root path.
  if (out.path().isEmpty()) out.setPath(QStringLiteral("/"));
  return out;
}

QUrl to_engine(std::string_view url) { return to_engine(QUrl(to_qt(url))); }

QUrl from_engine(const QUrl& url) {
  if (!is_internal_scheme(url)) return url;
  QUrl out(url);
  out.setScheme(QStringLiteral("https"));
  out.setHost(kInternalHost);
  out.setPort(-1);
  return out;
}

std::string from_engine_text(const QUrl& url) {
  return from_engine(url).toString(QUrl::FullyEncoded).toStdString();
}

std::string origin_text(const QUrl& url) {
  QUrl u = from_engine(url);
  if (u.host().isEmpty()) return u.scheme() == QLatin1String("file") ? "file://" : "null";
  std::string out = u.scheme().toStdString() + "://" + u.host(QUrl::FullyEncoded).toStdString();
  if (u.port() != -1 && !is_default_port(u)) out += ":" + std::to_string(u.port());
  return out;
}

// Compares the addresses as given, without translation, so the two forms of the internal origin
// differ here; two file addresses without a host are equal.
bool same_origin(const QUrl& a, const QUrl& b) {
  return a.scheme() == b.scheme() && a.host() == b.host() && effective_port(a) == effective_port(b);
}

}  // namespace talvo_browser::platform::qt
