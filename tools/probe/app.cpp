// Domains of the application core: "event-label" (the label of an event), "shortcut-action"
// (the action a shortcut name gives), "app-events" (the event names in index order) and
// "window-switch" (the parked list after a window switch).

#include <array>
#include <charconv>
#include <sstream>
#include <utility>

#include "core/clock.h"
#include "win/wiring/loop/loop.h"
#include "win/state/shortcut.h"
#include "win/multiwin/multiwin.h"
#include "probe.h"

namespace talvo_browser::probe {
namespace {

using win::app::AppEvent;
using win::app::LoopEvent;

// The event of kind N with the message text in it, for the kinds that carry one.
template <std::size_t N>
AppEvent app_event_of(const std::string& message) {
  AppEvent e{AppEvent::Kind(std::in_place_index<N>)};
  auto& k = std::get<N>(e.kind);
  if constexpr (requires { k.message = message; }) k.message = message;
  return e;
}

// The event of the kind of that name. Each kind is built by its own small function, looked up by
// its place: building them all in one function (or visiting the variant for each kind) made this
// the costliest unit of the project to compile.
template <std::size_t... I>
std::optional<LoopEvent> app_event(std::string_view name, const std::string& message, std::index_sequence<I...>) {
  static constexpr std::array<AppEvent (*)(const std::string&), sizeof...(I)> kMake{&app_event_of<I>...};
  for (std::size_t n = 0; n < kMake.size(); ++n) {
    if (win::app::app_event_name(n) == name) return std::optional<LoopEvent>(std::in_place, kMake[n](message));
  }
  return std::nullopt;
}

// Searches like app_event, except that each kind is built first, because window_event_name takes a
// kind and not an index. The event found carries window id 1.
template <std::size_t... I>
std::optional<LoopEvent> window_event(std::string_view name, std::index_sequence<I...>) {
  std::optional<LoopEvent> found;
  auto make = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
    platform::WindowEventKind kind(std::in_place_index<N>);
    if (!found && platform::window_event_name(kind) == name) found.emplace(platform::WindowEvent{1, std::move(kind)});
  };
  (make(std::integral_constant<std::size_t, I>()), ...);
  return found;
}

Outcome event_label(const std::string& input, const std::vector<std::string>& args) {
  if (args.empty()) return missing_argument("KIND");
  // Application events are searched before window events, so a name found in both gives the
  // application event. The input text is used only as the message of an application event.
  std::optional<LoopEvent> event =
      args[0] == "end-of-batch"
          ? std::optional<LoopEvent>(platform::EndOfBatch{})
          : app_event(args[0], input, std::make_index_sequence<std::variant_size_v<AppEvent::Kind>>());
  if (!event) event = window_event(args[0], std::make_index_sequence<std::variant_size_v<platform::WindowEventKind>>());
  if (!event) return {"error: no such event kind"};
  return {win::app::event_label(*event)};
}

Outcome shortcut_action(const std::string& input, const std::vector<std::string>&) {
  core::ipc::ShortcutAction a = win::app::shortcut_action(input);
  // The code for no action is printed as a bare 255; any other result is the code and its index.
  if (a.code == win::app::kNoShortcutAction) return {"255"};
  return {fmt::format("{} {}", a.code, a.index)};
}

// A name's position in the comma-separated list, counted from 0, is its variant index.
Outcome app_events(const std::string&, const std::vector<std::string>&) {
  std::string out;
  for (std::size_t i = 0; i < AppEvent::kVariants; ++i) {
    if (i > 0) out += ',';
    out += win::app::app_event_name(i);
  }
  return {out};
}

std::optional<win::app::WindowId> window_id(std::string_view s) {
  win::app::WindowId id = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), id);
  // The whole text has to be the number: "12x", an empty text and a value too large for the type
  // are all refused.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return id;
}

// "current parked,parked,... target"; the parked list may be empty.
Outcome window_switch(const std::string& input, const std::vector<std::string>&) {
  std::string_view text(input);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  // The first and last spaces are the borders: "1 2,3 4" gives current 1, parked "2,3" and target
  // 4. An empty parked list still needs both spaces, as in "1  4"; with a single space the two
  // positions are equal and the input is refused.
  const std::size_t a = text.find(' '), b = text.rfind(' ');
  if (a == std::string_view::npos || a == b) return {"error: expected \"current parked,... target\""};
  auto current = window_id(text.substr(0, a)), target = window_id(text.substr(b + 1));
  if (!current || !target) return {"error: not a window id"};
  core::ManualClock clock;
  win::app::AppState app(clock, win::app::AppProxy());
  app.window.window_id = *current;
  std::string_view parked = text.substr(a + 1, b - a - 1);
  // An empty entry at the start or in the middle is refused as no window id, while a comma at the
  // very end is accepted, since nothing is left to read after it.
  while (!parked.empty()) {
    const std::size_t comma = parked.find(',');
    auto id = window_id(parked.substr(0, comma));
    if (!id) return {"error: not a window id"};
    app.windows.emplace_back(clock, *id);
    parked = comma == std::string_view::npos ? std::string_view() : parked.substr(comma + 1);
  }
  // The switch works on `app` itself, so the current window and the parked list printed below are
  // read only after it. The first word printed is what the call returned.
  const bool current_now = win::multiwin::activate_window(app, *target);
  std::string out = fmt::format("{} {} ", current_now ? "true" : "false", app.window.window_id);
  for (std::size_t i = 0; i < app.windows.size(); ++i) out += fmt::format("{}{}", i > 0 ? "," : "", app.windows[i].window_id);
  return {out};
}

}  // namespace

TALVO_PROBE_DOMAIN("event-label", event_label);
TALVO_PROBE_DOMAIN("shortcut-action", shortcut_action);
TALVO_PROBE_DOMAIN("app-events", app_events);
TALVO_PROBE_DOMAIN("window-switch", window_switch);

}  // namespace talvo_browser::probe
