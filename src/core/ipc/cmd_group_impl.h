/*
 * Turns a place within a group into work on that group's command: reading it, or building it with
 * initial values. Tables of function pointers, one entry per alternative, replace a switch, and
 * the result comes back wrapped in a Cmd. Writing and debug text start from a group value instead
 * and need no place.
 */
#pragma once
// The bodies of CmdGroupReader and CmdGroupIo, each instantiated once per group in that
// group's units.

#include <array>
#include <string>
#include <utility>
#include <variant>

#include "core/ipc/cmd_groups.h"
#include "core/ipc/debug_text.h"
#include "core/ipc/message_reader.h"

namespace talvo_browser::core::ipc {

template <class G>
json::Result<Cmd> CmdGroupReader<G>::read_content(std::size_t place, const json::Content& content) {
  // The table is built at compile time and indexed unchecked, so `place` must be below
  // variant_count_v<G>.
  static constexpr auto table = detail::content_builders<G>(std::make_index_sequence<variant_count_v<G>>{});
  auto group = table[place](content);
  if (!group) return std::unexpected(std::move(group).error());
  return Cmd{std::move(*group)};
}

template <class G>
json::Result<Cmd> CmdGroupReader<G>::read_value(std::size_t place, const json::Value& value) {
  static constexpr auto table = detail::value_builders<G>(std::make_index_sequence<variant_count_v<G>>{});
  auto group = table[place](value);
  if (!group) return std::unexpected(std::move(group).error());
  return Cmd{std::move(*group)};
}

template <class G>
json::Value CmdGroupIo<G>::to_value(const G& group, bool array_form) {
  return message_to_value(group, array_form);
}

template <class G>
Cmd CmdGroupIo<G>::initial(std::size_t place) {
  // The unary plus turns each lambda into a plain function pointer, giving the entries one common
  // type. For TabCmd, place 1 yields a CloseTab with id 0.
  static constexpr auto table = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Cmd (*)(), sizeof...(I)>{+[] { return Cmd{G{typename G::Variant(std::in_place_index<I>)}}; }...};
  }(std::make_index_sequence<variant_count_v<G>>{});
  return table[place]();
}

template <class G>
void CmdGroupIo<G>::debug_fmt(std::string& out, const G& group) {
  std::visit([&](const auto& v) { append_debug_record(out, v); }, group.value);
}

}  // namespace talvo_browser::core::ipc
