/*
 * Turns the ad-block engine's rules for a page into data and script the page can be sent.
 * cosmetic_payload copies the hide selectors and has cosmetic_run_script pack procedural selectors
 * and scriptlets as JSON arguments of one call. generic_selectors_for is a separate path, used
 * once a page has reported its class names and ids.
 */
#include "win/content/cosmetic.h"

#include <algorithm>

#include "core/json/value.h"
#include "core/json/writer.h"

namespace talvo_browser::win::content {

std::string cosmetic_run_script(std::span<const std::string_view> procedural,
                                std::span<const adblock::Scriptlet> scriptlets) {
  if (procedural.empty() && scriptlets.empty()) return {};
  core::json::Value procs = core::json::Value::array();
  for (std::string_view p : procedural) procs.push_back(std::string(p));
  core::json::Value runs = core::json::Value::array();
  for (const adblock::Scriptlet& s : scriptlets) {
    core::json::Value call = core::json::Value::array();
    call.push_back(s.name);
    for (const std::string& a : s.args) call.push_back(a);
    runs.push_back(std::move(call));
  }
  core::json::Value data{{"procedural", std::move(procs)}, {"scriptlets", std::move(runs)}};
  auto text = core::json::to_compact(data);
  if (!text) return {};
  // The && makes the script do nothing in a page where the helper is not defined, instead of
  // throwing.
  return "window.__talvoRunCosmetic && window.__talvoRunCosmetic(" + *text + ");";
}

core::ipc::CosmeticPayload cosmetic_payload(const adblock::CosmeticRules& rules) {
  core::ipc::CosmeticPayload p;
  p.hide.assign(rules.hide.begin(), rules.hide.end());
  p.generichide = rules.generichide;
  p.script = cosmetic_run_script(rules.procedural, rules.scriptlets);
  return p;
}

std::vector<std::string> generic_selectors_for(const adblock::Engine& engine, std::string_view page_url,
                                               std::span<const std::string> classes,
                                               std::span<const std::string> ids) {
  // The views borrow from the caller's spans, so those must outlive the engine call. With 2500
  // classes the first 2000 are looked up.
  std::vector<std::string_view> c(classes.begin(), classes.begin() + std::min(classes.size(), kMaxClassIdsPerMessage));
  std::vector<std::string_view> i(ids.begin(), ids.begin() + std::min(ids.size(), kMaxClassIdsPerMessage));
  auto found = engine.generic_selectors(page_url, c, i);
  return {found.begin(), found.end()};
}

}  // namespace talvo_browser::win::content
