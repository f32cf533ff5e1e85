/*
 * Rebuilds bookmark trees from the flat rows of a Firefox places database. read_firefox_bookmarks
 * opens a copy and loads the item rows and the root ids completely; firefox_roots then orders the
 * roots and has firefox_children look up each folder's rows in FirefoxRows, recursing into
 * subfolders. One budget covers the nodes under all the roots, so those earlier in role order are
 * served first.
 */
#include "core/importer/firefox.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/importer/copies.h"

namespace talvo_browser::core::importer {
namespace {

using bookmarks::Bookmark;
using history::sqlite::Statement;

constexpr std::array<std::string_view, 4> kRoleOrder = {kBarTitle, kMenuTitle, kOtherTitle, kMobileTitle};

// The position in kRoleOrder, 0 to 3; a title not listed gives 4 and so sorts last.
std::size_t role_rank(std::string_view title) {
  return static_cast<std::size_t>(std::find(kRoleOrder.begin(), kRoleOrder.end(), title) - kRoleOrder.begin());
}

std::optional<FirefoxBookmarkRow> row_of(const Statement& stmt) {
  auto id = stmt.integer(0);
  auto type = stmt.integer(1);
  auto parent = stmt.integer(2);
  auto title = stmt.text(3);
  if (!id || !type || !parent || !title) return std::nullopt;
  FirefoxBookmarkRow row{*id, *type, *parent, std::move(*title), std::nullopt};
  // Null is tested before the text is read, since a row without a place is still a good row, while
  // a URL that fails to read drops it.
  if (stmt.is_null(4)) return row;
  auto url = stmt.text(4);
  if (!url) return std::nullopt;
  row.url = std::move(*url);
  return row;
}

}  // namespace

FirefoxRows::FirefoxRows(std::vector<FirefoxBookmarkRow> rows) : rows_(std::move(rows)) {
  // Stable, so the position order set by the query survives within one parent; inside() relies on
  // this sort for its binary searches.
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const FirefoxBookmarkRow& a, const FirefoxBookmarkRow& b) { return a.parent < b.parent; });
}

// For parents 1, 1, 3, 5, 5, folder 3 gives the range from index 2 up to 3, and folder 4 gives an
// empty one at 3. The span points into rows_, so it is good only while this object lives.
std::span<const FirefoxBookmarkRow> FirefoxRows::inside(std::int64_t folder) const {
  auto first = std::partition_point(rows_.begin(), rows_.end(),
                                    [&](const FirefoxBookmarkRow& r) { return r.parent < folder; });
  auto last = std::partition_point(first, rows_.end(), [&](const FirefoxBookmarkRow& r) { return r.parent == folder; });
  return {first, last};
}

std::string_view firefox_root_title(std::string_view guid) {
  if (guid == "toolbar_____") return kBarTitle;
  if (guid == "menu________") return kMenuTitle;
  if (guid == "unfiled_____") return kOtherTitle;
  return kMobileTitle;
}

std::vector<Bookmark> firefox_children(const FirefoxRows& rows, std::int64_t folder, int level, const Clock& clock,
                                       NodeBudget& budget) {
  std::vector<Bookmark> out;
  // Besides bounding depth, this ends the recursion if the rows form a loop, such as a folder that
  // is its own parent.
  if (level > kMaxEntryLevel) return out;
  for (const FirefoxBookmarkRow& row : rows.inside(folder)) {
    if (row.type == 1) {
      if (!row.url || !accepted_url(*row.url) || !budget.take()) continue;
      out.push_back(Bookmark::create(row.title, *row.url, clock));
    } else if (row.type == 2) {
      if (!budget.take()) continue;
      out.push_back(make_folder(row.title, firefox_children(rows, row.id, level + 1, clock, budget), clock));
    }
  }
  return out;
}

std::vector<Bookmark> firefox_roots(std::vector<FirefoxRoot> roots, const FirefoxRows& rows, const Clock& clock,
                                    NodeBudget& budget) {
  // The root query has no ORDER BY, so the order is set here.
  std::stable_sort(roots.begin(), roots.end(), [](const FirefoxRoot& a, const FirefoxRoot& b) {
    return role_rank(a.title) < role_rank(b.title);
  });
  std::vector<Bookmark> out;
  for (FirefoxRoot& root : roots) {
    std::vector<Bookmark> entries = firefox_children(rows, root.id, 0, clock, budget);
    // The root folder itself takes nothing from the budget; only the entries under it do.
    if (!entries.empty()) out.push_back(make_folder(std::move(root.title), std::move(entries), clock));
  }
  return out;
}

Result<std::vector<Bookmark>> read_firefox_bookmarks(const fs::path& profile, const Clock& clock,
                                                     NodeBudget& budget) {
  OpenCopy copy = TRY(OpenCopy::of(profile / "places.sqlite"));
  auto& db = copy.connection();
  std::vector<FirefoxBookmarkRow> rows;
  {
    Statement stmt = TRY(db.prepare(kFirefoxBookmarkRows));
    while (TRY(stmt.step())) {
      if (auto row = row_of(stmt)) rows.push_back(std::move(*row));
    }
  }
  std::vector<FirefoxRoot> roots;
  {
    Statement stmt = TRY(db.prepare(kFirefoxRoots));
    while (TRY(stmt.step())) {
      auto id = stmt.integer(0);
      auto guid = stmt.text(1);
      if (!id || !guid) continue;
      roots.push_back({*id, std::string(firefox_root_title(*guid))});
    }
  }
  return firefox_roots(std::move(roots), FirefoxRows(std::move(rows)), clock, budget);
}

}  // namespace talvo_browser::core::importer
