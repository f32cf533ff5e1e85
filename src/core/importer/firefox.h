#pragma once
// The bookmark tables of a copy of a Firefox profile's "places.sqlite": the toolbar, menu,
// unfiled and mobile roots, in that order, each with what it holds.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/bookmarks/bookmarks.h"
#include "core/clock.h"
#include "core/importer/nodes.h"
#include "core/result.h"

namespace talvo_browser::core::importer {

namespace fs = std::filesystem;

inline constexpr const char* kFirefoxBookmarkRows =
    "SELECT b.id, b.type, b.parent, COALESCE(b.title, ''), p.url\n"
    "         FROM moz_bookmarks b LEFT JOIN moz_places p ON b.fk = p.id\n"
    "         ORDER BY b.parent, b.position";
inline constexpr const char* kFirefoxRoots =
    "SELECT id, guid FROM moz_bookmarks WHERE guid IN "
    "('toolbar_____','menu________','unfiled_____','mobile______')";

struct FirefoxBookmarkRow {
  std::int64_t id = 0;
  std::int64_t type = 0;  // 1 a link, 2 a folder, anything else passed over
  std::int64_t parent = 0;
  std::string title;
  std::optional<std::string> url;  // none: the row has no place
};

struct FirefoxRoot {
  std::int64_t id = 0;
  std::string title;  // the role's
};

// The rows, ordered by parent (keeping their order within one parent), for firefox_children.
class FirefoxRows {
 public:
  explicit FirefoxRows(std::vector<FirefoxBookmarkRow> rows);
  // The rows inside this folder, in their order.
  std::span<const FirefoxBookmarkRow> inside(std::int64_t folder) const;

 private:
  std::vector<FirefoxBookmarkRow> rows_;
};

// The role title of a root's guid ("Di động" for any guid but the three others).
std::string_view firefox_root_title(std::string_view guid);

// The entries of a folder read at `level`: none past kMaxEntryLevel or once the budget is
// spent.
std::vector<bookmarks::Bookmark> firefox_children(const FirefoxRows& rows, std::int64_t folder, int level,
                                                  const Clock& clock, NodeBudget& budget);

// The roots sorted by role, each a folder of its entries; roots without entries left out.
std::vector<bookmarks::Bookmark> firefox_roots(std::vector<FirefoxRoot> roots, const FirefoxRows& rows,
                                               const Clock& clock, NodeBudget& budget);

// The root folders of a copy of the profile's "places.sqlite"; the copy, open or statement
// error otherwise.
Result<std::vector<bookmarks::Bookmark>> read_firefox_bookmarks(const fs::path& profile, const Clock& clock,
                                                                NodeBudget& budget);

}  // namespace talvo_browser::core::importer
