/*
 * Turns a Chromium profile's JSON bookmark files into at most three root folders.
 * read_chromium_bookmarks parses the account file and then the plain one, hands their known roots
 * to convert_chromium_node, and folds what comes back into one list through merge_root. The
 * recursive conversion draws on a single budget passed by reference, so nodes taken from the first
 * file leave fewer for the second.
 */
#include "core/importer/chromium.h"

#include <array>
#include <string>
#include <utility>

#include "core/files.h"
#include "core/importer/scan.h"

namespace talvo_browser::core::importer {
namespace {

using bookmarks::Bookmark;

const json::Value* member(const json::Value& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

struct RootKey {
  const char* key;
  std::string_view title;
};
constexpr std::array<RootKey, 3> kRoots = {{{"bookmark_bar", kBarTitle}, {"other", kOtherTitle},
                                            {"synced", kMobileTitle}}};

// Matches on title alone, which works because the caller has already replaced the root's own name
// with its role title. Children are appended without a check for duplicates, the account file's
// coming first.
void merge_root(std::vector<Bookmark>& roots, Bookmark root) {
  for (Bookmark& existing : roots) {
    if (existing.title == root.title) {
      for (Bookmark& child : root.children) existing.children.push_back(std::move(child));
      return;
    }
  }
  roots.push_back(std::move(root));
}

}  // namespace

std::optional<Bookmark> convert_chromium_node(const json::Value& value, const Clock& clock, NodeBudget& budget,
                                              int level) {
  if (!value.is_object()) return std::nullopt;
  const json::Value* type = member(value, "type");
  if (type == nullptr || !type->is_string()) return std::nullopt;
  const json::Value* name = member(value, "name");
  std::string title = name != nullptr && name->is_string() ? name->get<std::string>() : std::string();
  const std::string& kind = type->get_ref<const std::string&>();
  if (kind == "folder") {
    // The folder is counted before its children, so with two nodes left a folder holding three
    // links comes back with only the first.
    if (!budget.take()) return std::nullopt;
    std::vector<Bookmark> entries;
    const json::Value* children = member(value, "children");
    if (level <= kMaxEntryLevel && children != nullptr && children->is_array()) {
      for (const json::Value& child : *children) {
        if (auto node = convert_chromium_node(child, clock, budget, level + 1)) entries.push_back(std::move(*node));
      }
    }
    return make_folder(std::move(title), std::move(entries), clock);
  }
  if (kind == "url") {
    const json::Value* url = member(value, "url");
    if (url == nullptr || !url->is_string() || !accepted_url(url->get_ref<const std::string&>())) {
      return std::nullopt;
    }
    // Taken only after the URL has passed, so refused links use up none of the budget.
    if (!budget.take()) return std::nullopt;
    return Bookmark::create(std::move(title), url->get<std::string>(), clock);
  }
  return std::nullopt;
}

Result<std::vector<Bookmark>> read_chromium_bookmarks(const fs::path& profile, const Clock& clock,
                                                      NodeBudget& budget) {
  std::vector<Bookmark> roots;
  bool found = false;
  std::optional<Error> last_error;
  for (const char* file : {"AccountBookmarks", "Bookmarks"}) {
    fs::path path = profile / file;
    if (!is_file(path)) continue;
    auto text = files::read_all(path);
    if (!text) {
      last_error = std::move(text).error();
      continue;
    }
    auto doc = json::parse(*text);
    if (!doc) {
      last_error = talvo_browser::Error(doc.error());
      continue;
    }
    if (const json::Value* all = member(*doc, "roots")) {
      for (const RootKey& key : kRoots) {
        const json::Value* value = member(*all, key.key);
        if (value == nullptr) continue;
        auto root = convert_chromium_node(*value, clock, budget);
        // An empty root is dropped here although it has already cost one node of the budget.
        if (!root || !root->is_folder() || root->children.empty()) continue;
        root->title = std::string(key.title);
        merge_root(roots, std::move(*root));
      }
    }
    // Set even when the file has no "roots" member, so a readable file without bookmarks gives an
    // empty list, not an error.
    found = true;
  }
  // One file read is enough for success; an error from the other is then dropped.
  if (found) return roots;
  if (last_error) return std::unexpected(std::move(*last_error));
  return fail(std::string(kNoBookmarkFile));
}

}  // namespace talvo_browser::core::importer
