#pragma once
// What a page asks of the network, as the engine lets the program decide it: each request
// (block, redirect, add headers) and each cookie.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/web_view_events.h"

namespace talvo_browser::platform {

enum class ResourceType {
  Document,
  SubDocument,
  Stylesheet,
  Script,
  Image,
  Font,
  Object,
  Media,
  Worker,
  SharedWorker,
  ServiceWorker,
  Favicon,
  Xhr,
  Ping,
  CspReport,
  Prefetch,
  WebSocket,
  Other,
};

struct InterceptedRequest {
  // Valid during the call only.
  std::string_view url;
  std::string_view first_party_url;
  std::string_view initiator;  // origin of the document that asked; empty for the browser
  std::string_view method;
  ResourceType resource_type = ResourceType::Other;
  NavigationKind navigation_kind = NavigationKind::Other;

  void block() { blocked = true; }
  void redirect(std::string url_to) { redirect_to = std::move(url_to); }
  void set_header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
  }

  bool blocked = false;
  std::optional<std::string> redirect_to;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Runs on the UI thread for every request, so it must be fast. Requests for the program's
// own pages never reach it.
using RequestInterceptor = std::function<void(InterceptedRequest&)>;

struct CookieAccess {
  // Valid during the call only.
  std::string_view first_party_url;  // the page the cookie is used for
  std::string_view origin;           // the address the cookie belongs to
  bool third_party = false;          // another site than the page's
};

// True lets the cookie through. Runs on the engine's own threads, never on the UI thread:
// it may read only what it owns or what is made safe to share.
using CookieRule = std::function<bool(const CookieAccess&)>;

}  // namespace talvo_browser::platform
