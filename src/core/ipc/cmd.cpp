/*
 * Maps between a command's flat index in Cmd::Order and the group variant that actually stores it,
 * and sends reading, writing and printing to the group concerned. Two tables built at compile time
 * carry the mapping: kPlaces leads from index to group and place, kIndexOf leads back. Decoding
 * goes from a tag to an index, then through kPlaces to the group's reader; naming a command goes
 * the other way through Cmd::index. Static assertions tie the order and the groups together, so a
 * command added to only one of them stops the build.
 */
#include "core/ipc/cmd.h"

#include <array>
#include <cstdint>

#include "core/ipc/cmd_groups.h"
#include "core/ipc/cmd_initial.h"
#include "core/ipc/message_reader.h"
#include "core/log/log.h"
#include "core/unicode.h"

namespace talvo_browser::core::ipc {
namespace {

constexpr std::string_view kTarget = "talvo_browser::core::ipc";
constexpr std::size_t kLoggedChars = 200;

constexpr std::size_t kGroups = std::variant_size_v<Cmd::Group>;

// Where a command of the index order is held: its group and its place in that group.
struct Place {
  std::uint8_t group = 0;
  std::uint8_t place = 0;
};

// The fold visits every group and counts those that hold T. Zero or several holders give 0xFF,
// which is past the last group, so such a command cannot compile into the tables.
template <class T, std::size_t... G>
constexpr Place place_of(std::index_sequence<G...>) {
  Place out;
  int found = 0;
  (
      [&] {
        using Group = std::variant_alternative_t<G, Cmd::Group>;
        if constexpr (Group::template kHolds<T>) {
          out = {static_cast<std::uint8_t>(G), static_cast<std::uint8_t>(message_index_v<T, message_order_t<Group>>)};
          ++found;
        }
      }(),
      ...);
  return found == 1 ? out : Place{0xFF, 0xFF};
}

template <class... Ts>
constexpr std::array<Place, sizeof...(Ts)> places_of(MessageList<Ts...>) {
  return {place_of<Ts>(std::make_index_sequence<kGroups>{})...};
}

constexpr auto kPlaces = places_of(Cmd::Order{});

template <std::size_t... G>
constexpr std::size_t grouped_count(std::index_sequence<G...>) {
  return (variant_count_v<std::variant_alternative_t<G, Cmd::Group>> + ...);
}

// The width of each row in kIndexOf. A place must stay below it, so a group that outgrows it stops
// the build until this is raised.
constexpr std::size_t kMaxPerGroup = 64;

// The index of each place of each group; a place that no index names stays at the count.
constexpr auto kIndexOf = [] {
  std::array<std::array<std::uint8_t, kMaxPerGroup>, kGroups> out{};
  // Filling with the count, 127, marks unused places, as real indices end at 126. Leaving zeros
  // would make them look like the command at index 0.
  for (auto& group : out) group.fill(static_cast<std::uint8_t>(kCmdVariantCount));
  for (std::size_t i = 0; i < kPlaces.size(); ++i)
    out[kPlaces[i].group][kPlaces[i].place] = static_cast<std::uint8_t>(i);
  return out;
}();

constexpr bool every_command_placed_once() {
  for (const Place& p : kPlaces) {
    if (p.group >= kGroups || p.place >= kMaxPerGroup) return false;
  }
  // A type listed twice in Cmd::Order gets the same place both times, so the second index
  // overwrites the first and the total falls one short of the count.
  std::size_t placed = 0;
  for (const auto& group : kIndexOf) {
    for (std::uint8_t i : group) placed += i < kCmdVariantCount ? 1 : 0;
  }
  return placed == kCmdVariantCount;
}
static_assert(every_command_placed_once(), "every command of Cmd::Order is in exactly one group, and once");
// Covers the reverse case: a command in a group but not in the order would have no index, and
// Cmd::index would return 127 for it.
static_assert(grouped_count(std::make_index_sequence<kGroups>{}) == kCmdVariantCount,
              "every command of a group is listed in Cmd::Order");
// Indices and the unused mark are stored in one byte, and 0xFF is already taken by place_of for a
// failed lookup.
static_assert(kCmdVariantCount < 0xFF);

// Entry G belongs to alternative G of Cmd::Group, so the group number in a Place selects the
// reader directly. The groups' readers must share this signature.
template <std::size_t... G>
constexpr auto content_readers(std::index_sequence<G...>) {
  using Fn = json::Result<Cmd> (*)(std::size_t, const json::Content&);
  return std::array<Fn, kGroups>{&CmdGroupReader<std::variant_alternative_t<G, Cmd::Group>>::read_content...};
}
template <std::size_t... G>
constexpr auto value_readers(std::index_sequence<G...>) {
  using Fn = json::Result<Cmd> (*)(std::size_t, const json::Value&);
  return std::array<Fn, kGroups>{&CmdGroupReader<std::variant_alternative_t<G, Cmd::Group>>::read_value...};
}

}  // namespace

// The outer variant gives the group and the inner one the place. This relies on the inner variant
// numbering its commands as message_order_t does, since kPlaces was computed from that.
std::size_t Cmd::index() const {
  const std::size_t place = std::visit([](const auto& group) { return group.value.index(); }, value);
  return kIndexOf[value.index()][place];
}

// The index is used without a range check, so it must be below kCmdVariantCount, as one found from
// a tag is. The group's reader receives the place within its group, not the flat index.
json::Result<Cmd> SplitReaders<Cmd>::read_content(std::size_t index, const json::Content& content) {
  static constexpr auto readers = content_readers(std::make_index_sequence<kGroups>{});
  return readers[kPlaces[index].group](kPlaces[index].place, content);
}

json::Result<Cmd> SplitReaders<Cmd>::read_value(std::size_t index, const json::Value& value) {
  static constexpr auto readers = value_readers(std::make_index_sequence<kGroups>{});
  return readers[kPlaces[index].group](kPlaces[index].place, value);
}

std::string_view cmd_variant_name(std::size_t index) { return variant_names<Cmd>()[index]; }
std::string_view cmd_variant_tag(std::size_t index) { return variant_tags<Cmd>()[index]; }

json::Result<std::size_t> cmd_variant_from_name(std::string_view tag) { return variant_from_tag<Cmd>(tag); }
json::Result<std::size_t> read_cmd_tag(json::Reader& reader) { return read_tag<Cmd>(reader); }

json::Result<Cmd> decode_cmd(std::string_view text) { return message_from_text<Cmd>(text); }

std::optional<Cmd> parse_cmd(std::string_view text) {
  auto cmd = decode_cmd(text);
  if (cmd) return std::move(*cmd);
  // The text goes to the log as sent; the file logger escapes control characters, so a
  // page cannot start a line of its own there.
  log::warn(kTarget, "IPC không hợp lệ ({}): {}", cmd.error().text(), unicode::first_chars(text, kLoggedChars));
  return std::nullopt;
}

// The value is taken over and moved on, so a caller that still needs it passes a copy.
json::Result<Cmd> cmd_from_value(json::Value value) { return message_from_value<Cmd>(std::move(value)); }

json::Value cmd_to_value(const Cmd& cmd, bool array_form) {
  return std::visit([&]<class G>(const G& group) { return CmdGroupIo<G>::to_value(group, array_form); }, cmd.value);
}

// Takes the same route as the readers, from index to group to place, and has the same precondition
// on the index. The lambda runs at compile time to build the table of makers.
Cmd cmd_initial(std::size_t index) {
  static constexpr auto makers = []<std::size_t... G>(std::index_sequence<G...>) {
    return std::array<Cmd (*)(std::size_t), kGroups>{&CmdGroupIo<std::variant_alternative_t<G, Cmd::Group>>::initial...};
  }(std::make_index_sequence<kGroups>{});
  return makers[kPlaces[index].group](kPlaces[index].place);
}

void cmd_debug_fmt(std::string& out, const Cmd& cmd) {
  std::visit([&]<class G>(const G& group) { CmdGroupIo<G>::debug_fmt(out, group); }, cmd.value);
}

std::string cmd_debug_text(const Cmd& cmd) {
  std::string out;
  cmd_debug_fmt(out, cmd);
  return out;
}

std::optional<std::string> cmd_breadcrumb(std::string_view source_label, const Cmd& cmd) {
  // Checked before any text is built, so these two frequent commands cost no string.
  if (cmd.holds<Cmd::ContentInsets>() || cmd.holds<Cmd::PopupKey>()) return std::nullopt;
  // The name is the leading run of letters and digits of the debug text.
  std::string note(source_label);
  note += ' ';
  // For source "Shell" and the command at index 19 the note reads "Shell PinTab".
  note += cmd_name(cmd);
  return note;
}

// The pointer only selects the overload by its type and is never read, which is why the readers
// below can pass a null one.
const json::Record<Rect>& json_record(const Rect*) { return record_table<Rect>(Rect::kExpecting); }
const json::Record<Boost>& json_record(const Boost*) { return record_table<Boost>(Boost::kExpecting); }

json::Result<Rect> read_rect(const json::Content& content) {
  return json_record(static_cast<const Rect*>(nullptr)).from_content(content, json::Words::Message);
}
json::Result<Boost> read_boost(const json::Content& content) {
  return json_record(static_cast<const Boost*>(nullptr)).from_content(content, json::Words::Message);
}

}  // namespace talvo_browser::core::ipc
