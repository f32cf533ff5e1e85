/*
 * Turns a page's report of a hovered link into a card popup, either from the cache or through a
 * background fetch. A hover that passes the checks is stored with its anchor, and a later result
 * is matched against that stored hover. A fetch runs on its own thread and hands its result back
 * as an event. Cards are cached in message form, nulls included, so a link that gave no card is
 * not fetched again while its entry is fresh.
 */
#include "win/app/popups/link_cards.h"

#include <algorithm>
#include <cmath>

#include "core/digest.h"
#include "core/hex.h"
#include "core/linkcard/linkcard.h"
#include "core/omnibox.h"
#include "core/siteicons/picture.h"
#include "win/app/chrome/layout.h"
#include "win/app/popups/popup.h"
#include "win/state/events.h"
#include "win/state/split_view.h"
#include "win/app/workers/workers.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {
namespace {

constexpr std::string_view kCardKind = "link";
constexpr double kMinDpr = 0.25;
constexpr double kMaxDpr = 8;
// Beyond any screen: a page's numbers never reach the popup layer unbounded.
constexpr double kMaxAnchor = 1e6;

// An open link card does not count, so moving from one link to the next can replace the card.
bool other_popup_open(const AppState& app) { return app.window.popup.open && app.window.popup_kind != kCardKind; }

// The page is on screen in the current window: the active tab or a pane of the split shown.
bool on_screen(const AppState& app, std::uint64_t view) {
  const auto found = app.window.views.find(view);
  return found != app.window.views.end() && found->second.visible && split::focus_check(app, view);
}

double bounded(double v) { return std::clamp(v, -kMaxAnchor, kMaxAnchor); }

// The braces fill LinkPreview by position, so their order must follow its field order.
LinkPreview from_core(core::linkcard::LinkPreview card) {
  LinkPreview out{std::move(card.url),  std::move(card.title), std::move(card.description),
                  std::move(card.site), std::move(card.image), std::nullopt};
  if (card.picture) {
    out.picture = LinkPicture{std::move(card.picture->mime),
                              std::vector<std::uint8_t>(card.picture->bytes.begin(), card.picture->bytes.end())};
  }
  return out;
}

void start_fetch(AppState& app, const std::string& url, std::uint64_t view) {
  core::linkcard::Network network;
  // The thread keeps this pointer, so the resolver must live until the fetch ends.
  network.resolver = &app.services->resolver;
  auto body = [url, view, network, proxy = app.proxy]() mutable {
    core::linkcard::fetch_thread(
        url, view,
        [&proxy](std::string link, std::uint64_t id, std::optional<core::linkcard::LinkPreview> card) {
          std::optional<LinkPreview> got;
          if (card) got = from_core(std::move(*card));
          proxy.send(AppEvent{AppEvent::LinkCard{std::move(link), id, std::move(got)}});
        },
        network);
  };
  // Entered before the start and taken back when the thread does not start: a leftover entry would
  // block this link and hold one of the fetch slots.
  app.link_fetches.insert(url);
  if (failed_start(app, "link-card", std::move(body))) app.link_fetches.erase(url);
}

void store_picture(AppState& app, const std::string& key, const LinkPicture& picture) {
  if (!app.images) return;
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(picture.bytes);
  std::lock_guard lock(app.images->lock);
  app.images->link_images[key] = std::move(bytes);
  // Storing a key again moves it to the back, so a key stands once in the order and a picture just
  // renewed is not the next to go.
  std::erase(app.link_image_order, key);
  app.link_image_order.push_back(key);
  while (app.link_image_order.size() > kStoredCardPictures) {
    app.images->link_images.erase(app.link_image_order.front());
    app.link_image_order.pop_front();
  }
}

}  // namespace

std::string link_image_key(std::string_view url) { return core::hex::encode(core::digest::sha256(url).substr(0, 10)); }

core::json::Value card_message(AppState& app, std::string_view url, const std::optional<LinkPreview>& card) {
  if (!card || (card->title.empty() && !card->image)) return nullptr;
  // Stays null unless picture bytes came and pass the check below; the page gets a local path,
  // never the address the site named.
  core::json::Value image = nullptr;
  if (card->picture) {
    const std::string_view bytes(reinterpret_cast<const char*>(card->picture->bytes.data()),
                                 card->picture->bytes.size());
    // Only a raster picture is kept: a card is fetched from any site.
    if (core::siteicons::is_image(bytes)) {
      const std::string key = link_image_key(url);
      store_picture(app, key, *card->picture);
      image = "/linkimg/" + key;
    }
  }
  return core::json::Value{{"description", card->description},
                           {"display", core::omnibox::display_url(card->url)},
                           {"image", std::move(image)},
                           {"site", card->site},
                           {"title", card->title}};
}

void link_hover(AppState& app, std::uint64_t view, std::string url, double x, double y, double w, double h,
                double dpr) {
  if (!app.settings.link_previews || app.safe_mode) return;
  if (!on_screen(app, view)) return;
  const core::tabs::Tab* tab = app.window.tabs.find(view);
  if (tab == nullptr || tab->incognito) return;
  if (!core::linkcard::is_card_link(url)) return;
  // Checked before the arithmetic, because clamping does not remove a NaN.
  for (double v : {x, y, w, h, dpr}) {
    if (!std::isfinite(v)) return;
  }
  if (dpr < kMinDpr || dpr > kMaxDpr || other_popup_open(app)) return;

  const BrowserWindow& bw = app.window;
  const platform::LogicalRect pane = content_rect(app);
  const double s = bw.main_window ? bw.main_window->scale_factor() : 1.0;
  const double u = bw.shell_zoom > 0 ? bw.shell_zoom : 1.0;
  // dpr turns page CSS pixels into physical ones, s turns those into logical ones, and u into
  // shell CSS pixels. With dpr 1.875, s 1.5 and u 1.25, k is 1.25, and x 100 in a pane at 200
  // gives (200 + 125) / 1.25 = 260.
  const double k = dpr / (s > 0 ? s : 1.0);
  const platform::LogicalRect anchor{bounded((pane.x + x * k) / u), bounded((pane.y + y * k) / u), bounded(w * k / u),
                                     bounded(h * k / u)};
  // Stored before the cache is asked, because show_link_card takes the anchor from here, and a
  // fetch already under way for this link needs it to show its card.
  app.link_hover = LinkHover{url, view, anchor};

  const Instant now = app.clock.monotonic();
  // A stale entry counts as missing but stays until a new result overwrites it. When all fetch
  // slots are taken nothing is queued; the link must be reported again.
  if (auto cached = app.link_cards.find(url);
      cached != app.link_cards.end() && now - cached->second.fetched_at < kCardFresh) {
    show_link_card(app, cached->second.card);
  } else if (!app.link_fetches.contains(url) && app.link_fetches.size() < kCardFetches) {
    start_fetch(app, url, view);
  }
}

void link_hover_end(AppState& app, std::uint64_t view) {
  // An end from another page must not clear the hover that has replaced its own.
  if (!app.link_hover || app.link_hover->view != view) return;
  app.link_hover.reset();
  if (app.window.popup.open && app.window.popup_kind == kCardKind) hide_popup(app);
}

void on_link_card(AppState& app, std::string url, std::optional<LinkPreview> card) {
  app.link_fetches.erase(url);
  core::json::Value message = card_message(app, url, card);
  // Only a new link needs room; a renewed one overwrites its own entry.
  if (app.link_cards.size() >= kCachedCards && !app.link_cards.contains(url)) {
    auto oldest = std::ranges::min_element(app.link_cards, {}, [](const auto& e) { return e.second.fetched_at; });
    app.link_cards.erase(oldest);
  }
  app.link_cards[url] = CachedLinkCard{message, app.clock.monotonic()};
  // The pointer may have moved on during the fetch, so the result is shown only for the link
  // hovered now, in the view of that hover.
  if (app.link_hover && app.link_hover->url == url && on_screen(app, app.link_hover->view)) {
    show_link_card(app, std::move(message));
  }
}

void show_link_card(AppState& app, core::json::Value card) {
  if (!app.link_hover || card.is_null() || other_popup_open(app)) return;
  // Opened without focus, so typing stays with the page.
  show_popup(app, kCardKind, app.link_hover->anchor, std::move(card), false, "below");
}

}  // namespace talvo_browser::win::app
