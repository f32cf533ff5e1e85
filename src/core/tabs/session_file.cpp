// session.json: the records of the saved session in their file form.

#include <cmath>

#include "core/paths/store.h"
#include "core/tabs/session.h"

namespace talvo_browser::core::tabs {

namespace j = json;

// Built on the first call and shared by later ones, so the returned reference stays valid. `space`
// needs its default because write_tab leaves the key out when it is 0.
const j::Record<SavedTab>& json_record(const SavedTab*) {
  static const j::Record<SavedTab> record("struct SavedTab", {
      j::required<&SavedTab::profile>("profile"),
      j::required<&SavedTab::url>("url"),
      j::with_default<&SavedTab::title>("title"),
      j::with_default<&SavedTab::pinned>("pinned"),
      j::with_default<&SavedTab::group>("group"),
      j::with_default<&SavedTab::space>("space"),
  });
  return record;
}

// Only `collapsed` may be missing; a group lacking one of the other members is a read error.
const j::Record<TabGroup>& json_record(const TabGroup*) {
  static const j::Record<TabGroup> record("struct TabGroup", {
      j::required<&TabGroup::id>("id"),
      j::required<&TabGroup::profile>("profile"),
      j::required<&TabGroup::name>("name"),
      j::required<&TabGroup::color>("color"),
      j::with_default<&TabGroup::collapsed>("collapsed"),
  });
  return record;
}

// Serves both directions, since write_tab_part writes the pair through this table too. Every
// member is required, so half a pair is an error and not a pair that points at tab 0.
const j::Record<SavedSplit>& json_record(const SavedSplit*) {
  static const j::Record<SavedSplit> record("struct SavedSplit", {
      j::required<&SavedSplit::a>("a"),
      j::required<&SavedSplit::b>("b"),
      j::required<&SavedSplit::ratio>("ratio"),
  });
  return record;
}

namespace {

// The members every saved window has, first in both records.
template <class R>
std::vector<j::Field<R>> tab_part_fields() {
  // SavedWindow and SavedSession declare these members separately, so both must keep the same
  // member names for this to compile. `split` has to be optional for the reader because the writer
  // omits it when there is no pair.
  return {
      j::with_default<&R::tabs>("tabs"),
      j::with_default<&R::groups>("groups"),
      j::with_default<&R::active>("active"),
      j::with_default<&R::collapsed_profiles>("collapsedProfiles"),
      j::with_default<&R::split>("split"),
  };
}

// Takes `a` by value, so the shared fields can be extended in place and handed back.
template <class R>
std::vector<j::Field<R>> joined(std::vector<j::Field<R>> a, std::initializer_list<j::Field<R>> b) {
  a.insert(a.end(), b);
  return a;
}

}  // namespace

// The frame is written for every further window, yet a record without it still reads, with zeros
// and not maximized.
const j::Record<SavedWindow>& json_record(const SavedWindow*) {
  static const j::Record<SavedWindow> record(
      "struct SavedWindow", joined(tab_part_fields<SavedWindow>(), {
                                j::with_default<&SavedWindow::x>("x"),
                                j::with_default<&SavedWindow::y>("y"),
                                j::with_default<&SavedWindow::width>("width"),
                                j::with_default<&SavedWindow::height>("height"),
                                j::with_default<&SavedWindow::maximized>("maximized"),
                            }));
  return record;
}

namespace {

// Used for reading only. `windows` needs its default because write_saved_session leaves the key
// out when the main window is the only one.
const j::Record<SavedSession>& session_record() {
  static const j::Record<SavedSession> record(
      "struct SavedSession",
      joined(tab_part_fields<SavedSession>(), {j::with_default<&SavedSession::windows>("windows")}));
  return record;
}

void write_tab(j::Writer& w, const SavedTab& t) {
  w.begin_object()
      .member("profile", t.profile)
      .member("url", t.url)
      .member("title", t.title)
      .member("pinned", t.pinned)
      .member("group", t.group);
  // A missing key reads back as 0, so leaving it out loses nothing.
  if (t.space != 0) w.member("space", t.space);
  w.end_object();
}

// Opens the record's object and writes the members every window has.
template <class R>
void write_tab_part(j::Writer& w, const R& part) {
  // The object is left open on return: the caller adds its own members and must then call
  // end_object, or the text is incomplete.
  w.begin_object().key("tabs").begin_array();
  for (const SavedTab& t : part.tabs) write_tab(w, t);
  w.end_array().key("groups");
  j::Codec<std::vector<TabGroup>>::write(w, part.groups);
  w.member("active", part.active).member("collapsedProfiles", part.collapsed_profiles);
  if (part.split) {
    // A ratio that is not finite would be written as null, which no reader takes: the
    // whole session would be set aside at the next start.
    SavedSplit split = *part.split;
    if (!std::isfinite(split.ratio)) split.ratio = 0.5;
    w.key("split");
    // The address only selects the overload for SavedSplit; the values written come from the
    // corrected copy.
    json_record(&split).write(w, split);
  }
}

}  // namespace

// The main window's part forms the root object itself, and the other windows become elements of
// `windows`, each closed inside the loop. The root is closed last, whether or not that array was
// written.
void write_saved_session(j::Writer& w, const SavedSession& session) {
  write_tab_part(w, session);
  if (!session.windows.empty()) {
    w.key("windows").begin_array();
    for (const SavedWindow& window : session.windows) {
      write_tab_part(w, window);
      w.member("x", window.x)
          .member("y", window.y)
          .member("width", window.width)
          .member("height", window.height)
          .member("maximized", window.maximized)
          .end_object();
    }
    w.end_array();
  }
  w.end_object();
}

json::Result<std::string> serialize_saved_session(const SavedSession& session) {
  j::Writer w(j::Style::Pretty);
  write_saved_session(w, session);
  return std::move(w).finish();
}

json::Result<SavedSession> parse_saved_session(std::string_view text) {
  j::Reader in(text);
  auto session = session_record().from_text(in);
  if (!session) return session;
  // Asked only after the record was read, so an earlier error is the one reported. A failure here
  // discards the session already read.
  if (auto end = in.finish(); !end) return std::unexpected(std::move(end).error());
  return session;
}

// The fallback is an empty session, so the caller cannot tell from the result whether the file was
// missing, unreadable or held no tabs.
SavedSession load_session(const std::filesystem::path& file) {
  return paths::load_json(file, parse_saved_session, SavedSession{});
}

// Passes the same writer that serialize_saved_session uses, so the omitted keys and the corrected
// ratio apply to the stored file as well.
Result<void> save_session(const std::filesystem::path& file, const SavedSession& session) {
  return paths::save_json(file, session, write_saved_session);
}

std::filesystem::path session_file(const std::filesystem::path& data_dir) { return data_dir / paths::kSessionFile; }
std::filesystem::path crashed_session_file(const std::filesystem::path& data_dir) {
  return data_dir / paths::kCrashedSessionFile;
}

}  // namespace talvo_browser::core::tabs
