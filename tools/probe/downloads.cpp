// download-*: the names of downloaded files, data: addresses, the Internet mark, the list.

#include "args.h"
#include "core/downloads/list.h"
#include "core/downloads/names.h"
#include "core/downloads/pictures.h"
#include "core/downloads/zone.h"
#include "core/hex.h"

namespace talvo_browser::probe {
namespace {

namespace dl = core::downloads;
using core::json::Value;

// Input is [text, text]. A missing or non-text argument reaches file_name_for as empty text, so
// ["a"] asks for the same name as ["a", ""].
Outcome file_name(const std::string& input, const std::vector<std::string>&) {
  return with_args(input, [](const Value& a) { return compact(dl::file_name_for(text_arg(a, 0), text_arg(a, 1))); });
}

Outcome safe_name(const std::string& input, const std::vector<std::string>&) {
  return with_args(input, [](const Value& a) { return compact(dl::safe_file_name(text_arg(a, 0))); });
}

// Unlike its neighbours it takes one JSON string, not an array, and the folder from the command
// line. Any other JSON value counts as an empty name.
Outcome unique_name(const std::string& input, const std::vector<std::string>& args) {
  if (args.empty()) return missing_argument("DIR");
  auto name = json_input(input);
  if (!name) return refused(name.error().text());
  auto path = dl::unique_path(args[0], name->is_string() ? name->get<std::string>() : std::string());
  if (!path) return refused(path.error().chain_form());
  // Only the last path part is printed, as plain text without JSON quotes, so the result does not
  // depend on where DIR lies.
  return {path->filename().string()};
}

// The decoded bytes need not be text, so they are printed as hexadecimal. "none" marks an address
// that does not decode and cannot be mistaken for hexadecimal digits.
Outcome data_url(const std::string& input, const std::vector<std::string>&) {
  return with_args(input, [](const Value& a) -> Outcome {
    auto bytes = dl::decode_data_url(text_arg(a, 0));
    return {bytes ? core::hex::encode(*bytes) : "none"};
  });
}

// The picture's bytes come as hexadecimal in the second argument, because a JSON string cannot
// hold arbitrary bytes. Text that is not valid hexadecimal counts as no bytes.
Outcome image_name(const std::string& input, const std::vector<std::string>&) {
  return with_args(input, [](const Value& a) {
    return compact(dl::image_file_name(text_arg(a, 0), core::hex::decode(text_arg(a, 1)).value_or("")));
  });
}

// Printed as JSON, so line breaks in the text show as escapes and the outcome stays on one line.
Outcome zone(const std::string& input, const std::vector<std::string>&) {
  return with_args(input, [](const Value& a) { return compact(dl::zone_identifier(text_arg(a, 0), text_arg(a, 1))); });
}

Outcome risky(const std::string& input, const std::vector<std::string>&) {
  return with_args(input, [](const Value& a) { return compact(dl::is_risky_type(text_arg(a, 0))); });
}

// Takes the saved list's text directly, not an argument array, and gives back what the list would
// save after loading it.
Outcome list(const std::string& input, const std::vector<std::string>&) {
  return {dl::DownloadList::load(input).saved_records()};
}

// One operation on the list; its result (null for the operations that give none).
Value run_op(dl::DownloadList& list, const Value& op) {
  // An operation is [word, id, ...]. The id is read before the word is looked at, so "clear"
  // simply leaves it unused, and a missing id is 0.
  const std::string word = text_arg(op, 0);
  auto id = number_arg<std::uint64_t>(op, 1);
  if (word == "add") {
    // The last argument is true only for a JSON true at index 7, so an operation with fewer than
    // eight elements adds with false.
    list.add(id, text_arg(op, 2), text_arg(op, 3), number_arg<std::int64_t>(op, 4), number_arg<std::uint64_t>(op, 5),
             number_arg<std::uint64_t>(op, 6), op.size() > 7 && op[7].is_boolean() && op[7].get<bool>());
  } else if (word == "progress") {
    return list.set_progress(id, number_arg<std::int64_t>(op, 2), number_arg<std::int64_t>(op, 3),
                             number_arg<std::uint64_t>(op, 4));
  } else if (word == "state") {
    list.set_state(id, text_arg(op, 2), number_arg<std::uint32_t>(op, 3), text_arg(op, 4),
                   number_arg<std::uint64_t>(op, 5));
  } else if (word == "poll") {
    // The snapshot: {"size"?, "path", "state", "received", "total", "reason", "unreadable"}.
    const Value s = op.size() > 2 && op[2].is_object() ? op[2] : Value::object();
    dl::DownloadSnapshot snapshot;
    // Zero is a known size, while a missing, negative or fractional one leaves file_size at its
    // default.
    if (s.contains("size") && s["size"].is_number_unsigned()) snapshot.file_size = s["size"].get<std::uint64_t>();
    snapshot.path = s.value("path", "");
    snapshot.state = s.value("state", "progress");
    snapshot.received = s.value("received", std::int64_t{0});
    snapshot.total = s.value("total", std::int64_t{0});
    snapshot.reason = s.value("reason", std::uint32_t{0});
    snapshot.unreadable = s.value("unreadable", false);
    // The result goes out as its integer value, so the numbers follow the declaration of poll's
    // result type. The time stands at index 3, after the snapshot.
    return static_cast<int>(list.poll(id, snapshot, number_arg<std::uint64_t>(op, 3)));
  } else if (word == "clear") {
    dl::clear_recent(list);
  } else if (word == "remove") {
    list.remove(id);
  }
  // An unknown word also ends here: it changes nothing and the operations after it still run.
  return nullptr;
}

Outcome ops(const std::string& input, const std::vector<std::string>&) {
  return with_args(input, [](const Value& all) {
    // One list serves the whole run, starting empty, so each operation sees what the earlier ones
    // did.
    dl::DownloadList list;
    Value results = Value::array(), records = Value::array();
    // Each element gives exactly one result, so results line up with the operations by index. An
    // element that is not an array gives null: [["clear"], 5] gives "results":[null,null].
    if (all.is_array())
      for (const Value& op : all) results.push_back(op.is_array() ? run_op(list, op) : Value(nullptr));
    // Read after the last operation, so the records show the final state and not the steps
    // between.
    for (const dl::Download& d : list.records()) records.push_back(dl::download_json(d));
    return compact(Value{{"records", std::move(records)}, {"results", std::move(results)}});
  });
}

}  // namespace

TALVO_PROBE_DOMAIN("download-file-name", file_name);
TALVO_PROBE_DOMAIN("download-safe-name", safe_name);
TALVO_PROBE_DOMAIN("download-unique-name", unique_name);
TALVO_PROBE_DOMAIN("download-data-url", data_url);
TALVO_PROBE_DOMAIN("download-image-name", image_name);
TALVO_PROBE_DOMAIN("download-zone", zone);
TALVO_PROBE_DOMAIN("download-risky", risky);
TALVO_PROBE_DOMAIN("download-list", list);
TALVO_PROBE_DOMAIN("download-ops", ops);

}  // namespace talvo_browser::probe
