// downloads.json and the page form of a record.

#include <algorithm>

#include "core/downloads/list.h"
#include "core/downloads/names.h"
#include "core/json/reader.h"
#include "core/json/record.h"
#include "core/json/writer.h"
#include "core/paths/store.h"
#include "core/unicode.h"

namespace talvo_browser::core::downloads {
namespace {

// The ten keys that are read back; the others ("speed", "missing", "recent") are passed over.
const json::Record<Download>& stored_record() {
  // Built on the first call and shared by all later ones; the language makes this first
  // initialisation thread-safe.
  static const json::Record<Download> record(
      "struct Download", {json::with_default<&Download::id>("id"), json::with_default<&Download::url>("url"),
                          json::with_default<&Download::path>("path"), json::with_default<&Download::file>("file"),
                          json::with_default<&Download::received>("received"),
                          json::with_default<&Download::total>("total"),
                          json::with_default<&Download::state>("state"),
                          json::with_default<&Download::error>("error"),
                          json::with_default<&Download::started>("started"),
                          json::with_default<&Download::ended>("ended")});
  return record;
}

// Paths and addresses may hold bytes that are not UTF-8; one such record must not make the
// whole list unwritable.
std::string text_of(const std::string& s) { return unicode::is_valid_utf8(s) ? s : unicode::lossy_utf8(s); }

// The text as it is, or (the slow path, once the writer refused ill-formed UTF-8) repaired.
struct Text {
  // False on the first pass of saved_records, true on the second.
  bool repair;
  json::Writer& operator()(json::Writer& w, std::string_view key, const std::string& s) const {
    return w.member(key, repair ? text_of(s) : s);
  }
};

void write_record(json::Writer& w, const Download& d, Text text) {
  w.begin_object().member("id", d.id);
  text(w, "url", d.url);
  text(w, "path", d.path);
  text(w, "file", d.file);
  w.member("received", d.received).member("total", d.total);
  text(w, "state", d.state);
  text(w, "error", d.error);
  w.member("started", d.started)
      .member("ended", d.ended)
      .member("speed", d.speed)
      .member("missing", d.missing)
      .member("recent", d.recent)
      .end_object();
}

// Any other word, an empty or unknown one included, counts as unfinished, and read turns such a
// record into a failed one.
bool finished_word(std::string_view state) { return state == kDone || state == kFailed || state == kCancelled; }

}  // namespace

// The first pass writes the texts unchecked, and only when finish refuses the result is the whole
// array written again with repaired texts. Private records are left out of both passes.
std::string DownloadList::saved_records() const {
  for (bool repair : {false, true}) {
    json::Writer w(json::Style::Compact);
    w.begin_array();
    for (const Download& d : records_)
      if (!d.is_private) write_record(w, d, Text{repair});
    w.end_array();
    if (auto text = std::move(w).finish()) return std::move(*text);
  }
  // Reached only when the repaired pass was refused too; this is still an array that read accepts.
  return "[]";
}

// A structural error anywhere rejects the whole text, while an unusable record is only left out.
// The states are put right in a second loop, once the whole text has been accepted.
json::Result<DownloadList> DownloadList::read(std::string_view text) {
  json::Reader r(text);
  std::optional<char> next = r.peek();
  if (!next || *next != '[') return std::unexpected(r.unexpected("a sequence"));
  if (auto ok = r.begin_array(); !ok) return std::unexpected(std::move(ok).error());
  DownloadList list;
  json::Reader::Items items;
  for (;;) {
    auto more = r.next_element(items);
    if (!more) return std::unexpected(std::move(more).error());
    if (!*more) break;
    // Reads from the same reader as the loop, so it has to consume exactly one element before
    // next_element is asked again.
    auto record = stored_record().from_text(r);
    if (!record) return std::unexpected(std::move(record).error());
    // Skips rather than stops: records beyond kMaxRecords are still parsed, so the reader reaches
    // the closing bracket that end_array expects, and a syntax error after the limit still fails
    // the read. The first kMaxRecords usable records are the ones kept.
    if (record->id == 0 || record->url.empty() || list.records_.size() >= kMaxRecords) continue;
    list.records_.push_back(std::move(*record));
  }
  if (auto ok = r.end_array(); !ok) return std::unexpected(std::move(ok).error());
  if (auto ok = r.finish(); !ok) return std::unexpected(std::move(ok).error());

  for (Download& d : list.records_) {
    // A transfer that was under way when the list was saved does not go on after a load, so it is
    // shown as failed. With started 1700 and ended 0 it gets ended 1700; an end time that is
    // already set stays.
    if (!finished_word(d.state)) {
      d.state = kFailed;
      d.error = kClosedWhileLoading;
      if (d.ended == 0) d.ended = d.started;
    }
    if (d.file.empty()) d.file = file_name_for(d.path, d.url);
  }
  return list;
}

// Drops the error and gives an empty list for unreadable text; use read where the error matters.
DownloadList DownloadList::load(std::string_view text) {
  auto list = read(text);
  return list ? std::move(*list) : DownloadList{};
}

// Carries the same keys as write_record, but each text is checked and repaired at once, as there
// is no second pass here. Private records are not filtered out.
json::Value download_json(const Download& d) {
  return json::Value{{"id", d.id},
                     {"url", text_of(d.url)},
                     {"path", text_of(d.path)},
                     {"file", text_of(d.file)},
                     {"received", d.received},
                     {"total", d.total},
                     {"state", text_of(d.state)},
                     {"error", text_of(d.error)},
                     {"started", d.started},
                     {"ended", d.ended},
                     {"speed", d.speed},
                     {"missing", d.missing},
                     {"recent", d.recent}};
}

// Hands over read rather than load, so that paths::load_downloads receives the parse error instead
// of an empty list.
DownloadList load_download_list(const std::filesystem::path& data_dir, std::atomic<std::uint64_t>& ids) {
  return paths::load_downloads(data_dir, &DownloadList::read, [](const DownloadList& list) { return list.largest_id(); }, ids);
}

}  // namespace talvo_browser::core::downloads
