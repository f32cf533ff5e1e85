#pragma once
// Records that application events carry and the application state keeps for subsystems the
// core hands them to. Each holds what the core itself reads; the subsystem that owns one
// completes it.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/news/news.h"
#include "core/update/status.h"

namespace talvo_browser::win::app {

// A picture's change counter one on: it wraps to 1, never to 0 (0 means no picture). Tabs and
// side views count their icons and pictures by it.
constexpr std::uint32_t step_counter(std::uint32_t value) {
  const std::uint32_t next = value + 1;
  return next == 0 ? 1 : next;
}

// The records of the updater and the news feed, as the events carry them.
using core::news::NewsItem;
using core::update::UpdatePhase;
using core::update::UpdateStatus;

// A fetched picture of a link card.
struct LinkPicture {
  std::string mime_type;
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const LinkPicture&, const LinkPicture&) = default;
};

// The preview card of one link.
struct LinkPreview {
  std::string url;  // the page described, after redirects
  std::string title;
  std::string description;
  std::string site;
  std::optional<std::string> image;  // the picture the page names
  std::optional<LinkPicture> picture;
  friend bool operator==(const LinkPreview&, const LinkPreview&) = default;
};

// One extension a web profile reports.
struct ExtensionInfo {
  std::string id;
  std::string name;
  friend bool operator==(const ExtensionInfo&, const ExtensionInfo&) = default;
};

// Where an extension being installed came from, which decides whom the result is told.
enum class ExtensionOrigin : std::uint8_t { Store, File, Folder };

// A frame shown inside a page: the main frame it belongs to and its own host.
struct EmbeddedFrame {
  std::uint32_t top_frame_id = 0;
  std::string host;  // empty when its address has none
  friend bool operator==(const EmbeddedFrame&, const EmbeddedFrame&) = default;
};

// One process of the program and its web engine, as one measurement found it.
struct ProcessInfo {
  std::uint32_t pid = 0;
  std::string kind;  // "talvo", "browser", "renderer", "utility", "gpu" or "other"
  std::vector<std::uint32_t> frame_ids;  // main frames it hosts (renderers), each once
  std::vector<EmbeddedFrame> embeds;     // frames inside other pages, at most 24
  std::uint64_t memory = 0;              // private bytes; 0 when they cannot be read
  std::uint64_t cpu_time = 0;            // user and system time, 100 ns units
  std::uint64_t start_time = 0;          // with the pid, names the process that was measured
  friend bool operator==(const ProcessInfo&, const ProcessInfo&) = default;
};

// One item of the engine's own page context menu; a submenu holds its items, one level deep.
struct MenuEntry {
  std::int32_t command = 0;
  std::string name;
  std::string label;
  bool enabled = true;
  bool checked = false;
  bool separator = false;
  std::vector<MenuEntry> children;
  friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

// What the page context menu was asked for.
struct ContextTarget {
  std::string kind;  // "page", "image", "selection", "video", "audio" or "other"
  std::string page_url;
  std::string link_url;
  std::string link_text;
  std::string source_url;
  std::string selection;
  bool editable = false;
  friend bool operator==(const ContextTarget&, const ContextTarget&) = default;
};

// The load error recorded for each extension folder that failed to load.
using ExtensionLoadErrors = std::map<std::string, std::string, std::less<>>;

}  // namespace talvo_browser::win::app
