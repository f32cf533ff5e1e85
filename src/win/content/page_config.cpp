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

std::string embedded_page_script(std::string_view path) {
  const platform::UiAsset* asset = assets::page_scripts().find(path);
  if (asset == nullptr) return {};
  std::string script(asset->body);
  // The pieces that more than one script carries, each where its marker line stands.
  constexpr std::pair<std::string_view, std::string_view> kPieces[] = {
      {"/*__TALVO_COSMETIC__*/\n", "scripts/cosmetic.js"},
      {"/*__TALVO_ARTICLE__*/\n", "scripts/article.js"},
  };
  for (const auto& [marker, piece] : kPieces) {
    const std::size_t at = script.find(marker);
    if (at == std::string::npos) continue;
    const platform::UiAsset* body = assets::page_scripts().find(piece);
    script.replace(at, marker.size(), body != nullptr ? std::string(body->body) : std::string());
  }
  return script;
}

std::string page_helper_script(const ContentViewOptions& options) {
  std::string script = embedded_page_script("scripts/page_helper.js");
  const std::size_t at = script.find(kConfigMarker);
  if (at != std::string::npos) script.replace(at, kConfigMarker.size(), page_config_json(options));
  return script;
}

std::string push_page_config(const ContentViewOptions& options) {
  return "window.__talvoSetConfig && window.__talvoSetConfig(" + page_config_json(options) + ");";
}

}  // namespace talvo_browser::win::content
