/*
 * Reads and changes the bookmark tree: numbering nodes, adding, toggling, removing and renaming
 * them, and copying parts of it out for other uses. Most functions hand detail::walk a lambda
 * whose Next value says whether to descend or stop, so a deep tree costs heap rather than call
 * stack. New ids come from an IdSource made for one operation, which advances the tree's next_id.
 * Bookmarks::add numbers a node before it enters items.
 */
#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_set>

#include "core/bookmarks/bookmarks.h"
#include "core/bookmarks/walk.h"
#include "core/unicode.h"

namespace talvo_browser::core::bookmarks {
namespace {

using detail::Next;
using detail::walk;

constexpr std::uint64_t kTopId = std::numeric_limits<std::uint64_t>::max();

// The ids of one operation. They count up from next_id; once next_id reaches the top of
// the range it stays there and every id is the smallest one the tree does not hold, so
// ids never wrap onto ones in use.
class IdSource {
 public:
  explicit IdSource(Bookmarks& tree) : tree_(tree) {}

  std::uint64_t next() {
    if (tree_.next_id < kTopId) {
      // A next_id of 0 is read as 1 because 0 marks a node still without an id; the first call
      // then returns 1 and leaves next_id at 2.
      std::uint64_t id = tree_.next_id == 0 ? 1 : tree_.next_id;
      tree_.next_id = id + 1;
      return id;
    }
    // The tree is walked for its ids just once per operation, when counting has run out.
    if (!used_) {
      used_.emplace();
      walk(tree_.items, [&](const Bookmark& node, const Bookmark*) {
        used_->insert(node.id);
        return Next::Into;
      });
    }
    while (used_->contains(free_)) ++free_;
    // Recorded at once, since assign_ids may be numbering a node that is not in the tree yet. With
    // 1, 2 and 4 in use, two calls give 3 and then 5.
    used_->insert(free_);
    return free_;
  }

 private:
  Bookmarks& tree_;
  std::optional<std::unordered_set<std::uint64_t>> used_;
  std::uint64_t free_ = 1;
};

}  // namespace

Bookmark::~Bookmark() {
  if (children.empty()) return;
  // Each node is emptied before it goes, so no destructor below this one recurses.
  std::vector<Bookmark> pending = std::move(children);
  while (!pending.empty()) {
    Bookmark node = std::move(pending.back());
    pending.pop_back();
    for (Bookmark& child : node.children) pending.push_back(std::move(child));
    // Drops the emptied children, so that node's own destructor returns at its first check when
    // this turn of the loop ends.
    node.children.clear();
  }
}

Bookmark Bookmark::create(std::string title, std::string url, const Clock& clock) {
  Bookmark node;
  node.title = std::move(title);
  node.url = std::move(url);
  node.added = detail::added_now(clock);
  return node;
}

// The whole subtree is renumbered, replacing ids it already carried.
void assign_ids(Bookmarks& tree, Bookmark& node) {
  IdSource ids(tree);
  node.id = ids.next();
  walk(node.children, [&](Bookmark& child, Bookmark*) {
    child.id = ids.next();
    return Next::Into;
  });
}

// Ids other than 0 stay as they are; merge_link resets its links to 0 so that they are numbered
// here.
void assign_missing_ids(Bookmarks& tree) {
  IdSource ids(tree);
  walk(tree.items, [&](Bookmark& node, Bookmark*) {
    if (node.id == 0) node.id = ids.next();
    return Next::Into;
  });
}

std::uint64_t max_id(const std::vector<Bookmark>& nodes) {
  std::uint64_t largest = 0;
  walk(nodes, [&](const Bookmark& node, const Bookmark*) {
    largest = std::max(largest, node.id);
    return Next::Into;
  });
  return largest;
}

void Bookmarks::add(std::string_view title, std::string_view url, const Clock& clock) {
  // A blank title gives way to the address; any other is kept as it came, outer spaces included.
  std::string_view name = unicode::trim_white_space(title).empty() ? url : title;
  Bookmark node = Bookmark::create(std::string(name), std::string(url), clock);
  assign_ids(*this, node);
  items.push_back(std::move(node));
}

// The address must match exactly, without url_key: one that differs only by a trailing slash is
// not found, and a second link is added.
void Bookmarks::toggle(std::string_view title, std::string_view url, const Clock& clock) {
  // The link found is the one removed, even where a hand-edited file repeats its id.
  auto [link, parent] = detail::find_link(items, url);
  if (link) {
    // The link must be measured against the list that holds it, as the pointer subtraction below
    // gives its index only within that vector.
    std::vector<Bookmark>& list = parent ? parent->children : items;
    list.erase(list.begin() + (link - list.data()));
    return;
  }
  add(title, url, clock);
}

bool remove(std::vector<Bookmark>& nodes, std::uint64_t id) {
  // A whole level is searched before any level below it, the first node's subtree first.
  std::vector<std::vector<Bookmark>*> lists{&nodes};
  while (!lists.empty()) {
    std::vector<Bookmark>& list = *lists.back();
    lists.pop_back();
    auto found = std::find_if(list.begin(), list.end(), [&](const Bookmark& n) { return n.id == id; });
    if (found != list.end()) {
      list.erase(found);
      return true;
    }
    // Pushed last to first because the stack pops from the back, so the first node's children are
    // searched next.
    for (auto n = list.rbegin(); n != list.rend(); ++n)
      if (!n->children.empty()) lists.push_back(&n->children);
  }
  return false;
}

// Only the first node with the id in display order is renamed, and a blank title is stored as it
// is.
bool rename(std::vector<Bookmark>& nodes, std::uint64_t id, std::string_view title) {
  bool found = false;
  walk(nodes, [&](Bookmark& node, Bookmark*) {
    if (node.id != id) return Next::Into;
    node.title = std::string(title);
    found = true;
    return Next::Stop;
  });
  return found;
}

// The pointer leads into the tree itself and must not be used after the list holding the link
// changes.
const Bookmark* find_by_url(const std::vector<Bookmark>& nodes, std::string_view url) {
  return detail::find_link(nodes, url).first;
}

// Appends to out without clearing it. A nested link carries the title of its direct parent, not
// the whole path.
void flatten(const std::vector<Bookmark>& nodes, std::string_view folder, std::vector<FlatBookmark>& out) {
  walk(nodes, [&](const Bookmark& node, const Bookmark* parent) {
    if (node.is_folder()) return Next::Into;
    out.push_back({node.id, node.title, *node.url, std::string(parent ? std::string_view(parent->title) : folder)});
    return Next::Over;
  });
}

// Recursion is bounded by kBarDepth: a node at that depth is copied without its children. Fields
// are copied one by one so that large subtrees are not duplicated first.
Bookmark clone_for_bar(const Bookmark& node, std::size_t depth) {
  Bookmark copy;
  copy.id = node.id;
  copy.title = node.title;
  copy.url = node.url;
  copy.added = node.added;
  if (depth < kBarDepth) {
    std::size_t n = std::min(node.children.size(), kBarChildren);
    copy.children.reserve(n);
    for (std::size_t i = 0; i < n; ++i) copy.children.push_back(clone_for_bar(node.children[i], depth + 1));
  }
  return copy;
}

}  // namespace talvo_browser::core::bookmarks
