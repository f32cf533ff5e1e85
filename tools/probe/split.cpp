// Domains of the keyboard shortcuts and of split view: "shortcut-key" and "shortcut-name"
// (the action of a key chord or of a menu name), "split-panes" (the two panes of a content
// area) and "split-ratio" (the ratio a pointer on the divider gives).

#include <fmt/format.h>

#include <charconv>
#include <limits>
#include <optional>
#include <sstream>

#include "probe.h"
#include "win/state/shortcut.h"
#include "win/state/split_view.h"

namespace talvo_browser::probe {
namespace {

std::string action_text(core::ipc::ShortcutAction a) {
  if (a.code == win::app::kNoShortcutAction) return "255";
  return fmt::format("{} {}", a.code, a.index);
}

// Whitespace-separated numbers, exactly `n` of them.
std::optional<std::vector<double>> numbers(const std::string& input, std::size_t n) {
  std::istringstream in(input);
  std::vector<double> out;
  std::string word;
  while (in >> word) {
    if (word == "nan" || word == "NaN") {
      out.push_back(std::numeric_limits<double>::quiet_NaN());
      continue;
    }
    double v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    out.push_back(v);
  }
  if (out.size() != n) return std::nullopt;
  return out;
}

// "KEY CTRL SHIFT ALT": the virtual key and three 0/1 flags.
Outcome shortcut_key(const std::string& input, const std::vector<std::string>&) {
  std::istringstream in(input);
  std::uint32_t key = 0;
  int ctrl = 0, shift = 0, alt = 0;
  if (!(in >> key >> ctrl >> shift >> alt)) return {"error: expected \"KEY CTRL SHIFT ALT\""};
  return {action_text(win::app::shortcut_for_key(key, ctrl != 0, shift != 0, alt != 0))};
}

Outcome shortcut_name(const std::string& input, const std::vector<std::string>&) {
  return {action_text(win::app::shortcut_by_name(input))};
}

// "x0 y0 W H ratio" gives "x y w h x y w h": the left pane, then the right one.
Outcome split_panes(const std::string& input, const std::vector<std::string>&) {
  const auto n = numbers(input, 5);
  if (!n) return {"error: expected \"x0 y0 W H ratio\""};
  const auto& v = *n;
  const win::split::Panes p = win::split::panes({v[0], v[1], v[2], v[3]}, v[4]);
  return {fmt::format("{} {} {} {} {} {} {} {}", p.left.x, p.left.y, p.left.width, p.left.height, p.right.x,
                      p.right.y, p.right.width, p.right.height)};
}

// "x0 W x" gives the ratio, or "none" when x is not a number.
Outcome split_ratio(const std::string& input, const std::vector<std::string>&) {
  const auto n = numbers(input, 3);
  if (!n) return {"error: expected \"x0 W x\""};
  const auto r = win::split::ratio_at((*n)[0], (*n)[1], (*n)[2]);
  if (!r) return {"none"};
  return {fmt::format("{}", *r)};
}

}  // namespace

TALVO_PROBE_DOMAIN("shortcut-key", shortcut_key);
TALVO_PROBE_DOMAIN("shortcut-name", shortcut_name);
TALVO_PROBE_DOMAIN("split-panes", split_panes);
TALVO_PROBE_DOMAIN("split-ratio", split_ratio);

}  // namespace talvo_browser::probe
