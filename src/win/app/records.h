#pragma once
// Records that application events carry and the application state keeps for subsystems the
// core hands them to. Each holds what the core itself reads; the subsystem that owns one
// completes it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvo_browser::win::app {

// Where the updater stands, in this order (the number is the position).
enum class UpdatePhase : std::uint8_t { Idle, Checking, Available, Downloading, Ready, UpToDate, Error, Unsupported };

inline constexpr std::string_view kProgramVersion = "0.1.29";

// What every status report of the updater carries.
struct UpdateStatus {
  UpdatePhase phase = UpdatePhase::Idle;
  std::string current{kProgramVersion};  // the running program's version
  std::string version;                   // the manifest's, once a check succeeded
  std::string notes;
  std::uint64_t received = 0;  // bytes of the release received so far
  std::uint64_t total = 0;     // sum of the release's file sizes once the download starts
  std::string message;         // for the user, with error, unsupported and a manual available
  std::uint64_t checked_at = 0;  // Unix ms of the last successful manifest check
  bool manual = false;           // available, but the user must download it
  friend bool operator==(const UpdateStatus&, const UpdateStatus&) = default;
};

// One headline of the news feed.
struct NewsItem {
  std::string title;
  std::string link;
  std::string image;  // empty when none
  std::string source;  // the source's display name
  std::string summary;
  std::int64_t published = 0;  // Unix ms; 0 when unknown
  friend bool operator==(const NewsItem&, const NewsItem&) = default;
};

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

// One item of the engine's own page context menu.
struct MenuEntry {
  std::int32_t command = 0;
  std::string name;
  std::string label;
  bool enabled = true;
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

// A bookmark or a folder read from another browser.
struct ImportedBookmark {
  std::string title;
  std::string url;  // empty for a folder
  std::vector<ImportedBookmark> children;
  bool folder = false;
  std::uint64_t added = 0;  // Unix ms
  friend bool operator==(const ImportedBookmark&, const ImportedBookmark&) = default;
};

// A history entry read from another browser.
struct ImportedVisit {
  std::string url;
  std::string title;
  std::uint64_t visited = 0;  // Unix ms of the last visit
  std::uint32_t visits = 0;
  friend bool operator==(const ImportedVisit&, const ImportedVisit&) = default;
};

}  // namespace talvo_browser::win::app
