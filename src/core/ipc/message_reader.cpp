/*
 * Builds the tag list of a message set from its variant names, and finds a tag's index by binary
 * search over a sorted copy.
 */
#include "core/ipc/message_reader.h"

#include <algorithm>

namespace talvo_browser::core::ipc {
namespace detail {

TagTable make_tag_table(std::span<const std::string_view> names) {
  TagTable t;
  t.tags.reserve(names.size());
  for (std::string_view name : names) {
    std::string tag(name);
    if (!tag.empty() && tag[0] >= 'A' && tag[0] <= 'Z') tag[0] = static_cast<char>(tag[0] - 'A' + 'a');
    t.tags.push_back(std::move(tag));
  }
  // The views point into the strings of t.tags, so they are taken only after that vector has
  // stopped growing.
  for (std::size_t i = 0; i < t.tags.size(); ++i) {
    t.views.emplace_back(t.tags[i]);
    t.sorted.emplace_back(t.tags[i], i);
  }
  std::sort(t.sorted.begin(), t.sorted.end());
  return t;
}

std::optional<std::size_t> find_tag(const TagTable& table, std::string_view tag) {
  auto it = std::lower_bound(table.sorted.begin(), table.sorted.end(), tag,
                             [](const auto& entry, std::string_view t) { return entry.first < t; });
  // The search may stop at a later tag: "pin" can land on "pinTab".
  if (it == table.sorted.end() || it->first != tag) return std::nullopt;
  return it->second;
}

}  // namespace detail

}  // namespace talvo_browser::core::ipc
