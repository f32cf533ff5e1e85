// media-*: the order of media sessions, and media offers with their names and qualities.

#include "args.h"
#include "core/ipc/content_msg.h"
#include "core/media/order.h"
#include "core/mediafile/merge.h"

namespace talvo_browser::probe {
namespace {

namespace mf = core::mediafile;
using core::json::Value;

// Parts of the wrong shape are skipped, not refused: a non-numeric id in "recency" is left out,
// and a missing list leaves its container empty.
Outcome order(const std::string& input, const std::vector<std::string>&) {
  return with_args(input, [](const Value& in) {
    std::vector<std::uint64_t> recency;
    core::media::Sessions sessions;
    if (in.is_object() && in.contains("recency") && in["recency"].is_array())
      for (const Value& id : in["recency"])
        if (id.is_number_unsigned()) recency.push_back(id.get<std::uint64_t>());
    // JSON keys are text, so each session id is turned back into a number: {"7": true} marks
    // session 7 as playing. A value that is not a boolean still creates the session, as not
    // playing.
    if (in.is_object() && in.contains("playing") && in["playing"].is_object())
      for (const auto& [id, on] : in["playing"].items())
        sessions[std::stoull(id)].playing = on.is_boolean() && on.get<bool>();
    // Gets the same two containers as the full ordering, so the two results can be compared; no
    // top session is written as null.
    auto top = core::media::top_session(recency, sessions);
    return compact(Value{{"order", core::media::ordered_sessions(recency, sessions)},
                         {"top", top ? Value(*top) : Value(nullptr)}});
  });
}

Outcome quality_height(const std::string& input, const std::vector<std::string>&) {
  return with_args(input, [](const Value& a) { return compact(mf::quality_height(text_arg(a, 0))); });
}

// Takes two texts and a number by position and writes the pair as a two-element array, height
// first and label second.
Outcome quality(const std::string& input, const std::vector<std::string>&) {
  return with_args(input, [](const Value& a) {
    auto [height, label] = mf::media_quality(text_arg(a, 0), text_arg(a, 1), number_arg<std::uint32_t>(a, 2));
    return compact(Value::array({height, label}));
  });
}

Outcome file_name(const std::string& input, const std::vector<std::string>&) {
  return with_args(input, [](const Value& a) { return compact(mf::media_file_name(text_arg(a, 0), text_arg(a, 1))); });
}

Outcome name_key(const std::string& input, const std::vector<std::string>&) {
  return with_args(input, [](const Value& a) { return compact(mf::media_name_key(text_arg(a, 0))); });
}

Outcome can_save(const std::string& input, const std::vector<std::string>&) {
  return with_args(input, [](const Value& a) { return compact(mf::can_save(text_arg(a, 0), text_arg(a, 1))); });
}

// Each report is read as the page's message would be (its fields beside the tag); one the
// message reader refuses gives the mark null.
Outcome offers(const std::string& input, const std::vector<std::string>&) {
  // The list of offers lives across the whole loop, so each report is merged into what the earlier
  // ones left and the order of "reports" matters. Marks get one entry for each report; the offers
  // are written once, after the last merge, and their count can differ.
  return with_args(input, [](const Value& in) {
    std::vector<mf::MediaOffer> list;
    Value marks = Value::array(), written = Value::array();
    const std::string page = in.is_object() && in.contains("page") && in["page"].is_string() ? in["page"].get<std::string>() : "";
    if (in.is_object() && in.contains("reports") && in["reports"].is_array()) {
      // Copied on purpose: the tag is written into the report below, and the input is const.
      for (Value report : in["reports"]) {
        std::optional<core::ipc::ContentMsg> msg;
        if (report.is_object()) {
          // Overwrites a "t" the report may already carry, so the reader below is given this
          // message kind whatever the input said.
          report["t"] = "mediaFound";
          // Goes through text so that the real message reader judges the fields. If the report
          // cannot be written as text, msg stays empty and the mark is null.
          if (auto text = core::json::to_compact(report)) msg = core::ipc::parse_content_msg(*text);
        }
        // Points into msg, so it is valid only within this round of the loop.
        auto* found = msg ? std::get_if<core::ipc::ContentMsg::MediaFound>(&msg->value) : nullptr;
        marks.push_back(found ? Value(mf::merge_media_report(list, *found, page)) : Value(nullptr));
      }
    }
    for (const mf::MediaOffer& offer : list) written.push_back(mf::offer_json(offer));
    return compact(Value{{"marks", std::move(marks)}, {"offers", std::move(written)}});
  });
}

}  // namespace

TALVO_PROBE_DOMAIN("media-order", order);
TALVO_PROBE_DOMAIN("media-quality-height", quality_height);
TALVO_PROBE_DOMAIN("media-quality", quality);
TALVO_PROBE_DOMAIN("media-file-name", file_name);
TALVO_PROBE_DOMAIN("media-name-key", name_key);
TALVO_PROBE_DOMAIN("media-can-save", can_save);
TALVO_PROBE_DOMAIN("media-offers", offers);

}  // namespace talvo_browser::probe
