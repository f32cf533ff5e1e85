#pragma once
// The star, and what the internal pages first receive of a profile's history and bookmarks.
// The commands of the history and bookmarks pages are in page_commands.h, the clearing of
// browsing data in settings_commands.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bookmarks/bookmarks.h"
#include "core/json/value.h"
#include "win/commands/operations.h"

namespace talvo_browser::win::commands {

// The star: bookmarks the current window's active web or file page, or takes its bookmark away.
void toggle_bookmark(app::AppState& app);

// {"type":"history"} with the newest page of the profile's history and `profile` (the
// profile's object, or null).
core::json::Value history_first_state(app::AppState& app, std::string_view profile_id, core::json::Value profile);

// A tree on its way to the bookmarks page. A small one goes whole in the "bookmarks" message;
// a larger one arrives in pieces so that the page draws its first screen at once: "bookmarks"
// with no items and "more", then "bookmarksMore" messages of at most kBookmarksPiece nodes,
// {"nodes": [{"parent", "id", "title", "url" (links), "added", "links" (folders: the links
// inside at any depth)}], "more"}, breadth first, so that every node's parent came before it
// (parent 0: the top level) and the top level comes first. The feed keeps a copy of the tree:
// changes made meanwhile come with the next whole sending.
inline constexpr std::size_t kBookmarksPiece = 2000;
class BookmarksFeed {
 public:
  explicit BookmarksFeed(const core::bookmarks::Bookmarks& tree);
  core::json::Value first() const;
  // The next piece; none once every node went.
  std::optional<core::json::Value> next();
  bool more() const;

 private:
  struct Node {
    std::uint64_t parent = 0;
    std::uint64_t id = 0;
    std::string title;
    std::optional<std::string> url;
    std::uint64_t added = 0;
    std::uint64_t links = 0;
  };
  std::vector<Node> nodes_;
  std::size_t sent_ = 0;
  core::json::Value whole_;  // the tree's items when it goes in one message
};

// Sends the tree to the page, the first message with the profile when one is given; pieces
// still going to that page from an earlier sending are dropped.
void send_bookmarks(app::AppState& app, std::uint64_t view, const core::bookmarks::Bookmarks& tree,
                    std::optional<core::json::Value> profile = std::nullopt);

// The new-tab page's most visited sites of the profile: empty without a profile (a private
// tab) or when its history cannot be read.
core::json::Value top_sites_json(app::AppState& app, const std::optional<std::string>& profile_id);
// The profile's links flattened, each {"id", "title", "url", "folder"}; empty without a profile.
core::json::Value flat_bookmarks_json(app::AppState& app, const std::optional<std::string>& profile_id);

}  // namespace talvo_browser::win::commands
