// Domains of the address bar's rules: "omnibox-resolve ENGINE" and "omnibox-argument ENGINE"
// (the address, or "none"), "omnibox-display" (the address bar's text as a JSON string) and
// "internal-url" (trust, refusal and the page name).

#include "core/omnibox.h"

#include "core/json/value.h"
#include "core/json/writer.h"
#include "probe.h"

namespace talvo_browser::probe {
namespace {

std::string_view engine_of(const std::vector<std::string>& args) {
  return args.empty() ? std::string_view("google") : std::string_view(args[0]);
}

Outcome resolve_domain(const std::string& input, const std::vector<std::string>& args) {
  return {core::omnibox::resolve_input(input, engine_of(args)).value_or("none"), 0};
}

Outcome argument_domain(const std::string& input, const std::vector<std::string>& args) {
  return {core::omnibox::url_from_argument(input, engine_of(args)).value_or("none"), 0};
}

Outcome display_domain(const std::string& input, const std::vector<std::string>&) {
  return {core::json::to_compact(core::json::Value(core::omnibox::display_url(input))).value_or("null"), 0};
}

Outcome internal_domain(const std::string& input, const std::vector<std::string>&) {
  auto name = core::omnibox::internal_page_name(input);
  std::string out = core::omnibox::is_internal_url(input) ? "trusted" : "untrusted";
  out += core::omnibox::leads_to_internal(input) ? " refused " : " allowed ";
  out += name.value_or("none");
  return {out, 0};
}

}  // namespace

TALVO_PROBE_DOMAIN("omnibox-resolve", resolve_domain);
TALVO_PROBE_DOMAIN("omnibox-argument", argument_domain);
TALVO_PROBE_DOMAIN("omnibox-display", display_domain);
TALVO_PROBE_DOMAIN("internal-url", internal_domain);

}  // namespace talvo_browser::probe
