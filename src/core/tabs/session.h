#pragma once
// The saved form of windows and tabs: what of a tab list survives a restart.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// The tab part that SavedSession and SavedWindow share.
struct SavedTabPart {
  std::vector<SavedTab> tabs;
  std::vector<TabGroup> groups;
  std::optional<std::uint64_t> active;  // position in tabs
  std::vector<std::string> collapsed_profiles;
  std::optional<SavedSplit> split;
  friend bool operator==(const SavedTabPart&, const SavedTabPart&) = default;
};

// A window besides the main one, with its frame.
struct SavedWindow : SavedTabPart {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool maximized = false;
  friend bool operator==(const SavedWindow&, const SavedWindow&) = default;
};

// The root of session.json: the main window, and every other window in `windows`.
struct SavedSession : SavedTabPart {
  std::vector<SavedWindow> windows;

  // The tab part of a further window, as restore takes it.
  static SavedSession of_window(const SavedWindow& window) {
    SavedSession s;
    static_cast<SavedTabPart&>(s) = window;
    return s;
  }
  friend bool operator==(const SavedSession&, const SavedSession&) = default;
};

}  // namespace talvo_browser::core::tabs
