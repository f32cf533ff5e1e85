#pragma once
// A profile's bookmarks: a tree of links and folders, kept in memory once loaded and
// written whole to the profile's bookmarks.json (pretty JSON, through the state store and
// its vault) by every caller that changes it.
//
// Depth is bounded on every path into a tree: the reader refuses more nesting than its
// budget, and adding and merging never build more than kMaxDepth levels, so that what is
// written always reads back and no walk can run the stack out. The walks that could meet a
// tree from elsewhere (an import) are iterative.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/clock.h"
#include "core/json/json.h"
#include "core/result.h"

namespace talvo_browser::core::bookmarks {

namespace fs = std::filesystem;

inline constexpr std::string_view kTarget = "talvo_browser::core::bookmarks";
// The name importers give another browser's toolbar root: its content joins the top level.
inline constexpr std::string_view kToolbarTitle = "Thanh dấu trang";
// Levels of nodes that adding and merging build at most (the top level is level 1).
inline constexpr std::size_t kMaxDepth = 60;
// Levels of nodes that the reader's nesting budget reads back; a deeper tree is not written.
inline constexpr std::size_t kReadableDepth = 63;
// The bookmarks bar's copy: levels below a top-level node, and entries a folder.
inline constexpr std::size_t kBarDepth = 3;
inline constexpr std::size_t kBarChildren = 200;

struct Bookmark {
  std::uint64_t id = 0;  // 0: not numbered yet (imported nodes until the merge)
  std::string title;
  std::optional<std::string> url;  // none: a folder
  std::vector<Bookmark> children;  // a folder's content; empty for links
  std::uint64_t added = 0;         // Unix milliseconds

  Bookmark() = default;
  Bookmark(const Bookmark&) = default;
  Bookmark(Bookmark&&) noexcept = default;
  Bookmark& operator=(const Bookmark&) = default;
  Bookmark& operator=(Bookmark&&) noexcept = default;
  // Takes a subtree of any depth apart without recursing.
  ~Bookmark();

  // A link with id 0, no children, added now.
  static Bookmark create(std::string title, std::string url, const Clock& clock);

  bool is_folder() const { return !url.has_value(); }

  friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

struct Bookmarks {
  std::vector<Bookmark> items;
  std::uint64_t next_id = 0;  // 0 counts as 1
  // The file the tree was loaded from; a tree without one is never written.
  std::optional<fs::path> path;

  // Appends a link at the end of the top level, titled by the URL when the title is blank
  // (any other title is kept as given, spaces included). Never looks for the URL first.
  void add(std::string_view title, std::string_view url, const Clock& clock);
  // Removes the first link (depth first) with exactly this URL, or adds one.
  void toggle(std::string_view title, std::string_view url, const Clock& clock);

  friend bool operator==(const Bookmarks&, const Bookmarks&) = default;
};

// One link of the tree for the address bar and the new-tab page: folder is the title of
// its nearest folder ('' at the top level). JSON {"id", "title", "url", "folder"}.
struct FlatBookmark {
  std::uint64_t id = 0;
  std::string title;
  std::string url;
  std::string folder;
  friend bool operator==(const FlatBookmark&, const FlatBookmark&) = default;
};

const json::Record<Bookmark>& json_record(const Bookmark*);
const json::Record<Bookmarks>& json_record(const Bookmarks*);
const json::Record<FlatBookmark>& json_record(const FlatBookmark*);

// ---- Ids

// Gives the node, then each of its descendants in order, a new id. Ids count up from
// next_id; at the top of the range each id is the smallest one the tree does not use.
void assign_ids(Bookmarks& tree, Bookmark& node);
// The same for every node of the tree still at id 0, a node before its children.
void assign_missing_ids(Bookmarks& tree);
// The largest id in the nodes, 0 for none.
std::uint64_t max_id(const std::vector<Bookmark>& nodes);

// ---- Operations

// True when a node had the id; it goes with its subtree. A level is searched whole before
// the levels below it.
bool remove(std::vector<Bookmark>& nodes, std::uint64_t id);
// True when a node had the id; the first one depth first takes the title as given.
bool rename(std::vector<Bookmark>& nodes, std::uint64_t id, std::string_view title);
// The first link (depth first, a node before its children) with exactly this URL.
const Bookmark* find_by_url(const std::vector<Bookmark>& nodes, std::string_view url);
// Appends every link of the nodes, in tree order, with its nearest folder's title (`folder`
// for the links of this level).
void flatten(const std::vector<Bookmark>& nodes, std::string_view folder, std::vector<FlatBookmark>& out);
// The node for the bookmarks bar: kBarDepth levels below depth 0, kBarChildren a folder.
Bookmark clone_for_bar(const Bookmark& node, std::size_t depth = 0);

// ---- Merging a tree imported from another browser

// The form links are compared in: trimmed of white space, every trailing "/" removed.
std::string url_key(std::string_view url);
void collect_url_keys(const std::vector<Bookmark>& nodes, std::unordered_set<std::string>& keys);
// Merges the source nodes into the target list, whose nodes sit at `level`: folders join
// the first folder of the same title at their level (a folder made here that stays empty
// goes again), links whose key is new are appended as they are and counted. Below
// kMaxDepth the links of a folder join the deepest level instead.
void merge_nodes(std::vector<Bookmark>& target, std::vector<Bookmark> source, std::unordered_set<std::string>& keys,
                 std::size_t& count, const Clock& clock, std::size_t level = 1);
// Merges the imported roots (a root titled kToolbarTitle gives its content to the top level),
// numbers the new nodes and returns the number of links added.
std::size_t merge_imported(Bookmarks& tree, std::vector<Bookmark> imported, const Clock& clock);

// ---- The file

// The pretty form of bookmarks.json: {"items", "nextId"}; a node {"id", "title", "url"
// (links only), "children" (when not empty), "added"}. A tree deeper than kReadableDepth is
// refused, as the reader could not take it back; a writer error otherwise.
json::Result<void> serialize_bookmarks(json::Writer& out, const Bookmarks& tree);
json::Result<void> serialize_nodes(json::Writer& out, const std::vector<Bookmark>& nodes);

// The tree of a bookmarks.json text (one value, white space around it), or the first error.
json::Result<Bookmarks> read_bookmarks(std::string_view text);

// Puts next_id above every id in the tree (a lost or small nextId cannot make new ids
// collide with stored ones), without overflowing at the top of the range.
void raise_next_id(Bookmarks& tree);

// The tree of the file, with path set to it and next_id above every stored id. An unreadable
// file gives the empty tree (set aside as ".bad" when its content is at fault). A file left
// where it is because it could not be read at all (no key for it, no access) gives the empty
// tree without a path, so that it is never saved over; this is logged once.
Bookmarks load(const fs::path& file);
// load() of bookmarks.json in the profile's folder.
Bookmarks load_for_profile(const std::filesystem::path& data_dir, std::string_view profile_id);

// Writes the tree to its path; a failure is logged and the tree stays as it is.
void save(const Bookmarks& tree);

}  // namespace talvo_browser::core::bookmarks
