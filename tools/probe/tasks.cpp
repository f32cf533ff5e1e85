// task-rows: the task report's rows and totals over plain records.

#include "args.h"
#include "win/tasks/report.h"

namespace talvo_browser::probe {
namespace {

using core::json::Value;
namespace tasks = win::tasks;

// Returns a reference into the input, or to one shared empty array, so the loops below need no
// checks and copy nothing. The fallback is static because a reference to a local would dangle; a
// result taken from the input lives only as long as that input.
const Value& list(const Value& in, const char* key) {
  static const Value empty = Value::array();
  return in.is_object() && in.contains(key) && in[key].is_array() ? in[key] : empty;
}

template <class T>
T number(const Value& o, const char* key) {
  // A missing or non-numeric field gives T{}, so the result cannot tell an absent number from a
  // written 0.
  return o.is_object() && o.contains(key) && o[key].is_number() ? o[key].get<T>() : T{};
}

std::string text(const Value& o, const char* key) {
  return o.is_object() && o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : std::string();
}

// Only a JSON true counts; 1 and "true" both read as false.
bool flag(const Value& o, const char* key) { return o.is_object() && o.contains(key) && o[key].is_boolean() && o[key].get<bool>(); }

Outcome rows(const std::string& input, const std::vector<std::string>&) {
  return with_args(input, [](const Value& in) {
    std::vector<tasks::ProcessRecord> records;
    for (const Value& r : list(in, "records")) {
      // An entry that is not an object still yields a record, with pid 0, memory 0 and an empty
      // kind, because the helpers fall back instead of failing.
      tasks::ProcessRecord rec{.pid = number<std::uint32_t>(r, "pid"), .kind = text(r, "kind"),
                               .memory = number<std::uint64_t>(r, "memory")};
      for (const Value& f : list(r, "frameIds")) {
        // Frame ids of another type are dropped and not replaced by 0: [7, "x", -2, 9] leaves 7
        // and 9. The embeds below differ, as a malformed one stays in the list with default
        // fields.
        if (f.is_number_unsigned()) rec.frame_ids.push_back(f.get<std::uint32_t>());
      }
      for (const Value& e : list(r, "embeds")) rec.embeds.push_back({number<std::uint32_t>(e, "topFrameId"), text(e, "host")});
      records.push_back(std::move(rec));
    }
    std::vector<tasks::TaskTab> tabs;
    for (const Value& t : list(in, "tabs")) {
      tabs.push_back({.title = text(t, "title"), .host = text(t, "host"), .id = number<std::uint64_t>(t, "id"),
                      .sleeping = flag(t, "sleeping"), .unresponsive = flag(t, "unresponsive"),
                      .crashed = flag(t, "crashed"), .frame_id = number<std::uint32_t>(t, "frameId")});
    }
    std::vector<std::uint32_t> chrome;
    for (const Value& c : list(in, "chrome")) {
      if (c.is_number_unsigned()) chrome.push_back(c.get<std::uint32_t>());
    }
    std::vector<tasks::SideAppEntry> side;
    for (const Value& s : list(in, "side")) side.push_back({number<std::uint32_t>(s, "frameId"), text(s, "name")});
    std::unordered_map<std::uint32_t, float> shares;
    if (in.is_object() && in.contains("shares") && in["shares"].is_object()) {
      // JSON object keys are text, so the pid is converted back to a number: {"412": 12.5} becomes
      // shares[412] = 12.5. A share that is not a number leaves its pid out of the map instead of
      // storing 0.
      for (const auto& [pid, share] : in["shares"].items()) {
        if (share.is_number()) shares[static_cast<std::uint32_t>(std::stoul(pid))] = share.get<float>();
      }
    }
    const tasks::TaskRows out = tasks::process_rows(records, tabs, chrome, side, shares);
    Value written = Value::array();
    // Rows are written in the order process_rows returns them, so the output shows its ordering
    // too.
    for (const tasks::TaskRow& r : out.rows) written.push_back(tasks::task_row_json(r));
    return compact(Value{{"rows", std::move(written)}, {"totals", tasks::task_totals_json(out.totals)}});
  });
}

}  // namespace

TALVO_PROBE_DOMAIN("task-rows", rows);

}  // namespace talvo_browser::probe
