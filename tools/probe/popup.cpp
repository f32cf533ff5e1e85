// popup-place (where the popup layer puts a popup) and glass-effect (the backdrop the glass
// setting gives).

#include <fmt/format.h>

#include "core/json/json.h"
#include "core/settings/reader.h"
#include "probe.h"
#include "win/app/chrome/layout.h"
#include "win/app/popups/popup.h"
#include "win/app/chrome/theme.h"

namespace talvo_browser::probe {
namespace {

using core::json::Value;

// The number under key, or the fallback when absent; false when it is there but no number.
bool number(const Value& object, const char* key, double& out) {
  // Also catches a part such as "client" that is present but not an object, which makes the whole
  // input refused.
  if (!object.is_object()) return false;
  auto it = object.find(key);
  // Absent and null both leave out untouched, so the fallback is whatever the caller stored in it
  // beforehand.
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_number()) return false;
  out = it->get<double>();
  return true;
}

// {"client":{"width","height"},"scale","shellZoom","popupScale","anchor":{"x","y","w","h"},
//  "placement","size":{"width","height"},"origin":{"x","y"}}
Outcome popup_place(const std::string& input, const std::vector<std::string>&) {
  auto parsed = core::json::parse(input);
  if (!parsed) return refused(parsed.error().text());
  const Value& v = *parsed;
  if (!v.is_object()) return refused("expected an object");
  win::app::PopupGeometry g;
  double ox = 0, oy = 0;
  // Stands in for absent parts. The lambda below returns a reference to it, so it has to outlive
  // the calls to part.
  const Value none = Value::object();
  // An absent part reads as an empty object, so its numbers keep their defaults: without "origin",
  // ox and oy stay 0. The spelled-out return type avoids copying the part on each call.
  auto part = [&](const char* key) -> const Value& { return v.contains(key) ? v.at(key) : none; };
  // The chain stops at the first bad number. Fields read before it are already set, but the
  // geometry is then dropped with the refusal.
  bool ok = number(part("client"), "width", g.client.width) && number(part("client"), "height", g.client.height) &&
            number(v, "scale", g.scale) && number(v, "shellZoom", g.shell_zoom) &&
            number(v, "popupScale", g.popup_scale) && number(part("anchor"), "x", g.anchor.x) &&
            number(part("anchor"), "y", g.anchor.y) && number(part("anchor"), "w", g.anchor.width) &&
            number(part("anchor"), "h", g.anchor.height) && number(part("size"), "width", g.reported.width) &&
            number(part("size"), "height", g.reported.height) && number(part("origin"), "x", ox) &&
            number(part("origin"), "y", oy);
  if (!ok) return refused("a number was expected");
  // Unlike the numbers, a placement that is not a string is not refused; it keeps "below".
  std::string placement = "below";
  if (auto p = v.find("placement"); p != v.end() && p->is_string()) placement = p->get<std::string>();
  g.placement = placement;
  // The origin is read as doubles and rounded to 32-bit integers, while the other measures go into
  // the geometry unrounded.
  g.origin = {win::app::round_to_i32(ox), win::app::round_to_i32(oy)};
  const platform::PhysicalRect r = win::app::place_popup_rect(g).screen;
  // Four values separated by single spaces, in the order x, y, width, height: "10 20 300 400" is a
  // popup 300 wide at x 10.
  return {fmt::format("{} {} {} {}", r.x, r.y, r.width, r.height)};
}

// stdin: settings.json; argument: the Windows 11 flag ("true" or "false").
Outcome glass_effect(const std::string& input, const std::vector<std::string>& args) {
  if (args.empty()) return missing_argument("WINDOWS11");
  // The match is exact, so "True" and "1" are refused. That refusal has exit code 0, while a
  // missing flag has 2.
  if (args[0] != "true" && args[0] != "false") return refused("the flag is true or false");
  auto settings = core::settings::parse_settings(input);
  if (!settings) return refused(settings.error().text());
  // The name depends on both the glass setting and the flag, so one settings text can be tried
  // with either flag value.
  return {std::string(win::app::glass_name(win::app::glass_choice(settings->glass, args[0] == "true")))};
}

}  // namespace

TALVO_PROBE_DOMAIN("popup-place", popup_place);
TALVO_PROBE_DOMAIN("glass-effect", glass_effect);

}  // namespace talvo_browser::probe
