// bookmarks.json of any content: the reader gives a tree or an error, and a tree it gives is
// written and read back as the same tree; merging it into itself adds nothing.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/bookmarks/bookmarks.h"

using namespace talvo_browser::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tree = bookmarks::read_bookmarks(text);
  if (!tree) return 0;
  bookmarks::raise_next_id(*tree);
  json::Writer out(json::Style::Pretty);
  if (!bookmarks::serialize_bookmarks(out, *tree)) std::abort();
  auto written = std::move(out).finish();
  if (!written) return 0;  // a text that is not valid UTF-8 cannot be written
  auto again = bookmarks::read_bookmarks(*written);
  if (!again || *again != *tree) std::abort();
  bookmarks::Bookmarks merged = *tree;
  if (bookmarks::merge_imported(merged, tree->items, ManualClock()) != 0) std::abort();
  return 0;
}
