#include "win/content/page_config.h"

#include "core/json/writer.h"
#include "page_scripts_assets.h"

namespace talvo_browser::win::content {
namespace {

// Where the script takes its configuration; the script reads it as an object literal.
constexpr std::string_view kConfigMarker = "/*__TALVO_PAGE_CONFIG__*/{}";

}  // namespace

std::string page_config_json(const ContentViewOptions& o) {
  core::json::Writer w;
  w.begin_object()
      .member("cosmetic", o.cosmetic)
      .member("youtubeBackground", o.youtube_background)
      .member("youtubeSkipAds", o.youtube_skip_ads)
      .member("youtubeHideShorts", o.youtube_hide_shorts)
      .member("youtubeHideEndCards", o.youtube_hide_end_cards)
      .member("youtubeQuality", o.youtube_quality)
      .member("youtubeTheater", o.youtube_theater)
      .member("inset", o.inset)
      .member("smoothScroll", o.smooth_scroll)
      .member("preload", o.preload)
      .member("linkPreview", o.link_preview)
      .member("peek", o.peek)
      .member("quickLook", o.quick_look)
      .key("signIn")
      .begin_object()
      .key("hosts")
      .begin_array();
  for (std::string_view h : o.sign_in_hosts) w.string(h);
  w.end_array().key("paths").begin_array();
  for (const auto& [host, path] : o.sign_in_paths) w.begin_array().string(host).string(path).end_array();
  w.end_array().end_object().end_object();
  // Only a setting's text can fail to be written (bad UTF-8); the page then keeps its defaults
  // for everything rather than getting a broken literal.
  auto text = std::move(w).finish();
  return text ? *text : std::string("{}");
}

std::string page_helper_script(const ContentViewOptions& options) {
  const platform::UiAsset* asset = assets::page_scripts().find("scripts/page_helper.js");
  if (asset == nullptr) return {};
  std::string script(asset->body);
  const std::size_t at = script.find(kConfigMarker);
  if (at != std::string::npos) script.replace(at, kConfigMarker.size(), page_config_json(options));
  constexpr std::string_view kCosmeticMarker = "/*__TALVO_COSMETIC__*/\n";
  const platform::UiAsset* cosmetic = assets::page_scripts().find("scripts/cosmetic.js");
  if (const std::size_t c = script.find(kCosmeticMarker); c != std::string::npos) {
    script.replace(c, kCosmeticMarker.size(), cosmetic != nullptr ? std::string(cosmetic->body) : std::string());
  }
  return script;
}

std::string push_page_config(const ContentViewOptions& options) {
  return "window.__talvoSetConfig && window.__talvoSetConfig(" + page_config_json(options) + ");";
}

}  // namespace talvo_browser::win::content
