// Domains of the tabs: "security-level" (an address's level word) and "page-config" (the page
// script's configuration for settings.json text, the safe-mode flag and the window kind).

#include "core/settings/reader.h"
#include "probe.h"
#include "win/app/tabs/content_views.h"
#include "win/content/page_config.h"
#include "win/content/security.h"

namespace talvo_browser::probe {
namespace {

Outcome security_level(const std::string& input, const std::vector<std::string>&) {
  return {std::string(win::content::security_level_name(win::content::security_level_for_url(input)))};
}

// Arguments: "safe" or "normal", then "normal", "small" or "peek".
Outcome page_config(const std::string& input, const std::vector<std::string>& args) {
  if (args.size() < 2) return missing_argument("SAFE_MODE KIND");
  auto settings = core::settings::parse_settings(input);
  if (!settings) return refused(settings.error().text());
  using win::app::WindowKind;
  const WindowKind kind = args[1] == "peek" ? WindowKind::Peek : args[1] == "small" ? WindowKind::Small : WindowKind::Normal;
  const auto options = win::app::options_of(*settings, args[0] == "safe", kind, 0, true);
  return {win::content::page_config_json(options)};
}

}  // namespace

TALVO_PROBE_DOMAIN("security-level", security_level);
TALVO_PROBE_DOMAIN("page-config", page_config);

}  // namespace talvo_browser::probe
