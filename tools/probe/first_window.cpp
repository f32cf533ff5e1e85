// Domains of the first window: "state-file NAME" (a state file of the data directory read
// with the user's key), "browser-args" and "content-insets" (from settings.json text) and
// "content-rect" (the content rectangle and the chrome inset of a window's geometry).

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "core/clock.h"
#include "core/paths/paths.h"
#include "core/paths/store.h"
#include "core/settings/reader.h"
#include "core/vault/vault.h"
#include "platform/posix/key_protector.h"
#include "probe.h"
#include "win/app/chrome/chrome_windows.h"
#include "win/app/chrome/layout.h"
#include "win/app/chrome/window_start.h"

namespace talvo_browser::probe {
namespace {

// The standard input is not used; the file is named by the first argument, relative to the data
// directory.
Outcome state_file(const std::string&, const std::vector<std::string>& args) {
  if (args.empty()) return missing_argument("NAME");
  const std::filesystem::path dir = core::paths::data_dir_from_environment();
  // The key has to be set up before the read below, which may need it to open the file. Both use
  // the same directory.
  core::vault::VaultKey::configure(&platform::posix::user_key_protector(), dir, core::system_clock());
  std::optional<std::string> text = core::paths::read_state_file(dir / args[0]);
  return {text ? *text : "none"};
}

Outcome browser_args(const std::string& input, const std::vector<std::string>&) {
  auto settings = core::settings::parse_settings(input);
  if (!settings) return refused(settings.error().text());
  return {win::app::browser_arguments(*settings)};
}

// Prints left, top, right, bottom: the order content-rect expects in its "insets", so these four
// numbers can be passed on to it as they are.
Outcome content_insets(const std::string& input, const std::vector<std::string>&) {
  auto settings = core::settings::parse_settings(input);
  if (!settings) return refused(settings.error().text());
  win::app::Insets i = win::app::start_insets(*settings);
  return {fmt::format("{} {} {} {}", i.left, i.top, i.right, i.bottom)};
}

// {"client":[w,h],"scale":s,"insets":[l,t,r,b],"sidePanelWidth":n|null,"floatWindow":b,
//  "layout":"horizontal"|"vertical"|"unified","fullscreen":b,"glass":b}
Outcome content_rect(const std::string& input, const std::vector<std::string>&) {
  // With false as the third argument a syntax error gives a discarded value instead of an
  // exception. That value is not an object, so the next check refuses bad text as well as arrays
  // and numbers.
  nlohmann::json j = nlohmann::json::parse(input, nullptr, false);
  if (!j.is_object()) return refused("not a JSON object");
  // Wrong or missing fields are reported by exception: at() throws for an absent "client" or a too
  // short array such as [800], and value() throws when a field is there with the wrong type.
  try {
    win::app::LayoutInputs in;
    in.client = {j.at("client").at(0).get<double>(), j.at("client").at(1).get<double>()};
    in.scale = j.value("scale", 1.0);
    const nlohmann::json& insets = j.at("insets");
    in.insets = {insets.at(0).get<double>(), insets.at(1).get<double>(), insets.at(2).get<double>(),
                 insets.at(3).get<double>()};
    // A missing width and null both leave the field unset, whereas 0 is passed on as a width.
    if (j.contains("sidePanelWidth") && !j["sidePanelWidth"].is_null()) {
      in.side_panel_width = j["sidePanelWidth"].get<std::uint32_t>();
    }
    in.float_window = j.value("floatWindow", false);
    const std::string layout = j.value("layout", "horizontal");
    // Any other word falls back to horizontal without an error, so a misspelt layout shows only in
    // the numbers.
    in.layout = layout == "vertical"  ? core::settings::TabLayout::Vertical
                : layout == "unified" ? core::settings::TabLayout::Unified
                                      : core::settings::TabLayout::Horizontal;
    in.fullscreen = j.value("fullscreen", false);
    // The sense is turned round: "glass" defaults to true, so chrome is opaque only when the input
    // says "glass": false.
    in.chrome_opaque = !j.value("glass", true);
    platform::LogicalRect r = win::app::content_rect_of(in);
    // The first four numbers are the rectangle, the fifth the chrome inset, both computed from the
    // same inputs.
    return {fmt::format("{} {} {} {} {}", r.x, r.y, r.width, r.height, win::app::chrome_inset_of(in))};
  } catch (const nlohmann::json::exception& e) {
    return refused(e.what());
  }
}

}  // namespace

TALVO_PROBE_DOMAIN("state-file", state_file);
TALVO_PROBE_DOMAIN("browser-args", browser_args);
TALVO_PROBE_DOMAIN("content-insets", content_insets);
TALVO_PROBE_DOMAIN("content-rect", content_rect);

}  // namespace talvo_browser::probe
