#pragma once
// What both bookmark readers make of another browser's tree: root folders titled by their
// role, links only of the accepted schemes, nodes at id 0 added now, and bounds on depth and
// size that no file from elsewhere can get past.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/bookmarks/bookmarks.h"
#include "core/clock.h"

namespace talvo_browser::core::importer {

inline constexpr std::string_view kBarTitle = bookmarks::kToolbarTitle;  // "Thanh dấu trang"
inline constexpr std::string_view kMenuTitle = "Menu dấu trang";
inline constexpr std::string_view kOtherTitle = "Dấu trang khác";
inline constexpr std::string_view kMobileTitle = "Di động";

// Entries are read down to this level below a root (its own entries are level 0); a folder
// deeper down is kept, empty.
inline constexpr int kMaxEntryLevel = 32;
// The most nodes one import brings in; past it the rest of the tree is left out.
inline constexpr std::size_t kMaxImportNodes = 100'000;

// Counts the nodes an import has made.
class NodeBudget {
 public:
  explicit NodeBudget(std::size_t nodes = kMaxImportNodes) : left_(nodes) {}
  // True when one more node may be made (and counts it).
  bool take() {
    if (left_ == 0) return false;
    --left_;
    return true;
  }
  std::size_t left() const { return left_; }

 private:
  std::size_t left_;
};

// "http…" of at least 4 bytes, or "file:…" of more than 4, with the scheme's case as written.
inline bool accepted_url(std::string_view url) {
  return (url.size() >= 4 && url.starts_with("http")) || (url.size() > 4 && url.starts_with("file:"));
}

// A folder with id 0, added now.
inline bookmarks::Bookmark make_folder(std::string title, std::vector<bookmarks::Bookmark> children,
                                       const Clock& clock) {
  bookmarks::Bookmark node;
  node.title = std::move(title);
  node.children = std::move(children);
  std::int64_t now = clock.now_ms();
  node.added = now > 0 ? static_cast<std::uint64_t>(now) : 0;
  return node;
}

}  // namespace talvo_browser::core::importer
