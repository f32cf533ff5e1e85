// bookmarks, bookmarks-merge: the bookmarks.json reader and writer, and the import merge.

#include "core/bookmarks/bookmarks.h"
#include "args.h"

namespace talvo_browser::probe {
namespace {

namespace bm = core::bookmarks;
using core::json::Value;

// The tree as its file holds it: pretty or compact.
Outcome written(const bm::Bookmarks& tree, core::json::Style style, std::size_t added, bool with_count) {
  // The count turns the output into {"added": n, "tree": ...}. key("tree") leaves the object open
  // for the value serialize_bookmarks writes next, so end_object must stay under the same flag.
  core::json::Writer out(style);
  if (with_count) out.begin_object().member("added", added).key("tree");
  if (auto ok = bm::serialize_bookmarks(out, tree); !ok) return refused(ok.error().text());
  if (with_count) out.end_object();
  auto text = std::move(out).finish();
  return text ? Outcome{*text} : refused(text.error().text());
}

Outcome file(const std::string& input, const std::vector<std::string>&) {
  auto tree = bm::read_bookmarks(input);
  if (!tree) return refused(tree.error().text());
  // Comes before the writing, so what it changes in the tree shows in the output.
  bm::raise_next_id(*tree);
  return written(*tree, core::json::Style::Pretty, 0, false);
}

// {"tree": a bookmarks.json value, "imported": [nodes], "now"?: Unix ms of new folders}.
Outcome merge(const std::string& input, const std::vector<std::string>&) {
  return with_args(input, [](const Value& in) -> Outcome {
    if (!in.is_object()) return refused("expected an object {tree, imported}");
    using core::json::Words;
    // The null pointer only carries a type, to pick the json_record for Bookmarks. A missing
    // "tree" is read as an empty object and a missing "imported" as an empty array.
    auto tree = bm::json_record(static_cast<const bm::Bookmarks*>(nullptr))
                    .from_value(in.value("tree", Value::object()), Words::Message);
    if (!tree) return refused(tree.error().text());
    auto imported = core::json::Codec<std::vector<bm::Bookmark>>::from_value(in.value("imported", Value::array()),
                                                                             Words::Message, "a sequence");
    if (!imported) return refused(imported.error().text());
    bm::raise_next_id(*tree);
    // The choice yields a temporary copy, which this const reference keeps alive to the end of the
    // function.
    const Value& now = in.contains("now") ? in["now"] : Value(0);
    // A "now" that is not an integer, such as 1.5 or "5", counts as 0, like a missing one.
    core::ManualClock clock(now.is_number_integer() ? now.get<std::int64_t>() : 0);
    // Merges into the tree in place and uses up the imported nodes. The tree written next is
    // therefore the merged one, and the count goes out beside it.
    std::size_t added = bm::merge_imported(*tree, std::move(*imported), clock);
    return written(*tree, core::json::Style::Compact, added, true);
  });
}

}  // namespace

TALVO_PROBE_DOMAIN("bookmarks", file);
TALVO_PROBE_DOMAIN("bookmarks-merge", merge);

}  // namespace talvo_browser::probe
