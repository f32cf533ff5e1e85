#pragma once
// The slices in which the readers of Cmd's variants are compiled: slice P reads the
// variants [begin(P), begin(P + 1)). Only cmd.cpp and the cmd_read_*.cpp files include this.

#include <array>
#include <cstddef>
#include <span>
#include <utility>

#include "core/ipc/cmd.h"
#include "core/ipc/message_reader.h"

namespace talvo_browser::core::ipc::cmd_readers {

inline constexpr std::size_t kSlices = 4;

constexpr std::size_t begin(std::size_t slice) { return variant_count_v<Cmd> * slice / kSlices; }

using ContentReader = json::Result<Cmd> (*)(const json::Content&);
using ValueReader = json::Result<Cmd> (*)(const json::Value&);

struct Slice {
  std::span<const ContentReader> content;
  std::span<const ValueReader> value;
};

// Defined by cmd_read_<P>.cpp, each with make<P>().
template <std::size_t P>
Slice slice();

template <std::size_t P>
Slice make() {
  constexpr std::size_t first = begin(P);
  using Range = std::make_index_sequence<begin(P + 1) - first>;
  static constexpr auto content = detail::content_builders<Cmd, first>(Range{});
  static constexpr auto value = detail::value_builders<Cmd, first>(Range{});
  return {content, value};
}

}  // namespace talvo_browser::core::ipc::cmd_readers
