#pragma once
// The one walk of a tree: depth first in display order, a node before its children, on an
// explicit stack, so that a tree of any depth is walked without recursing.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/bookmarks/bookmarks.h"

namespace talvo_browser::core::bookmarks::detail {

// A creation time: now in Unix milliseconds, 0 before 1970.
inline std::uint64_t added_now(const Clock& clock) {
  std::int64_t now = clock.now_ms();
  return now > 0 ? static_cast<std::uint64_t>(now) : 0;
}

enum class Next : std::uint8_t {
  Into,  // on to the node's children, then the rest
  Over,  // past the node's children
  Stop,  // the walk ends
};

// visit(node, parent) -> Next for every node (parent is null at the top level). Nodes is
// std::vector<Bookmark>, const or not; a visit may change a node but not add or remove nodes.
template <class Nodes, class Visit>
void walk(Nodes& nodes, Visit visit) {
  using Node = std::conditional_t<std::is_const_v<Nodes>, const Bookmark, Bookmark>;
  struct Level {
    Nodes* list;
    std::size_t next;
    Node* parent;
  };
  std::vector<Level> stack{{&nodes, 0, nullptr}};
  while (!stack.empty()) {
    Level& top = stack.back();
    if (top.next == top.list->size()) {
      stack.pop_back();
      continue;
    }
    Node& node = (*top.list)[top.next++];
    Next next = visit(node, top.parent);
    if (next == Next::Stop) return;
    if (next == Next::Into && !node.children.empty()) stack.push_back({&node.children, 0, &node});
  }
}

// The first link with exactly this URL and its parent (null at the top level); null when none.
template <class Nodes>
auto find_link(Nodes& nodes, std::string_view url) {
  using Node = std::conditional_t<std::is_const_v<Nodes>, const Bookmark, Bookmark>;
  std::pair<Node*, Node*> found{nullptr, nullptr};
  walk(nodes, [&](Node& node, Node* parent) {
    if (!node.url || *node.url != url) return Next::Into;
    found = {&node, parent};
    return Next::Stop;
  });
  return found;
}

}  // namespace talvo_browser::core::bookmarks::detail
