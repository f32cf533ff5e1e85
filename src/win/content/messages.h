#pragma once
// Messages of the pages shown in tabs, as the content views take them: which a page may send,
// and the answers to its filtering questions. Handing each message on to whom it concerns is
// the loop's (wiring/loop/content_messages.h).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/ipc/content_msg.h"

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::content {

inline constexpr std::uint32_t kMaxWarmHosts = 24;   // per page
inline constexpr std::uint32_t kMaxMediaFound = 21;  // per page
inline constexpr std::size_t kMaxPopupUrlBytes = 4096;
inline constexpr std::string_view kPopupBlockedReason = "bấm nhầm quảng cáo";

// The message when a page may send it: addresses it carries are http(s), and a page's warm-up
// and media reports are counted against their limits (in `warm` and `media`).
std::optional<core::ipc::ContentMsg> accept_content_msg(core::ipc::ContentMsg msg, std::uint32_t& warm,
                                                        std::uint32_t& media);

struct ContentView;
// A page's `cosmetic` message: the site's own pop-up and hidden-element settings, then the
// engine's rules while cosmetic filtering is on and the shield applies. Only for the address
// the tab shows.
void answer_cosmetic(app::AppState& app, ContentView& view, std::string_view url);
// A page's `classIds` message: the generic selectors keyed by those names.
void answer_class_ids(app::AppState& app, ContentView& view, std::span<const std::string> classes,
                      std::span<const std::string> ids);

}  // namespace talvo_browser::win::content
