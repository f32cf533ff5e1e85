#pragma once
// What the address bar says about a page's security.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvo_browser::win::content {

enum class SecurityLevel { Unknown, Internal, Local, Secure, Warning, Insecure, Dangerous };

std::string_view security_level_name(SecurityLevel level);

struct PageSecurity {
  SecurityLevel level = SecurityLevel::Unknown;
  std::string protocol;
  std::string cipher;
  std::string key_exchange;
  std::string subject;
  std::string issuer;
  double valid_from = 0;  // seconds since 1970
  double valid_to = 0;
  std::string cert_error;
  std::vector<std::string> issues;
  bool mixed_content = false;
};

// Decided on the address alone: the internal origin (tested first), https, http, file:, else
// unknown.
SecurityLevel security_level_for_url(std::string_view url);
// Every text empty, no issues, the level of the address.
PageSecurity initial_security(std::string_view url);

// The parameters of the engine's visible-security-state report; none when they do not parse.
std::optional<PageSecurity> security_info_json(std::string_view json);
std::string serialize_security_info(const PageSecurity& info);

// The level a page keeps when a new report comes: a secure report never clears a dangerous one.
SecurityLevel merge_security_level(SecurityLevel old_level, SecurityLevel reported);

// The report the view's handler makes after a navigation, in the engine's parameter shape.
std::string security_report(std::string_view url, std::string_view cert_error);

}  // namespace talvo_browser::win::content
