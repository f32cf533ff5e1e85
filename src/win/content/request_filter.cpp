/*
 * Builds the callbacks that run for a page's requests and cookies, and the script that sets its
 * brand and privacy signals. Request filters, the cookie rule and the settings meet in shared
 * objects: apply_shield_settings replaces the shield's configuration, and running callbacks pick
 * it up on their next call. The cookie rule cannot reach a view's counters, so it leaves refusals
 * in the tally under the page's host. The request filter collects them there when that page makes
 * its next request.
 */
#include "win/content/request_filter.h"

#include <algorithm>
#include <limits>

#include "core/filters/filters.h"
#include "core/json/writer.h"
#include "core/privacy.h"

namespace talvo_browser::win::content {
namespace {

// The host of an address as the engine hands it over (already canonical), without a parse:
// this runs for every request.
std::string_view quick_host(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  // An IPv6 host keeps its brackets, as its own colons would otherwise be taken for the port:
  // "[::1]:80" gives "[::1]". Without a closing bracket, npos + 1 wraps to 0 and the host is
  // empty.
  if (rest.starts_with('[')) return rest.substr(0, rest.find(']') + 1);
  return rest.substr(0, rest.find(':'));
}

bool is_web(std::string_view url) {
  return url.starts_with("https://") || url.starts_with("http://") || url.starts_with("wss://") ||
         url.starts_with("ws://");
}

void saturating_add(std::uint32_t& counter, std::uint32_t n) {
  // Compares with the room left, because the sum itself could wrap: one below the maximum, adding
  // 3 finds room for 1 and stops at the maximum.
  counter = n > std::numeric_limits<std::uint32_t>::max() - counter ? std::numeric_limits<std::uint32_t>::max()
                                                                     : counter + n;
}

void privacy_headers(platform::InterceptedRequest& r, bool gpc, const std::string& brand_version) {
  if (gpc) r.set_header("Sec-GPC", "1");
  // The brand headers go out over https only, while Sec-GPC is set whatever the scheme.
  if (!brand_version.empty() && r.url.starts_with("https://")) {
    for (auto& [name, value] : core::privacy::brand_headers(brand_version)) r.set_header(name, value);
  }
}

// The shield's answer for the page last asked about, kept until the page or the
// configuration changes.
struct ShieldCache {
  std::string page_host;
  std::uint64_t version = 0;
  // Null until the first request, which makes that request fill the cache whatever the host and
  // version are.
  std::shared_ptr<const core::privacy::ShieldConfig> config;
  bool applies = true;
};

}  // namespace

// The first call sets `opened`, and later calls leave it alone.
void RequestTimeWindow::add(std::uint64_t micros, core::Instant now) {
  total_us += micros;
  if (requests < std::numeric_limits<std::uint32_t>::max()) ++requests;
  if (!opened) opened = now;
}

// Each thread has a window of its own, so no lock is needed, but the times must be read on the
// thread that ran the filter.
RequestTimeWindow& request_time_window() {
  thread_local RequestTimeWindow window;
  return window;
}

// The flag is raised under the same lock that guards the counts, so take() cannot lower it over a
// refusal just added.
void CookieTally::add(std::string_view page_host) {
  std::lock_guard hold(lock_);
  saturating_add(counts_[std::string(page_host)], 1);
  pending_.store(true, std::memory_order_release);
}

// Hands over the host's count and forgets it, so a refusal is counted once.
std::uint32_t CookieTally::take(std::string_view page_host) {
  // Most of the cost is avoided here: with nothing pending, a request takes no lock. A refusal
  // missed by this early look stays in the map for a later call.
  if (!pending_.load(std::memory_order_acquire)) return 0;
  std::lock_guard hold(lock_);
  auto it = counts_.find(std::string(page_host));
  if (it == counts_.end()) return 0;
  const std::uint32_t n = it->second;
  counts_.erase(it);
  // The flag stays up while other hosts still have counts waiting.
  if (counts_.empty()) pending_.store(false, std::memory_order_release);
  return n;
}

bool shield_applies(const ContentShared& shared, std::string_view host) { return shared.shield->applies(host); }

adblock::RequestType request_type(platform::ResourceType type) {
  using P = platform::ResourceType;
  using A = adblock::RequestType;
  switch (type) {
    case P::Document: return A::Document;
    case P::SubDocument: return A::Subdocument;
    case P::Stylesheet: return A::Stylesheet;
    case P::Script: return A::Script;
    case P::Image:
    case P::Favicon: return A::Image;
    case P::Font: return A::Font;
    case P::Object: return A::Object;
    case P::Media: return A::Media;
    case P::Xhr: return A::XmlHttpRequest;
    case P::Ping:
    case P::CspReport: return A::Ping;
    case P::WebSocket: return A::WebSocket;
    case P::Worker:
    case P::SharedWorker:
    case P::ServiceWorker:
    case P::Prefetch:
    case P::Other: return A::Other;
  }
  return A::Other;
}

// The returned callback changes its cache and the view's counters without a lock, so its calls
// must not overlap. Copies of the callback share one cache.
platform::RequestInterceptor request_filter(std::shared_ptr<ContentViewState> state,
                                            std::shared_ptr<ContentShared> shared) {
  auto cache = std::make_shared<ShieldCache>();
  return [state = std::move(state), shared = std::move(shared), cache](platform::InterceptedRequest& r) {
    const core::Clock& clock = *shared->clock;
    const std::int64_t started = clock.monotonic_ns();
    // A request that names no first party is judged by the document the view shows.
    const std::string_view page = r.first_party_url.empty() ? std::string_view(state->document) : r.first_party_url;
    const std::string_view host = quick_host(page);
    // The version is read before the configuration. A change that lands between the two is then
    // kept under the old number, and the next request fetches again; the other way round, an
    // outdated configuration could stay.
    const std::uint64_t version = shared->shield->version();
    if (cache->page_host != host || !cache->config || cache->version != version) {
      cache->page_host.assign(host);
      cache->version = version;
      cache->config = shared->shield->get();
      cache->applies = cache->config->applies(host);
    }
    const core::privacy::ShieldConfig& config = *cache->config;
    // Done before the verdict, so refused cookies are counted whether or not this request is
    // blocked.
    if (std::uint32_t refused = shared->cookies->take(host); refused > 0) {
      saturating_add(state->cookies_blocked, refused);
      shared->counters_changed = true;
    }
    // A page's own navigation is never blocked: the user asked for it.
    const bool main_frame = r.resource_type == platform::ResourceType::Document;
    bool blocked = false;
    // The cheap tests come first, and the engine is asked only about http(s) and ws(s) addresses.
    // Without an engine nothing is blocked.
    if (config.adblock && cache->applies && shared->engine && !main_frame && is_web(r.url)) {
      blocked = core::filters::request_verdict(*shared->engine, r.url, page, request_type(r.resource_type), r.method)
                    .blocked();
    }
    if (blocked) {
      r.block();
      saturating_add(state->blocked, 1);
      shared->counters_changed = true;
    } else {
      privacy_headers(r, config.global_privacy_control, shared->brand_version);
    }
    // Covers the whole filter, verdict included. A negative span counts as 0 before the cast to
    // unsigned, and nanoseconds are cut to whole microseconds: 2,500 becomes 2.
    const std::int64_t spent = clock.monotonic_ns() - started;
    request_time_window().add(static_cast<std::uint64_t>(std::max<std::int64_t>(spent, 0)) / 1000, clock.monotonic());
  };
}

// Sets headers only, with no blocking or counting. Both values are fixed when the callback is
// made, so a later change of settings needs a new one.
platform::RequestInterceptor sign_in_request_filter(bool global_privacy_control, std::string brand_version) {
  return [global_privacy_control, brand_version = std::move(brand_version)](platform::InterceptedRequest& r) {
    privacy_headers(r, global_privacy_control, brand_version);
  };
}

// The callback returns true to allow the cookie. First-party access is let through before the
// configuration is fetched.
platform::CookieRule cookie_rule(std::shared_ptr<const core::privacy::SharedShield> shield,
                                 std::shared_ptr<CookieTally> tally) {
  return [shield = std::move(shield), tally = std::move(tally)](const platform::CookieAccess& c) {
    if (!c.third_party) return true;
    auto config = shield->get();
    if (!config->block_third_party_cookies) return true;
    // The key is the page's host, not the cookie's, and is cut out by the same function as in the
    // request filter, so take() finds it.
    const std::string_view host = quick_host(c.first_party_url);
    if (!config->applies(host)) return true;
    tally->add(host);
    return false;
  };
}

std::string brand_script(std::string_view brand_version, bool global_privacy_control) {
  std::string script = "(function () {\n  'use strict';\n";
  if (!brand_version.empty()) {
    core::json::Writer v;
    // Written as a JSON string, so a quote or backslash in the version cannot break the script's
    // literal.
    v.string(brand_version);
    script += "  var v = " + v.text() + ";\n";
    // copy() builds new objects for each reader, so a page that edits the list it got does not
    // change what the next one sees. The engine's own getHighEntropyValues still runs, and only
    // the brand lists in its answer are replaced.
    script += R"(  var brands = [{ brand: 'Talvo', version: v }, { brand: 'Chromium', version: v }, { brand: 'Not_A Brand', version: '24' }];
  function copy() { return brands.map(function (b) { return { brand: b.brand, version: b.version }; }); }
  try {
    var data = navigator.userAgentData;
    var proto = data && Object.getPrototypeOf(data);
    if (proto) {
      Object.defineProperty(proto, 'brands', { get: copy, configurable: true });
      var high = proto.getHighEntropyValues;
      if (typeof high === 'function') {
        Object.defineProperty(proto, 'getHighEntropyValues', {
          configurable: true, writable: true,
          value: function (hints) {
            return high.call(this, hints).then(function (r) {
              if (r && r.brands) r.brands = copy();
              if (r && r.fullVersionList) r.fullVersionList = copy();
              return r;
            });
          }
        });
      }
    }
  } catch (e) { /* a page that froze navigator keeps what the engine says */ }
)";
  }
  // Has a try block of its own, so a failure in the brand part does not keep this signal from
  // being set.
  if (global_privacy_control) {
    script += R"(  try {
    Object.defineProperty(Navigator.prototype, 'globalPrivacyControl', { get: function () { return true; }, configurable: true });
  } catch (e) { /* already defined by the engine */ }
)";
  }
  script += "})();\n";
  return script;
}

std::shared_ptr<ContentShared> make_content_shared(const core::settings::Settings& settings,
                                                   std::shared_ptr<app::ImageStore> images,
                                                   std::shared_ptr<const adblock::Engine> engine,
                                                   std::string brand_version) {
  auto shared = std::make_shared<ContentShared>();
  shared->images = std::move(images);
  shared->engine = std::move(engine);
  shared->brand_version = std::move(brand_version);
  // Goes the same way as a later change of settings, so the first configuration is in place before
  // any filter is built on the result.
  apply_shield_settings(*shared, settings);
  return shared;
}

// Reaches filters already running, as they compare the shield's version on each request. The
// engine and the brand version are left as they were.
void apply_shield_settings(ContentShared& shared, const core::settings::Settings& settings) {
  shared.shield->set(core::privacy::shield_config(settings));
  shared.https_only = settings.https_only;
  shared.ask_download = settings.ask_download;
}

}  // namespace talvo_browser::win::content
