/*
 * Carries the program over from a run that ended badly. begin_recovery records the new run and,
 * after an unclean exit, switches off the feature in use at the time and gathers a notice with the
 * crash report from the log. recovery_message turns the notice kept in the state into JSON for the
 * internal pages. The crashed session's tabs wait in a file of their own:
 * set_crashed_session_aside writes it, and restore_crashed_session reopens its web pages and
 * removes it.
 */
#include "win/app/tabs/recovery.h"

#include <charconv>

#include "core/files.h"
#include "core/log/log.h"
#include "core/omnibox.h"
#include "core/paths/paths.h"
#include "core/runstate.h"
#include "core/settings/store.h"
#include "core/unicode.h"
#include "core/version.h"
#include "win/state/fwd.h"
#include "win/app/chrome/messages.h"
#include "win/app/tabs/tabs.h"

namespace talvo_browser::win::app {

namespace {

// The line break ties both markers to the start of a line. This one also needs a space after the
// fifth sign; kNextSection does not, so a section ends at any later line that opens with five
// signs.
constexpr std::string_view kSectionStart = "\n===== ";
constexpr std::string_view kNextSection = "\n=====";

// The version text of the installed engine, or nothing.
std::optional<std::string> runtime_version(const platform::WebEngine& engine) {
  Result<platform::RuntimeInfo> info = engine.runtime();
  if (!info) return std::nullopt;
  return info->engine_version;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trim_chars(std::string_view s, std::string_view chars) {
  while (!s.empty() && chars.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && chars.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

// Writes the names for the log line without escaping them, which is enough for the fixed words of
// switch_off. No names give [].
std::string quoted_list(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ",";
    out += "\"" + names[i] + "\"";
  }
  return out + "]";
}

// Switches off the feature the risk word guards; its name, or nothing.
std::optional<std::string> switch_off(core::settings::Settings& s, std::string_view risk,
                                      const platform::WebEngine& engine) {
  // A flag that is already off gives nothing, so the caller neither reports it nor saves the
  // settings for it.
  auto off = [](bool& flag, std::string_view name) -> std::optional<std::string> {
    if (!flag) return std::nullopt;
    flag = false;
    return std::string(name);
  };
  if (risk == core::runstate::kRiskPreview) return off(s.tab_previews, "tabPreviews");
  if (risk == core::runstate::kRiskCapture) return off(s.thumbnails, "thumbnails");
  if (risk == core::runstate::kRiskMemory) return off(s.tab_memory, "tabMemory");
  if (risk == core::runstate::kRiskFrames) {
    // Page frames are tied to an engine version instead of a flag: page_frames_switch compares it
    // with the installed one, so an engine update lifts the block.
    s.frames_off_runtime = runtime_version(engine).value_or("");
    return std::string("pageFrames");
  }
  return std::nullopt;
}

// A session holds its main window in its own fields and the further ones in windows. This puts
// them in one list, main window first.
std::vector<core::tabs::SavedWindow> as_windows(const core::tabs::SavedSession& s) {
  std::vector<core::tabs::SavedWindow> out;
  core::tabs::SavedWindow main;
  main.tabs = s.tabs;
  main.groups = s.groups;
  main.active = s.active;
  main.collapsed_profiles = s.collapsed_profiles;
  main.split = s.split;
  out.push_back(std::move(main));
  out.insert(out.end(), s.windows.begin(), s.windows.end());
  return out;
}

}  // namespace

// Takes the last section of the log, and nothing if its stamp is unreadable or below since. With
// since 1600, a header "===== 1700 crash =====" followed by the line "text" gives "1700 crash", a
// line break and "text", which is then shortened; with since 1800 it gives nothing.
std::optional<std::string> crash_report_from_log(std::string_view log, std::uint64_t since) {
  if (!core::unicode::is_valid_utf8(log)) return std::nullopt;
  const std::size_t at = log.rfind(kSectionStart);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t header_start = at + 1;
  const std::size_t header_end = log.find('\n', header_start);
  if (header_end == std::string_view::npos) return std::nullopt;
  const std::string_view header = log.substr(header_start, header_end - header_start);

  std::string_view words = header;
  while (!words.empty() && words.front() == '=') words.remove_prefix(1);
  while (!words.empty() && is_space(words.front())) words.remove_prefix(1);
  std::size_t word_end = 0;
  while (word_end < words.size() && !is_space(words[word_end])) ++word_end;
  std::string_view stamp_text = words.substr(0, word_end);
  // from_chars does not accept a leading plus sign, so one is taken off first.
  if (stamp_text.starts_with('+')) stamp_text.remove_prefix(1);
  std::uint64_t stamp = 0;
  auto [end, ec] = std::from_chars(stamp_text.data(), stamp_text.data() + stamp_text.size(), stamp);
  // The number must fill the whole word: "1700x" stops early and is refused, and a value too large
  // for 64 bits sets ec.
  if (stamp_text.empty() || ec != std::errc{} || end != stamp_text.data() + stamp_text.size()) return std::nullopt;
  if (stamp < since) return std::nullopt;

  // A header that ends the log leaves an empty body, since substr allows a start equal to the
  // size.
  std::string_view body = log.substr(header_end + 1);
  if (std::size_t next = body.find(kNextSection); next != std::string_view::npos) body = body.substr(0, next);
  while (!body.empty() && is_space(body.back())) body.remove_suffix(1);
  std::string report(trim_chars(header, "= "));
  report += "\n";
  report += body;
  return core::runstate::shorten_crash_report(std::move(report));
}

RecoveryStart begin_recovery(const std::filesystem::path& data_dir, core::settings::Settings& settings,
                             const platform::WebEngine& engine, const core::Clock& clock) {
  const core::runstate::RunStart run = core::runstate::begin_run(core::runstate::path(data_dir), clock);
  RecoveryStart r;
  r.crashed = run.unclean_exit;
  r.safe_mode = run.safe_mode;
  r.unclean = run.current.unclean;
  r.old_started = run.previous.started;
  // After a clean exit the settings stay untouched, and the log is not read.
  if (!r.crashed) return r;
  r.old_risk = run.previous.risk;

  std::vector<std::string> disabled;
  if (auto name = switch_off(settings, r.old_risk, engine)) disabled.push_back(std::move(*name));
  // A failed save is ignored; the switch still holds for this run because settings is the caller's
  // own object.
  if (!disabled.empty()) (void)core::settings::save(data_dir, settings);

  std::optional<std::string> report;
  if (auto log = core::files::read_all(core::paths::logs_dir(data_dir) / "talvo.log")) {
    // The previous run's start is the lower bound, so a report left by an older run is not shown
    // as this crash.
    report = crash_report_from_log(*log, r.old_started);
  }
  // Logged before the notice is built, because disabled and report are moved into it.
  core::log::warn(kLogTarget,
                  "lần chạy trước kết thúc bất thường (đang làm: {}, liên tiếp: {}, có báo cáo lỗi: {}); tắt: {}; "
                  "chế độ an toàn: {}",
                  r.old_risk, r.unclean, report.has_value(), quoted_list(disabled), r.safe_mode);
  // An unclean exit that switched nothing off, left no report and did not lead to safe mode gives
  // no notice, though crashed stays true.
  if (!disabled.empty() || report || r.safe_mode) {
    r.notice = RecoveryNotice{std::move(disabled), std::move(report), r.old_risk, r.safe_mode};
  }
  return r;
}

PageFrames page_frames_switch(const core::settings::Settings& settings, const platform::WebEngine& engine) {
  if (settings.frames_off_runtime.empty()) return PageFrames::NotYet;
  std::optional<std::string> now = runtime_version(engine);
  // Off needs an exact match: a stored "120.0" against an installed "121.0" gives NotYet, as does
  // a version that cannot be read.
  return now && *now == settings.frames_off_runtime ? PageFrames::Off : PageFrames::NotYet;
}

namespace {

// A web page worth reopening: http or https, not one of the program's own pages.
bool saved_web_address(std::string_view url) {
  return (url.starts_with("http://") || url.starts_with("https://")) && !core::omnibox::is_internal_url(url);
}

// Counts over the main window's tabs and those of the further windows; keep narrows the choice
// before the address is tested.
template <class Keep>
std::uint64_t count_saved(const core::tabs::SavedSession& session, Keep&& keep) {
  std::uint64_t n = 0;
  auto count = [&](const std::vector<core::tabs::SavedTab>& tabs) {
    for (const core::tabs::SavedTab& t : tabs) {
      if (keep(t) && saved_web_address(t.url)) ++n;
    }
  };
  count(session.tabs);
  for (const core::tabs::SavedWindow& w : session.windows) count(w.tabs);
  return n;
}

}  // namespace

// Pinned tabs are left out, so a session with nothing but pinned web pages counts as zero in
// set_crashed_session_aside.
std::uint64_t count_restorable_tabs(const core::tabs::SavedSession& session) {
  return count_saved(session, [](const core::tabs::SavedTab& t) { return !t.pinned; });
}

// Pinned tabs count here, matching restore_crashed_session, which reopens them too.
std::uint64_t count_saved_web_tabs(const core::tabs::SavedSession& session) {
  return count_saved(session, [](const core::tabs::SavedTab&) { return true; });
}

std::uint64_t restore_crashed_session(AppState& app) {
  const std::filesystem::path crashed = core::tabs::crashed_session_file(app.data_dir);
  const core::tabs::SavedSession session = core::tabs::load_session(crashed);
  std::uint64_t opened = 0;
  auto reopen = [&](const std::vector<core::tabs::SavedTab>& tabs) {
    for (const core::tabs::SavedTab& t : tabs) {
      if (!saved_web_address(t.url)) continue;
      const std::optional<std::string> profile = t.profile.empty() ? std::nullopt : std::optional(t.profile);
      // Tabs open in the background, not private and without an opener. Only address and profile
      // are passed on, so pins and groups do not come back; an id of 0 is not counted.
      if (open_tab(app, t.url, profile, false, std::nullopt, false)) ++opened;
    }
  };
  reopen(session.tabs);
  for (const core::tabs::SavedWindow& w : session.windows) reopen(w.tabs);
  core::log::info("talvo_browser::win::commands", "khôi phục {} tab sau sự cố", opened);
  std::error_code ec;
  // Removed before the broadcast, so that the message built there finds no file and reports 0
  // restorable tabs. The error code keeps a failed removal from throwing.
  std::filesystem::remove(crashed, ec);
  app.session_dirty = true;
  broadcast_recovery(app);
  return opened;
}

core::json::Value recovery_message(const AppState& app) {
  const std::optional<RecoveryNotice>& notice = app.recovery;
  core::json::Value disabled = core::json::Value::array();
  // Stays null in the message when there is no notice or the notice has no report.
  core::json::Value report = nullptr;
  if (notice) {
    for (const std::string& name : notice->disabled) disabled.push_back(name);
    if (notice->report) report = *notice->report;
  }
  std::error_code ec;
  const std::filesystem::path crashed = core::tabs::crashed_session_file(app.data_dir);
  // The file is read anew for each message; when it is absent or cannot be checked the count is 0.
  const std::uint64_t restorable =
      std::filesystem::exists(crashed, ec) ? count_saved_web_tabs(core::tabs::load_session(crashed)) : 0;
  const core::settings::Settings& s = app.settings;
  // Here crashed means that a notice exists. pageFrames is true only while no engine version is
  // stored, whatever version is installed now.
  return core::json::Value{
      {"crashed", notice.has_value()},
      {"disabled", std::move(disabled)},
      {"features",
       {{"pageFrames", s.frames_off_runtime.empty()},
        {"tabMemory", s.tab_memory},
        {"tabPreviews", s.tab_previews},
        {"thumbnails", s.thumbnails}}},
      {"logDir", core::paths::logs_dir(app.data_dir).string()},
      {"report", std::move(report)},
      {"restorable", restorable},
      {"safeMode", app.safe_mode},
      {"type", "recovery"},
      {"version", core::kVersion},
  };
}

void broadcast_recovery(AppState& app) { broadcast_to_internal_pages(app, recovery_message(app)); }

// Keeps tabs from an earlier crash that were not restored yet. If only the old file has restorable
// tabs it is left as it is; if both have some they are merged; otherwise the new session replaces
// it. False means that saving failed.
bool set_crashed_session_aside(const core::tabs::SavedSession& session, const std::filesystem::path& crashed_file) {
  core::tabs::SavedSession kept = core::tabs::load_session(crashed_file);
  const bool old_has_tabs = count_restorable_tabs(kept) > 0;
  const bool new_has_tabs = count_restorable_tabs(session) > 0;
  if (old_has_tabs && !new_has_tabs) return true;
  core::tabs::SavedSession copy = session;
  if (old_has_tabs) {
    // The old main window becomes a further window of the new session. An old session with one
    // further window adds two, so a new one with two ends up with four.
    for (core::tabs::SavedWindow& w : as_windows(kept)) copy.windows.push_back(std::move(w));
  }
  return core::tabs::save_session(crashed_file, copy).has_value();
}

}  // namespace talvo_browser::win::app
