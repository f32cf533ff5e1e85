#pragma once
// What every group of commands shares. The commands are split by the page that sends them
// (cmd_chrome.h, cmd_tabs.h, cmd_popup.h, cmd_settings.h, cmd_pages.h), each group its own
// variant, so that a unit which reads, writes or dispatches one group instantiates the
// visitors of that group alone; `Cmd` (cmd.h) holds which group a command is in.
//
// A group is two structs: `XCmdTypes`, which only declares the group's message types (so
// that `Cmd` can inherit the names and `Cmd::PinTab` still names a command), and `XCmd`,
// one command of the group as a value. Its copy, move, destruction and equality are
// compiled once, in the group's own unit (TALVO_CMD_GROUP_DEFINE in cmd_x.cpp) with its
// writer and debug text; its readers in cmd_x_read.cpp.
//
// To add a command:
//   1. declare its struct in the group of the page that sends it (in `XCmdTypes`, with
//      TALVO_IPC_RECORD or TALVO_IPC_UNIT) and add it at the end of that group's
//      TALVO_CMD_GROUP list;
//   2. append it at the end of `Cmd::Order` in cmd.h (and raise the count checked there): its
//      place is its index, which never changes (cmd.cpp refuses one missing or listed twice);
//   3. give it a case in the group's dispatcher (src/win/commands/run_x.cpp), which does
//      not compile without one; an operation that takes the command is declared in the
//      group's src/win/commands/x_commands.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/ipc/fields.h"
#include "core/json/value.h"

namespace talvo_browser::core::ipc {

// The field types of commands.
using JsonValue = json::Value;
using OptText = std::optional<std::string>;
using OptFlag = std::optional<bool>;
using OptU64 = std::optional<std::uint64_t>;
using OptF64 = std::optional<double>;

template <class T, class V>
inline constexpr bool variant_holds_v = false;
template <class T, class... Ts>
inline constexpr bool variant_holds_v<T, std::variant<Ts...>> = (std::is_same_v<T, Ts> || ...);

// The group among the variant's groups whose commands include T; void when none does.
template <class T, class Groups>
struct group_holding {
  using type = void;
};
template <class T, class G, class... Gs>
struct group_holding<T, std::variant<G, Gs...>> {
  using type = std::conditional_t<G::template kHolds<T>, G, typename group_holding<T, std::variant<Gs...>>::type>;
};

}  // namespace talvo_browser::core::ipc

// The members of a group struct: its variant of the listed commands and the declarations
// of what the group's unit defines. Used inside `struct XCmd : XCmdTypes { ... };`.
#define TALVO_CMD_GROUP(Group, ...)                                                                  \
  static constexpr std::string_view kTagKey = "cmd";                                                 \
  static constexpr std::string_view kSetName = "Cmd";                                                \
  using Variant = std::variant<__VA_ARGS__>;                                                         \
  template <class T>                                                                                 \
  static constexpr bool kHolds = ::talvo_browser::core::ipc::variant_holds_v<T, Variant>;            \
  Variant value;                                                                                     \
  Group();                                                                                           \
  explicit Group(Variant v);                                                                         \
  template <class V>                                                                                 \
  requires kHolds<std::remove_cvref_t<V>> Group(V&& v) /* NOLINT: a command converts to its group */ \
      : value(std::in_place_type<std::remove_cvref_t<V>>, std::forward<V>(v)) {}                     \
  Group(const Group&);                                                                               \
  Group(Group&&) noexcept;                                                                           \
  Group& operator=(const Group&);                                                                    \
  Group& operator=(Group&&) noexcept;                                                                \
  ~Group();                                                                                          \
  friend bool operator==(const Group&, const Group&);

// The definitions for TALVO_CMD_GROUP, in the group's own unit.
#define TALVO_CMD_GROUP_DEFINE(Group)                  \
  Group::Group() = default;                            \
  Group::Group(Variant v) : value(std::move(v)) {}     \
  Group::Group(const Group&) = default;                \
  Group::Group(Group&&) noexcept = default;            \
  Group& Group::operator=(const Group&) = default;     \
  Group& Group::operator=(Group&&) noexcept = default; \
  Group::~Group() = default;                           \
  bool operator==(const Group& a, const Group& b) { return a.value == b.value; }
