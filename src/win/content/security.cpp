/*
 * Turns engine reports and plain addresses into the security level and details held in a
 * PageSecurity. After a navigation, security_report writes a report in the engine's JSON shape,
 * which security_info_json can read back the same way as the engine's own; serialize_security_info
 * then writes the result under a flatter set of keys. merge_security_level weighs a new level
 * against the old one. The functions keep no state, so the caller holds the level between reports.
 */
#include "win/content/security.h"

#include <array>

#include "core/json/value.h"
#include "core/json/writer.h"
#include "core/privacy.h"
#include "core/tabs/tab.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::content {
namespace {

// Indexed by the numeric value of SecurityLevel, so the names must stand in the order of the
// enumeration: Secure is 3 and reads "secure". A new level needs its name at the same position.
constexpr std::array<std::string_view, 7> kLevelNames{"unknown", "internal", "local", "secure",
                                                      "warning", "insecure", "dangerous"};

// The engine's words for a page's state.
SecurityLevel level_of_state(std::string_view state) {
  // These words are also the ones security_report writes, so the two lists must change together. A
  // missing state arrives here as empty text and, like any other word, ends as Unknown.
  if (state == "secure") return SecurityLevel::Secure;
  if (state == "insecure") return SecurityLevel::Insecure;
  if (state == "insecure-broken") return SecurityLevel::Dangerous;
  if (state == "info") return SecurityLevel::Internal;
  if (state == "neutral") return SecurityLevel::Local;
  return SecurityLevel::Unknown;
}

// A missing key and a value of another type both read as empty text, so one odd member does not
// cost the rest of the report.
std::string text_of(const core::json::Value& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double number_of(const core::json::Value& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Compares text only and looks nothing up: "app.localhost" matches by its suffix, "mylocalhost"
// does not. An IPv6 host must still have its brackets.
bool is_loopback_host(std::string_view host) {
  return host == "localhost" || host.ends_with(".localhost") || host.starts_with("127.") || host == "[::1]";
}

// These guard the cast in security_level_for_url. A level inserted before Dangerous in only one of
// the two enumerations shifts its number there and stops the build.
static_assert(static_cast<int>(SecurityLevel::Dangerous) == static_cast<int>(core::tabs::SecurityLevel::Dangerous));
static_assert(static_cast<int>(SecurityLevel::Internal) == static_cast<int>(core::tabs::SecurityLevel::Internal));
static_assert(static_cast<int>(SecurityLevel::Insecure) == static_cast<int>(core::tabs::SecurityLevel::Insecure));

}  // namespace

std::string_view security_level_name(SecurityLevel level) { return kLevelNames[static_cast<std::size_t>(level)]; }

SecurityLevel security_level_for_url(std::string_view url) {
  // The two enumerations list the levels in one order.
  return static_cast<SecurityLevel>(core::tabs::security_of_address(url));
}

PageSecurity initial_security(std::string_view url) {
  PageSecurity out;
  out.level = security_level_for_url(url);
  return out;
}

std::optional<PageSecurity> security_info_json(std::string_view json) {
  auto parsed = core::json::parse(json);
  // No result means the text was unusable; an object without the visible state still gives a
  // PageSecurity, with the level Unknown. Callers can tell the two apart.
  if (!parsed || !parsed->is_object()) return std::nullopt;
  PageSecurity out;
  auto visible = parsed->find("visibleSecurityState");
  if (visible == parsed->end() || !visible->is_object()) return out;
  out.level = level_of_state(text_of(*visible, "securityState"));
  // The certificate part is optional. Without it the texts stay empty and both dates stay 0, while
  // the level, taken from securityState alone, stands.
  if (auto cert = visible->find("certificateSecurityState"); cert != visible->end() && cert->is_object()) {
    out.protocol = text_of(*cert, "protocol");
    out.cipher = text_of(*cert, "cipher");
    out.key_exchange = text_of(*cert, "keyExchange");
    out.subject = text_of(*cert, "subjectName");
    out.issuer = text_of(*cert, "issuer");
    out.valid_from = number_of(*cert, "validFrom");
    out.valid_to = number_of(*cert, "validTo");
    out.cert_error = text_of(*cert, "certificateNetworkError");
  }
  if (auto ids = visible->find("securityStateIssueIds"); ids != visible->end() && ids->is_array()) {
    for (const auto& id : *ids) {
      if (!id.is_string()) continue;
      out.issues.push_back(id.get<std::string>());
      // Mixed content is recognised by a part of the id, so "displayed-mixed-content" sets the
      // flag. One match is enough, and later ids do not clear it.
      if (out.issues.back().find("mixed") != std::string::npos) out.mixed_content = true;
    }
  }
  return out;
}

// Every key is written even when its value is empty. The keys are not those of the engine's report
// ("subject" here, "subjectName" there), so this text is not input for security_info_json.
std::string serialize_security_info(const PageSecurity& info) {
  core::json::Writer w;
  w.begin_object()
      .member("level", security_level_name(info.level))
      .member("protocol", info.protocol)
      .member("cipher", info.cipher)
      .member("keyExchange", info.key_exchange)
      .member("subject", info.subject)
      .member("issuer", info.issuer)
      .member("validFrom", info.valid_from)
      .member("validTo", info.valid_to)
      .member("certError", info.cert_error)
      .member("issues", info.issues)
      .member("mixedContent", info.mixed_content)
      .end_object();
  auto text = std::move(w).finish();
  return text ? *text : std::string("{\"level\":\"unknown\"}");
}

SecurityLevel merge_security_level(SecurityLevel old_level, SecurityLevel reported) {
  // Only this one pair keeps the old level. Dangerous followed by Insecure becomes Insecure, as
  // does Secure followed by Insecure.
  if (old_level == SecurityLevel::Dangerous && reported == SecurityLevel::Secure) return old_level;
  return reported;
}

std::string security_report(std::string_view url, std::string_view cert_error) {
  std::string_view state = "unknown";
  // The certificate error is tested first, because an https address with a broken certificate
  // would otherwise match below and be reported as "secure". The internal origin likewise comes
  // before the schemes.
  if (!cert_error.empty()) {
    state = "insecure-broken";
  } else if (is_internal_origin(url)) {
    state = "info";
  } else if (url.starts_with("file:")) {
    state = "neutral";
  } else if (url.starts_with("https://")) {
    state = "secure";
  } else if (url.starts_with("http://")) {
    auto host = core::privacy::url_host(url);
    state = host && is_loopback_host(*host) ? "neutral" : "insecure";
  }
  core::json::Writer w;
  w.begin_object().key("visibleSecurityState").begin_object().member("securityState", state);
  if (!cert_error.empty()) {
    w.key("certificateSecurityState").begin_object().member("certificateNetworkError", cert_error).end_object();
  }
  // The issue list is always empty in a report made here, so reading it back leaves mixed_content
  // false. The two closing calls end the visible state and then the outer object.
  w.key("securityStateIssueIds").begin_array().end_array().end_object().end_object();
  auto text = std::move(w).finish();
  // An empty object still parses, so this fallback reads back as the level Unknown and not as a
  // failed report.
  return text ? *text : std::string("{}");
}

}  // namespace talvo_browser::win::content
