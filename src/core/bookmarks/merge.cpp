#include <algorithm>

#include "core/bookmarks/bookmarks.h"
#include "core/bookmarks/walk.h"
#include "core/unicode.h"

namespace talvo_browser::core::bookmarks {
namespace {

using detail::Next;
using detail::walk;

// A link is appended as it came when its key is new, numbered later with the new folders
// (an id from another tree could be one this tree uses). A link holds no children (the
// importers give none); any it carries are not kept, as they would escape the depth bound.
void merge_link(std::vector<Bookmark>& target, Bookmark&& link, std::unordered_set<std::string>& keys,
                std::size_t& count) {
  if (!keys.insert(url_key(*link.url)).second) return;
  link.id = 0;
  link.children.clear();
  target.push_back(std::move(link));
  ++count;
}

// At the deepest level a folder brings its links, from any depth below it, and nothing else.
void merge_links_of(std::vector<Bookmark>& target, Bookmark&& folder, std::unordered_set<std::string>& keys,
                    std::size_t& count) {
  walk(folder.children, [&](Bookmark& node, Bookmark*) {
    if (node.is_folder()) return Next::Into;
    merge_link(target, std::move(node), keys, count);
    return Next::Over;
  });
}

}  // namespace

std::string url_key(std::string_view url) {
  std::string_view key = unicode::trim_white_space(url);
  while (!key.empty() && key.back() == '/') key.remove_suffix(1);
  return std::string(key);
}

void collect_url_keys(const std::vector<Bookmark>& nodes, std::unordered_set<std::string>& keys) {
  walk(nodes, [&](const Bookmark& node, const Bookmark*) {
    if (node.url) keys.insert(url_key(*node.url));
    return Next::Into;
  });
}

void merge_nodes(std::vector<Bookmark>& target, std::vector<Bookmark> source, std::unordered_set<std::string>& keys,
                 std::size_t& count, const Clock& clock, std::size_t level) {
  for (Bookmark& node : source) {
    if (!node.is_folder()) {
      merge_link(target, std::move(node), keys, count);
      continue;
    }
    if (level >= kMaxDepth) {
      merge_links_of(target, std::move(node), keys, count);
      continue;
    }
    auto same = std::find_if(target.begin(), target.end(),
                             [&](const Bookmark& t) { return t.is_folder() && t.title == node.title; });
    const bool made = same == target.end();
    std::size_t index = static_cast<std::size_t>(same - target.begin());
    if (made) {
      Bookmark folder;
      folder.title = node.title;
      folder.added = detail::added_now(clock);
      target.push_back(std::move(folder));
    }
    // Bounded by kMaxDepth: deeper folders are taken apart by merge_links_of.
    merge_nodes(target[index].children, std::move(node.children), keys, count, clock, level + 1);
    if (made && target[index].children.empty()) target.erase(target.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

std::size_t merge_imported(Bookmarks& tree, std::vector<Bookmark> imported, const Clock& clock) {
  std::unordered_set<std::string> keys;
  collect_url_keys(tree.items, keys);
  std::size_t count = 0;
  for (Bookmark& root : imported) {
    if (root.title == kToolbarTitle) {
      merge_nodes(tree.items, std::move(root.children), keys, count, clock);
    } else {
      std::vector<Bookmark> one;
      one.push_back(std::move(root));
      merge_nodes(tree.items, std::move(one), keys, count, clock);
    }
  }
  assign_missing_ids(tree);
  return count;
}

}  // namespace talvo_browser::core::bookmarks
