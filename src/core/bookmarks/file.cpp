/*
 * Moves a bookmark tree between memory and its JSON file. Reading goes through the json records,
 * while writing is done by hand in write_nodes(), so the key names in both must stay in step.
 * load() decides whether the tree gets a path, and save() does nothing without one, which is how a
 * file that could not be read is protected from being overwritten.
 */
#include <fmt/format.h>

#include "core/bookmarks/bookmarks.h"
#include "core/log/log.h"
#include "core/paths/paths.h"
#include "core/paths/store.h"

namespace talvo_browser::core::bookmarks {
namespace {

json::Result<void> write_nodes(json::Writer& out, const std::vector<Bookmark>& nodes, std::size_t level) {
  // What the reader could not take back is refused, which bounds this walk as well.
  if (level > kReadableDepth && !nodes.empty())
    return std::unexpected(json::Error(fmt::format("cây dấu trang sâu quá {} tầng", kReadableDepth)));
  out.begin_array();
  for (const Bookmark& node : nodes) {
    out.begin_object().member("id", node.id).member("title", node.title);
    // A missing "url" is what makes a node a folder, so an empty folder, written with neither
    // "url" nor "children", still reads back as one.
    if (node.url) out.member("url", *node.url);
    if (!node.children.empty()) {
      out.key("children");
      TRY(write_nodes(out, node.children, level + 1));
    }
    out.member("added", node.added).end_object();
  }
  out.end_array();
  return {};
}

}  // namespace

// The pointer only selects the overload and is never dereferenced, so callers may pass a typed
// null. "children" cannot be required, because the writer leaves it out for links and empty
// folders.
const json::Record<Bookmark>& json_record(const Bookmark*) {
  static const json::Record<Bookmark> record(
      "struct Bookmark", {json::required<&Bookmark::id>("id"), json::required<&Bookmark::title>("title"),
                          json::optional<&Bookmark::url>("url"), json::with_default<&Bookmark::children>("children"),
                          json::with_default<&Bookmark::added>("added")});
  return record;
}

// path has no entry here: it is not part of the JSON, and load() sets it afterwards.
const json::Record<Bookmarks>& json_record(const Bookmarks*) {
  static const json::Record<Bookmarks> record("struct Bookmarks", {json::with_default<&Bookmarks::items>("items"),
                                                                   json::with_default<&Bookmarks::next_id>("nextId")});
  return record;
}

const json::Record<FlatBookmark>& json_record(const FlatBookmark*) {
  static const json::Record<FlatBookmark> record(
      "struct FlatBookmark",
      {json::required<&FlatBookmark::id>("id"), json::required<&FlatBookmark::title>("title"),
       json::required<&FlatBookmark::url>("url"), json::required<&FlatBookmark::folder>("folder")});
  return record;
}

json::Result<void> serialize_nodes(json::Writer& out, const std::vector<Bookmark>& nodes) {
  return write_nodes(out, nodes, 1);
}

json::Result<void> serialize_bookmarks(json::Writer& out, const Bookmarks& tree) {
  out.begin_object().key("items");
  TRY(serialize_nodes(out, tree.items));
  out.member("nextId", tree.next_id).end_object();
  return {};
}

json::Result<Bookmarks> read_bookmarks(std::string_view text) {
  json::Reader reader(text);
  auto tree = json_record(static_cast<const Bookmarks*>(nullptr)).from_text(reader);
  if (!tree) return tree;
  TRY(reader.finish());
  return tree;
}

void raise_next_id(Bookmarks& tree) {
  std::uint64_t largest = max_id(tree.items);
  // With a largest id of 7, a next_id of 3 becomes 8, while 8 or more stays. At UINT64_MAX adding
  // one would wrap to 0, so next_id stops at the maximum.
  if (largest >= tree.next_id) tree.next_id = largest == UINT64_MAX ? largest : largest + 1;
}

Bookmarks load(const fs::path& file) {
  bool parsed = false;
  Bookmarks tree = paths::load_json(
      file,
      [&](std::string_view text) {
        auto tree = read_bookmarks(text);
        // Recorded on the side because load_json returns a plain tree, which cannot tell an empty
        // file of bookmarks from the fallback.
        parsed = tree.has_value();
        return tree;
      },
      Bookmarks{});
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is gone still counts as a file in
  // place. When nothing is there any more, the tree gets the path and a later save creates the
  // file.
  if (!parsed && fs::exists(fs::symlink_status(file, ec))) {
    // Left where it is unread (no key for it, no access, or it could not be set aside): a
    // save would replace it with this run's tree, so the run's changes stay in memory.
    log::warn(kTarget, "không đọc được {}: dấu trang của phiên này sẽ không được lưu", file.string());
  } else {
    tree.path = file;
  }
  // Runs for the fallback tree too, where next_id goes from 0 to 1, keeping 0 free for nodes not
  // yet numbered.
  raise_next_id(tree);
  return tree;
}

Bookmarks load_for_profile(const std::filesystem::path& data_dir, std::string_view profile_id) {
  return load(paths::profile_dir(data_dir, profile_id) / paths::kBookmarksFile);
}

void save(const Bookmarks& tree) {
  if (!tree.path) return;
  auto saved = paths::save_json(*tree.path, tree,
                                [](json::Writer& out, const Bookmarks& t) { return serialize_bookmarks(out, t); });
  // The caller gets no result, so the log entry is the only sign that the changes did not reach
  // the file.
  if (!saved) log::error(kTarget, "lưu bookmarks thất bại: {}", saved.error().chain_form());
}

}  // namespace talvo_browser::core::bookmarks
