#pragma once
// The answers to a page's cosmetic messages: what to hide, which procedural selectors to
// evaluate and which scriptlets to run, all handed to the page as JSON data.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "adblock/engine.h"
#include "core/ipc/scripts.h"

namespace talvo_browser::win::content {

// At most this many class names and ids of one classIds message are looked at.
inline constexpr std::size_t kMaxClassIdsPerMessage = 2000;

// The payload for a page: the engine's selectors, generic hiding, and the call that hands the
// procedural selectors and scriptlets to the page helper.
core::ipc::CosmeticPayload cosmetic_payload(const adblock::CosmeticRules& rules);

// "window.__talvoRunCosmetic && window.__talvoRunCosmetic({"procedural":[...],"scriptlets":[[name,
// args...],...]});", or empty when there is nothing to run.
std::string cosmetic_run_script(std::span<const std::string_view> procedural,
                                std::span<const adblock::Scriptlet> scriptlets);

// The generic selectors keyed by the names a page met, each list cut to its cap.
std::vector<std::string> generic_selectors_for(const adblock::Engine& engine, std::string_view page_url,
                                               std::span<const std::string> classes,
                                               std::span<const std::string> ids);

}  // namespace talvo_browser::win::content
