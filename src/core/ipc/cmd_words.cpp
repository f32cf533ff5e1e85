/*
 * Turns the words of command fields into enum values and checks two free-form fields, a host name
 * and a picture URL. The word tables go through lookup, which gives the exact match or nothing;
 * split_action alone turns a miss into an action. newtab_picture moves from cheap text checks to
 * Base64 decoding and lets is_raster_picture judge the decoded bytes. No function keeps state
 * between calls.
 */
#include "core/ipc/cmd_words.h"

#include <array>
#include <utility>

#include "core/base64/base64.h"
#include "core/text.h"
#include "core/unicode.h"

namespace talvo_browser::core::ipc {
namespace {

// Words compare byte for byte, so "popOut" matches and "popout" does not. N must equal the number
// of entries written: a spare slot would hold an empty word, and empty input would then match it
// and give the enumerator of value 0.
template <class E, std::size_t N>
std::optional<E> lookup(const std::array<std::pair<std::string_view, E>, N>& words, std::string_view word) {
  for (const auto& [w, e] : words) {
    if (w == word) return e;
  }
  return std::nullopt;
}

bool is_raster_picture(const std::vector<std::uint8_t>& b) {
  auto at = [&](std::size_t i, std::string_view magic) {
    // Short or empty data gives false here, which keeps b[i + j] in range below.
    if (b.size() < i + magic.size()) return false;
    for (std::size_t j = 0; j < magic.size(); ++j) {
      // The cast matters where char is signed: '\x89' would be -119 there and never equal the byte
      // 137.
      if (b[i + j] != static_cast<std::uint8_t>(magic[j])) return false;
    }
    return true;
  };
  // In WebP, bytes 4 to 7 between the two marks hold a size that varies, so they are not compared.
  return at(0, "\x89PNG") || at(0, "\xFF\xD8") || at(0, "GIF8") || (at(0, "RIFF") && at(8, "WEBP"));
}

}  // namespace

SplitAction split_action(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, SplitAction>, 8> kWords{{
      {"new", SplitAction::New},   {"off", SplitAction::Off},   {"with", SplitAction::With},
      {"swap", SplitAction::Swap}, {"even", SplitAction::Even}, {"drag", SplitAction::Drag},
      {"drop", SplitAction::Drop}, {"divider", SplitAction::Divider},
  }};
  // A new split word left out of kWords would quietly act as EndPreview.
  return lookup(kWords, word).value_or(SplitAction::EndPreview);
}

std::optional<MiniPlayerAction> mini_player_action(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, MiniPlayerAction>, 5> kWords{{
      {"open", MiniPlayerAction::Open},
      {"close", MiniPlayerAction::Close},
      {"toggle", MiniPlayerAction::Toggle},
      {"drag", MiniPlayerAction::Drag},
      {"ready", MiniPlayerAction::Ready},
  }};
  return lookup(kWords, word);
}

std::optional<SidePanelAction> side_panel_action(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, SidePanelAction>, 11> kWords{{
      {"ready", SidePanelAction::Ready},   {"open", SidePanelAction::Open},
      {"close", SidePanelAction::Close},   {"toggle", SidePanelAction::Toggle},
      {"width", SidePanelAction::Width},   {"resize", SidePanelAction::Resize},
      {"resizeTo", SidePanelAction::ResizeTo}, {"reload", SidePanelAction::Reload},
      {"unload", SidePanelAction::Unload}, {"popOut", SidePanelAction::PopOut},
      {"settings", SidePanelAction::Settings},
  }};
  return lookup(kWords, word);
}

bool side_panel_drag_done(const std::optional<std::string>& app) { return app && *app == "done"; }

std::optional<DownloadItemAction> download_item_action(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, DownloadItemAction>, 7> kWords{{
      {"open", DownloadItemAction::Open},
      {"show", DownloadItemAction::Show},
      {"pause", DownloadItemAction::Pause},
      {"resume", DownloadItemAction::Resume},
      {"cancel", DownloadItemAction::Cancel},
      {"remove", DownloadItemAction::Remove},
      {"retry", DownloadItemAction::Retry},
  }};
  return lookup(kWords, word);
}

std::optional<DownloadsMenuAction> downloads_menu_action(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, DownloadsMenuAction>, 5> kWords{{
      {"page", DownloadsMenuAction::Page},
      {"webview", DownloadsMenuAction::Page},
      {"clear", DownloadsMenuAction::Clear},
      {"folder", DownloadsMenuAction::Folder},
      {"clearAll", DownloadsMenuAction::ClearAll},
  }};
  return lookup(kWords, word);
}

std::optional<TimeLimitAction> time_limit_action(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, TimeLimitAction>, 3> kWords{{
      {"skip", TimeLimitAction::Skip},
      {"extend5", TimeLimitAction::Extend5},
      {"extend15", TimeLimitAction::Extend15},
  }};
  return lookup(kWords, word);
}

std::optional<SwitchedOffFeature> switched_off_feature(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, SwitchedOffFeature>, 4> kWords{{
      {"tabMemory", SwitchedOffFeature::TabMemory},
      {"tabPreviews", SwitchedOffFeature::TabPreviews},
      {"thumbnails", SwitchedOffFeature::Thumbnails},
      {"pageFrames", SwitchedOffFeature::PageFrames},
  }};
  return lookup(kWords, name);
}

ExtPage ext_page(std::string_view word) { return word == "options" ? ExtPage::Options : ExtPage::Popup; }

std::string popup_host_key(std::string_view host) {
  host = unicode::trim_white_space(host);
  return core::text::ascii_lowercase(core::text::without_www(host, core::text::WwwLabels::Every));
}

std::optional<std::vector<std::uint8_t>> newtab_picture(std::string_view data_url) {
  auto comma = data_url.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view head = data_url.substr(0, comma);
  // The subtype between these two parts is not checked; the decoded bytes decide. Both comparisons
  // are case-sensitive, so "DATA:" is refused.
  if (!head.starts_with("data:image/") || !head.ends_with(";base64")) return std::nullopt;
  std::string_view payload = data_url.substr(comma + 1);
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  auto first = payload.find_first_not_of(kSpace);
  // An empty or all-space payload ends here, so find_last_not_of below always finds a character.
  if (first == std::string_view::npos) return std::nullopt;
  // For " QUJD\n", first is 1 and the last kept position is 4, so the length is 4 - 1 + 1 = 4.
  payload = payload.substr(first, payload.find_last_not_of(kSpace) - first + 1);
  // Checked before decoding to bound the output: 16,777,216 characters give at most 12,582,912
  // bytes.
  if (payload.size() > kNewtabPictureMaxBase64) return std::nullopt;
  auto decoded = base64::decode(payload);
  if (!decoded) return std::nullopt;
  std::vector<std::uint8_t> bytes(decoded->begin(), decoded->end());
  if (!is_raster_picture(bytes)) return std::nullopt;
  return bytes;
}

}  // namespace talvo_browser::core::ipc
