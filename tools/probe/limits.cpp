// usage-ops, limit-duration: the usage record of the daily site limits and its texts.

#include <cstdint>
#include <string>

#include "core/json/json.h"
#include "probe.h"
#include "win/limits/usage.h"

namespace talvo_browser::probe {
namespace {

using core::json::Value;
namespace limits = win::limits;

// Reads {"host","minutes"}. Each check protects the next: the key must exist before the const
// index reads it, and the range is tested at 64 bits before narrowing. 4294967295 minutes pass,
// while 4294967296, -5 and 1.5 give nullopt.
std::optional<core::settings::TimeLimit> limit_of(const Value& v) {
  if (!v.is_object() || !v.contains("host") || !v["host"].is_string() || !v.contains("minutes") ||
      !v["minutes"].is_number_unsigned() || v["minutes"].get<std::uint64_t>() > UINT32_MAX) {
    return std::nullopt;
  }
  return core::settings::TimeLimit{v["host"].get<std::string>(), v["minutes"].get<std::uint32_t>()};
}

// One operation's result: a status, null, or the error that stops the run.
std::optional<Value> run_op(limits::Usage& usage, const Value& op) {
  // Every operation starts with a word and a day. The size check comes first because the indexing
  // after it relies on it.
  if (!op.is_array() || op.size() < 2 || !op[0].is_string() || !op[1].is_string()) return std::nullopt;
  const std::string word = op[0].get<std::string>();
  const std::string day = op[1].get<std::string>();
  // Sizes are matched exactly: ["roll", day] runs, but the same word with a third element falls
  // through to the final nullopt.
  if (word == "roll" && op.size() == 2) {
    usage.roll_day(day);
    // A JSON null means the operation ran and has nothing to show; nullopt is what stops the run.
    return Value(nullptr);
  }
  if (word == "skip" && op.size() == 3 && op[2].is_string()) {
    usage.skip_today(day, op[2].get<std::string>());
    return Value(nullptr);
  }
  if (word == "add" && op.size() == 4 && op[2].is_string() && op[3].is_number_unsigned()) {
    usage.add_seconds(day, op[2].get<std::string>(), op[3].get<std::uint64_t>());
    return Value(nullptr);
  }
  // op[2] is not checked here because limit_of does it, and a bad limit stops the run before the
  // usage is touched.
  if (word == "extra" && op.size() == 4 && op[3].is_number_unsigned()) {
    auto limit = limit_of(op[2]);
    if (!limit) return std::nullopt;
    usage.add_extra(day, *limit, op[3].get<std::uint64_t>());
    return Value(nullptr);
  }
  if (word == "status" && op.size() == 3) {
    auto limit = limit_of(op[2]);
    if (!limit) return std::nullopt;
    return limits::limit_status_json(usage.used_today(day, *limit));
  }
  return std::nullopt;
}

// One usage record goes through all operations in order, so a status sees the adds and extras
// listed before it.
Outcome usage_ops(const std::string& input, const std::vector<std::string>&) {
  auto parsed = core::json::parse(input);
  if (!parsed) return refused(parsed.error().text());
  const Value& in = *parsed;
  if (!in.is_object() || !in.contains("ops") || !in["ops"].is_array()) return refused("expected {\"usage\", \"ops\"}");
  limits::Usage usage;
  // Without "usage" the run starts from a default record; a value of another type is refused and
  // not taken as empty.
  if (in.contains("usage")) {
    if (!in["usage"].is_string()) return refused("\"usage\" must be a string");
    usage = limits::Usage::load(in["usage"].get<std::string>());
  }
  Value results = Value::array();
  for (std::size_t i = 0; i < in["ops"].size(); ++i) {
    auto result = run_op(usage, in["ops"][i]);
    // The index counts from 0. Stopping here discards the earlier results and the changed record,
    // so the output is only the error.
    if (!result) return refused("operation " + std::to_string(i) + " not understood");
    results.push_back(std::move(*result));
  }
  // The record is embedded as one JSON string holding its text form, the same shape the "usage"
  // input takes.
  auto text = core::json::to_compact(Value{{"results", std::move(results)}, {"usage", usage.to_text()}});
  if (!text) return refused(text.error().text());
  return {*text};
}

Outcome limit_duration(const std::string& input, const std::vector<std::string>&) {
  auto parsed = core::json::parse(input);
  // Only a non-negative integer passes: 90 is accepted, while -1, 1.5 and "90" are refused.
  if (!parsed || !parsed->is_number_unsigned()) return refused("expected a number of minutes");
  return {limits::duration_text(parsed->get<std::uint64_t>())};
}

}  // namespace

TALVO_PROBE_DOMAIN("usage-ops", usage_ops);
TALVO_PROBE_DOMAIN("limit-duration", limit_duration);

}  // namespace talvo_browser::probe
