#pragma once
// Trees for the bookmark tests, written and compared as text.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/bookmarks/bookmarks.h"

namespace talvo_browser::core::bookmarks {

// The tree of a bookmarks.json text; the test fails when it does not read.
inline Bookmarks tree_of(std::string_view text) {
  auto tree = read_bookmarks(text);
  EXPECT_TRUE(tree.has_value()) << text << ": " << (tree ? "" : tree.error().text());
  return tree ? std::move(*tree) : Bookmarks{};
}

// "id:title" for a link, "id:title[...]" for a folder, nodes apart by a space.
inline std::string shape(const std::vector<Bookmark>& nodes) {
  std::string out;
  for (const Bookmark& n : nodes) {
    if (!out.empty()) out += ' ';
    out += std::to_string(n.id) + ":" + n.title;
    if (n.is_folder()) out += "[" + shape(n.children) + "]";
  }
  return out;
}

// A chain of `levels` nested folders "f1" > "f2" > ..., whose deepest one holds the link.
inline Bookmark chain(std::size_t levels, const std::string& url) {
  Bookmark root;
  Bookmark* at = &root;
  for (std::size_t level = 1; level <= levels; ++level) {
    at->title = "f" + std::to_string(level);
    if (level < levels) at = &at->children.emplace_back();
  }
  Bookmark link;
  link.title = "link";
  link.url = url;
  at->children.push_back(std::move(link));
  return root;
}

// Levels of nodes in the deepest branch.
inline std::size_t depth_of(const std::vector<Bookmark>& nodes) {
  std::size_t deepest = 0;
  for (const Bookmark& n : nodes) deepest = std::max(deepest, 1 + depth_of(n.children));
  return deepest;
}

inline std::string pretty(const Bookmarks& tree) {
  json::Writer out(json::Style::Pretty);
  EXPECT_TRUE(serialize_bookmarks(out, tree).has_value());
  return std::move(out).finish().value_or("");
}

}  // namespace talvo_browser::core::bookmarks
