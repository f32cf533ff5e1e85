#pragma once
// The words that command fields carry and the checks their handlers make before acting.
// The readers accept any text in these fields; a word that its command does not know passes
// the reader and then asks for nothing, so every lookup here can answer "no such word".
// All of it is pure.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvo_browser::core::ipc {

// A keyboard-shortcut action: code 0..31 in the fixed order of the action set, and for the
// two numbered actions (tab N, space N) the index N - 1.
struct ShortcutAction {
  std::uint8_t code = 0;
  std::uint8_t index = 0;
  friend bool operator==(const ShortcutAction&, const ShortcutAction&) = default;
};
inline constexpr std::uint8_t kShortcutTabN = 7;
inline constexpr std::uint8_t kShortcutSpaceN = 31;

// `split` actions. Every word the command does not know ends a pending drag preview.
enum class SplitAction { New, Off, With, Swap, Even, Drag, Drop, Divider, EndPreview };
SplitAction split_action(std::string_view word);

enum class MiniPlayerAction { Open, Close, Toggle, Drag, Ready };
std::optional<MiniPlayerAction> mini_player_action(std::string_view word);

enum class SidePanelAction { Ready, Open, Close, Toggle, Width, Resize, ResizeTo, Reload, Unload, PopOut, Settings };
std::optional<SidePanelAction> side_panel_action(std::string_view word);
// With "resize" and "resizeTo": the app "done" marks the last step of a drag.
bool side_panel_drag_done(const std::optional<std::string>& app);

// `downloadAction` on one record.
enum class DownloadItemAction { Open, Show, Pause, Resume, Cancel, Remove, Retry };
std::optional<DownloadItemAction> download_item_action(std::string_view word);

// `downloadsMenu` on the list as a whole ("webview" is the same as "page").
enum class DownloadsMenuAction { Page, Clear, Folder, ClearAll };
std::optional<DownloadsMenuAction> downloads_menu_action(std::string_view word);

// `limitAction` on today's limit of a site.
enum class TimeLimitAction { Skip, Extend5, Extend15 };
std::optional<TimeLimitAction> time_limit_action(std::string_view word);

// The features crash recovery may switch off and `reenableFeature` switches back on.
enum class SwitchedOffFeature { TabMemory, TabPreviews, Thumbnails, PageFrames };
std::optional<SwitchedOffFeature> switched_off_feature(std::string_view name);

// `extOpen`: "options" opens the options page, every other text the popup page.
enum class ExtPage { Options, Popup };
ExtPage ext_page(std::string_view word);

// The key under which `allowPopups` keeps a site: trimmed, every leading "www." removed,
// then in small letters (so "WWW.A.B" keeps its prefix: www.a.b).
std::string popup_host_key(std::string_view host);

// The picture of `newtabUpload`: a "data:image/...;base64," URL whose payload (white space
// around it ignored) is at most 16,777,216 characters of canonical Base64 and decodes to a
// PNG, JPEG, GIF or WebP file. Gives the file's bytes, or none for anything else.
inline constexpr std::size_t kNewtabPictureMaxBase64 = 16'777'216;
std::optional<std::vector<std::uint8_t>> newtab_picture(std::string_view data_url);

}  // namespace talvo_browser::core::ipc
