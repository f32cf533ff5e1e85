/*
 * Makes random values for every command variant, writes each command in its object form and its
 * array form, and checks that reading it back gives an equal command. Gen picks a generator from
 * the field's type and calls itself for lists, optionals and records. The test walks the variant
 * indices at compile time and passes each command to round_trip(). One Gen serves the whole run,
 * so the values a variant gets depend on the draws made before it.
 */
#include "core/ipc/cmd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cmd_cases.h"
#include "core/ipc/message_reader.h"
#include "core/json/json.h"

namespace talvo_browser::core::ipc {
namespace {

// ---- Every variant through both forms, with values drawn from a seeded generator -----

struct Gen {
  std::mt19937_64 rng{20240607};
  // Gives 0 to n - 1. n must be at least 1, because 0 - 1 wraps to the largest 64-bit number.
  std::uint64_t below(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng); }

  std::string text() {
    // Characters that need escaping stand beside ones of several bytes. Whole pieces are joined,
    // so the text stays valid UTF-8.
    static const std::vector<std::string> pieces = {"a", "Z", " ", "\"", "\\", "\n", "\t", "\x01", "/", "é",
                                                    "中", "\xF0\x9F\x98\x80", "{", "]", "\x7F"};
    std::string s;
    for (std::uint64_t i = below(6); i > 0; --i) s += pieces[below(pieces.size())];
    return s;
  }
  // Every branch gives a finite number, since JSON has no way to write infinity or NaN. The third
  // one scales by powers of two from -1000 to 999 to reach very small and very large values.
  double number() {
    switch (below(4)) {
      case 0: return static_cast<double>(static_cast<std::int64_t>(below(2000)) - 1000);
      case 1: return std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
      case 2: return std::ldexp(std::uniform_real_distribution<double>(0.5, 1)(rng), static_cast<int>(below(2000)) - 1000);
      default: return -0.0;
    }
  }
  json::Value any(int depth = 0) {
    // From depth 3 on only the six scalar cases can be drawn, which ends the recursion after at
    // most three nested containers.
    switch (below(depth > 2 ? 6 : 8)) {
      case 0: return nullptr;
      case 1: return below(2) == 1;
      case 2: return below(UINT64_MAX);
      // Runs from -1 down to -INT64_MAX, so the value is always negative and the negation cannot
      // overflow.
      case 3: return -static_cast<std::int64_t>(below(INT64_MAX)) - 1;
      case 4: return number();
      case 5: return text();
      case 6: {
        json::Value a = json::Value::array();
        for (std::uint64_t i = below(4); i > 0; --i) a.push_back(any(depth + 1));
        return a;
      }
      default: {
        json::Value o = json::Value::object();
        // text() can give the same key twice; the later value then replaces the earlier one.
        for (std::uint64_t i = below(4); i > 0; --i) o[text()] = any(depth + 1);
        return o;
      }
    }
  }

  template <class T>
  T make() {
    // The order of the branches matters: bool and uint64_t are integral too, and std::string and
    // std::optional also have a value_type, so they must be caught before the general branches.
    if constexpr (std::is_same_v<T, bool>) {
      return below(2) == 1;
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
      // below(UINT64_MAX) stops one short of the maximum, so that edge is drawn separately, one
      // time in three.
      return below(3) == 0 ? UINT64_MAX : below(UINT64_MAX);
    } else if constexpr (std::is_integral_v<T>) {
      return static_cast<T>(rng());
    } else if constexpr (std::is_floating_point_v<T>) {
      return number();
    } else if constexpr (std::is_same_v<T, std::string>) {
      return text();
    } else if constexpr (std::is_same_v<T, json::Value>) {
      return any();
    } else if constexpr (is_optional_v<T>) {
      return below(3) == 0 ? T{} : T{make<typename T::value_type>()};
    } else if constexpr (requires { typename T::value_type; }) {
      T list;
      for (std::uint64_t i = below(4); i > 0; --i) list.push_back(make<typename T::value_type>());
      return list;
    } else {
      T rec{};
      for_each_field<T>([&](const auto& f) {
        rec.*(f.member) = make<typename std::remove_cvref_t<decltype(f)>::member_type>();
        return true;
      });
      return rec;
    }
  }
};

// One command through both forms, back to the same command, and its debug text. Kept out of
// the per-variant template so that the assertions are compiled once, not once per variant.
void round_trip(const Cmd& cmd, std::size_t index, std::string_view name) {
  // A failed ASSERT leaves only this function; the test goes on with the next command.
  ASSERT_EQ(cmd.index(), index) << name;
  ASSERT_EQ(cmd_variant_name(index), name);
  for (bool array_form : {false, true}) {
    json::Value value = cmd_to_value(cmd, array_form);
    auto text = json::to_compact(value);
    ASSERT_TRUE(text) << name;
    auto back = decode_cmd(*text);
    ASSERT_TRUE(back) << *text << " -> " << back.error().text();
    EXPECT_EQ(*back, cmd) << *text;
    // Reads the value directly, without passing through text, and must reach the same command.
    auto from_value = cmd_from_value(value);
    ASSERT_TRUE(from_value) << *text;
    EXPECT_EQ(*from_value, cmd) << *text;
  }
  // The breadcrumb names the variant: the leading letters and digits of the debug text, and
  // nothing of the fields.
  const std::string debug = cmd_debug_text(cmd);
  // A variant without fields has no space in its debug text; the search then gives npos and substr
  // takes the whole text.
  EXPECT_EQ(debug.substr(0, debug.find_first_of(" ")), name);
  EXPECT_EQ(debug.find('\n'), std::string::npos) << debug;
}

TEST(CmdProperty, EveryVariantRoundTripsThroughBothForms) {
  Gen gen;
  // The fold over the comma operator runs the lambdas in index order, with 25 random commands for
  // each variant.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          using V = CmdAt<I>;
          for (int round = 0; round < 25; ++round) {
            round_trip(gen.make<V>(), I, V::kName);
          }
        }(),
        ...);
  }(std::make_index_sequence<kCmdVariantCount>{});
}

}  // namespace
}  // namespace talvo_browser::core::ipc
