#pragma once
// Addresses at the Qt boundary. The core speaks of the program's pages at the internal origin
// https://talvo.localhost; the engine serves them from talvo://localhost. Every address that
// goes into the engine passes through to_engine, every one that comes out through from_engine.

#include <QString>
#include <QUrl>

#include <string>
#include <string_view>

namespace talvo_browser::platform::qt {

// https://talvo.localhost[:443]/x -> talvo://localhost/x; anything else unchanged.
QUrl to_engine(const QUrl& url);
QUrl to_engine(std::string_view url);
// talvo://localhost/x -> https://talvo.localhost/x; anything else unchanged.
QUrl from_engine(const QUrl& url);
std::string from_engine_text(const QUrl& url);

// True for the https form of the internal origin (which must never reach the network).
bool is_internal_https(const QUrl& url);
// Web addresses that only look like the internal origin (a trailing dot on its host, another
// port or scheme): blocked, since such a host resolves to this machine.
bool is_internal_lookalike(const QUrl& url);
// True for talvo://localhost addresses.
bool is_internal_scheme(const QUrl& url);

// "scheme://host[:port]" of an address, as the core sees it; "file://" for files and "null"
// for the other addresses without a host.
std::string origin_text(const QUrl& url);
bool same_origin(const QUrl& a, const QUrl& b);

inline std::string to_std(const QString& s) { return s.toStdString(); }
inline QString to_qt(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace talvo_browser::platform::qt
