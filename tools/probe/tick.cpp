// request-time-report (the tick's warning about the request filter's time) and measure-window
// (the rectangle the session keeps of a window).

#include <fmt/format.h>

#include <charconv>
#include <sstream>

#include "core/clock.h"
#include "core/json/json.h"
#include "probe.h"
#include "win/app/tabs/session.h"
#include "win/wiring/loop/tick.h"
#include "win/content/request_filter.h"

namespace talvo_browser::probe {
namespace {

using core::json::Value;

// stdin: "count total_us window_ms": a window opened window_ms ago, asked as the tick asks.
Outcome request_time_report(const std::string& input, const std::vector<std::string>&) {
  std::istringstream in(input);
  std::uint64_t count = 0, total_us = 0, window_ms = 0;
  if (!(in >> count >> total_us >> window_ms) || count > UINT32_MAX || window_ms > INT64_MAX / 1'000'000) {
    return refused("expected three whole numbers");
  }
  core::ManualClock clock;
  win::content::RequestTimeWindow window{total_us, static_cast<std::uint32_t>(count), clock.monotonic()};
  clock.advance(static_cast<std::int64_t>(window_ms));
  auto text = win::app::request_time_report(window, clock);
  return {text ? *text : "none"};
}

// stdin: {"maximized","minimized","fullscreen","x","y","width","height","scale"}: what the
// toolkit reports (client size in physical pixels); absent flags false, numbers 0, scale 1.
Outcome measure_window(const std::string& input, const std::vector<std::string>&) {
  auto parsed = core::json::parse(input);
  if (!parsed) return refused(parsed.error().text());
  const Value& v = *parsed;
  if (!v.is_object()) return refused("expected an object");
  auto flag = [&](const char* key) { return v.contains(key) && v.at(key).is_boolean() && v.at(key).get<bool>(); };
  auto number = [&](const char* key, double fallback) {
    return v.contains(key) && v.at(key).is_number() ? v.at(key).get<double>() : fallback;
  };
  win::app::WindowReads r{.maximized = flag("maximized"), .minimized = flag("minimized"), .fullscreen = flag("fullscreen")};
  r.outer = {static_cast<std::int32_t>(number("x", 0)), static_cast<std::int32_t>(number("y", 0))};
  r.client = {static_cast<std::int32_t>(number("width", 0)), static_cast<std::int32_t>(number("height", 0))};
  r.scale = number("scale", 1);
  const core::settings::WindowState m = win::app::measure(r);
  return {fmt::format("{} {} {} {} {}", m.x, m.y, m.width, m.height, m.maximized)};
}

}  // namespace

TALVO_PROBE_DOMAIN("request-time-report", request_time_report);
TALVO_PROBE_DOMAIN("measure-window", measure_window);

}  // namespace talvo_browser::probe
