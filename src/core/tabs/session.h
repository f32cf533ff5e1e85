#pragma once
// The saved form of windows and tabs: what of a tab list survives a restart.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/result.h"
#include "core/tabs/tab.h"

namespace talvo_browser::core::tabs {

struct SavedTab {
  std::string profile;
  std::string url;
  std::string title;
  bool pinned = false;
  std::optional<std::uint64_t> group;  // id of a group of the same record
  std::uint32_t space = 0;
  friend bool operator==(const SavedTab&, const SavedTab&) = default;
};

// Positions in the record's tabs.
struct SavedSplit {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  double ratio = 0.5;
  friend bool operator==(const SavedSplit&, const SavedSplit&) = default;
};

// A window besides the main one: its tabs, groups, active tab (a position in `tabs`),
// collapsed profile keys and split pair, and its frame.
struct SavedWindow {
  std::vector<SavedTab> tabs;
  std::vector<TabGroup> groups;
  std::optional<std::uint64_t> active;
  std::vector<std::string> collapsed_profiles;
  std::optional<SavedSplit> split;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool maximized = false;
  friend bool operator==(const SavedWindow&, const SavedWindow&) = default;
};

// The root of session.json: the main window's tab part, and every other window.
struct SavedSession {
  std::vector<SavedTab> tabs;
  std::vector<TabGroup> groups;
  std::optional<std::uint64_t> active;
  std::vector<std::string> collapsed_profiles;
  std::optional<SavedSplit> split;
  std::vector<SavedWindow> windows;

  // A further window's tab part, as restore takes it.
  static SavedSession of_window(const SavedWindow& w) {
    return SavedSession{w.tabs, w.groups, w.active, w.collapsed_profiles, w.split, {}};
  }
  friend bool operator==(const SavedSession&, const SavedSession&) = default;
};

// ---- session.json and session.crashed.json

// The session as the file holds it: pretty JSON, keys in declaration order, `split` only
// when there is a pair, `windows` only when there is a further window, `space` only when
// not 0. A split ratio that is not finite is written as 0.5, never as null, so that the
// file stays readable.
json::Result<std::string> serialize_saved_session(const SavedSession& session);
void write_saved_session(json::Writer& out, const SavedSession& session);

// Reads the whole text as a session; the first error (with its position) ends the read.
json::Result<SavedSession> parse_saved_session(std::string_view text);

// The files through the state store: encrypted, written through a temporary file, set
// aside when unreadable; a missing or unreadable file is the empty session.
SavedSession load_session(const std::filesystem::path& file);
Result<void> save_session(const std::filesystem::path& file, const SavedSession& session);
// data directory + "session.json", and + "session.crashed.json".
std::filesystem::path session_file(const std::filesystem::path& data_dir);
std::filesystem::path crashed_session_file(const std::filesystem::path& data_dir);

// The reading tables of the records inside the file. (The root record's table is the
// file's own business: its writer leaves keys out, which a table cannot.)
const json::Record<SavedTab>& json_record(const SavedTab*);
const json::Record<TabGroup>& json_record(const TabGroup*);
const json::Record<SavedSplit>& json_record(const SavedSplit*);
const json::Record<SavedWindow>& json_record(const SavedWindow*);

}  // namespace talvo_browser::core::tabs
