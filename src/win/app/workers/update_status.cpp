/*
 * Turns the updater's reports into the status the program shows, and builds the JSON in which
 * pages receive that status, news items and history rows. A report passes through
 * send_update_status, which ends the run if the report is a final one, paces the next check,
 * applies the hold rule, and only then compares the result with `app.update` and replaces it. The
 * shells are marked only for a visible change, while the internal pages are sent every report.
 */
#include "win/app/workers/update_status.h"

#include <algorithm>
#include <array>
#include <limits>

#include "win/app/chrome/messages.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {
namespace {

using core::json::Value;

// Indexed by the numeric value of UpdatePhase, so the words must stay in the order of its
// enumerators.
constexpr std::array<std::string_view, 8> kPhaseWords = {"idle",  "checking", "available", "downloading",
                                                         "ready", "upToDate", "error",     "unsupported"};

// The phases that count as a successful check: they stamp the check time and reset the failure
// count.
bool reached_manifest(UpdatePhase p) {
  return p == UpdatePhase::Available || p == UpdatePhase::Ready || p == UpdatePhase::UpToDate ||
         p == UpdatePhase::Unsupported;
}

// An offered update stays over a background check that runs or fails; an installed one over
// everything but a new download.
bool held(UpdatePhase shown, UpdatePhase reported) {
  if (shown == UpdatePhase::Available) return reported == UpdatePhase::Checking || reported == UpdatePhase::Error;
  // A second Ready passes, so a newer version installed after the first one takes its place on
  // screen.
  if (shown == UpdatePhase::Ready) return reported != UpdatePhase::Downloading && reported != UpdatePhase::Ready;
  return false;
}

void mark_shells(AppState& app) {
  app.window.ui_dirty = true;
  for (BrowserWindow& w : app.windows) w.ui_dirty = true;
}

}  // namespace

std::string_view update_phase_word(UpdatePhase phase) {
  // A value outside the table reads as "idle" instead of indexing past its end.
  const auto code = static_cast<std::size_t>(phase);
  return code < kPhaseWords.size() ? kPhaseWords[code] : kPhaseWords[0];
}

Value update_status_json(const UpdateStatus& s) {
  return Value{{"phase", update_phase_word(s.phase)},
               {"current", s.current},
               {"version", s.version},
               {"notes", s.notes},
               {"received", s.received},
               {"total", s.total},
               {"message", s.message},
               {"checkedAt", s.checked_at},
               {"manual", s.manual}};
}

Value news_item_json(const NewsItem& item) {
  return Value{{"title", item.title},     {"link", item.link},       {"image", item.image},
               {"source", item.source},   {"summary", item.summary}, {"published", item.published}};
}

Value news_items_json(std::span<const NewsItem> items) {
  Value list = Value::array();
  for (const NewsItem& item : items) list.push_back(news_item_json(item));
  return list;
}

Value history_item_json(const core::history::HistoryItem& item) {
  return Value{
      {"url", item.url}, {"title", item.title}, {"visitCount", item.visit_count}, {"lastVisit", item.last_visit}};
}

Value history_items_json(std::span<const core::history::HistoryItem> items) {
  Value list = Value::array();
  for (const core::history::HistoryItem& item : items) list.push_back(history_item_json(item));
  return list;
}

// For example, 30 of 100 gives 750 / 100 = 7, and 32 of 100 gives 800 / 100 = 8.
std::uint64_t update_progress_step(std::uint64_t received, std::uint64_t total) {
  if (total == 0) return 0;
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(received, std::uint64_t{25}, &product)) product = std::numeric_limits<std::uint64_t>::max();
  return product / total;
}

std::chrono::seconds update_retry_delay(std::uint32_t failures) {
  if (failures <= 1) return std::chrono::seconds(120);
  if (failures == 2) return std::chrono::seconds(600);
  return std::chrono::seconds(3600);
}

void send_update_status(AppState& app, UpdateStatus status, std::optional<std::string> restart_program) {
  const UpdatePhase reported = status.phase;
  // Checking and Downloading are interim reports; any other phase ends the run and lets
  // start_update_check start again.
  if (reported != UpdatePhase::Checking && reported != UpdatePhase::Downloading) {
    app.update_running = false;
    if (reached_manifest(reported)) {
      // A clock before 1970 counts as 0, since the cast would turn a negative time into a huge
      // one.
      app.settings.last_update_check = static_cast<std::uint64_t>(std::max<std::int64_t>(app.clock.now_ms(), 0));
      app.settings_dirty = true;
      app.update_done = true;
      app.update_failures = 0;
    } else if (reported == UpdatePhase::Error) {
      // Stops at the largest value: wrapping round to 0 would bring back the shortest delay.
      if (app.update_failures < std::numeric_limits<std::uint32_t>::max()) ++app.update_failures;
      app.update_not_before = app.clock.monotonic() + update_retry_delay(app.update_failures);
    }
  }

  // Tests the phase still on screen against the reported one. A held report leaves only its check
  // time behind, if that is the later one, so the comparison below finds no visible change.
  if (held(app.update.phase, reported)) {
    const std::uint64_t checked_at = std::max(app.update.checked_at, status.checked_at);
    status = app.update;
    status.checked_at = checked_at;
  }
  // A report without a program keeps the one an earlier report named.
  if (restart_program) app.restart_program = std::move(restart_program);

  // Must run before `app.update` is replaced. Going from 30 % to 31 % stays in step 7 and marks
  // nothing; 32 % reaches step 8 and does.
  const bool visible = status.phase != app.update.phase || status.version != app.update.version ||
                       update_progress_step(status.received, status.total) !=
                           update_progress_step(app.update.received, app.update.total);
  if (visible) mark_shells(app);
  app.update = std::move(status);

  broadcast_to_internal_pages(
      app, Value{{"type", "update"}, {"update", update_status_json(app.update)}, {"autoUpdate", app.settings.auto_update}});
}

}  // namespace talvo_browser::win::app
