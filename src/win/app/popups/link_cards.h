#pragma once
// Cards for links: when the pointer rests on a link of a shown page, a card with the linked
// page's title, description, site and picture opens under it (popup kind "link"). Cards are
// fetched off the UI thread, at most 4 at a time, and kept for 10 minutes (80 cards, the
// oldest goes); their pictures are served under "/linkimg/" (40, in storing order).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/value.h"
#include "win/state/fwd.h"
#include "win/state/records.h"

namespace talvo_browser::win::app {

inline constexpr std::size_t kCachedCards = 80;
inline constexpr std::size_t kCardFetches = 4;
inline constexpr std::size_t kStoredCardPictures = 40;
inline constexpr auto kCardFresh = std::chrono::seconds(600);

// The picture's key: the first 10 bytes of SHA-256 of the link text, as 20 hex digits.
std::string link_image_key(std::string_view url);

// The card message of a fetched card (null when there is none, or it has neither title nor
// picture address); a picture it carries is stored under the link's key.
core::json::Value card_message(AppState& app, std::string_view url, const std::optional<LinkPreview>& card);

// A page's report that the pointer rests on a link, in the page's CSS pixels.
void link_hover(AppState& app, std::uint64_t view, std::string url, double x, double y, double w, double h, double dpr);
void link_hover_end(AppState& app, std::uint64_t view);
// A fetch's result: cached, and shown when the pointer is still on that link.
void on_link_card(AppState& app, std::string url, std::optional<LinkPreview> card);
void show_link_card(AppState& app, core::json::Value card);

}  // namespace talvo_browser::win::app
