#pragma once
// What start-up learns from the way the previous run ended: the crash count and safe mode,
// the feature switched off because it was at risk, the crash report from the log, and the
// notice the recovery page shows. (The risk marker the running program sets lies in
// state/risk.h.)

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/settings.h"
#include "core/tabs/session.h"
#include "platform/web_engine.h"
#include "win/state/state.h"

namespace talvo_browser::win::app {

struct RecoveryStart {
  bool crashed = false;
  bool safe_mode = false;
  std::string old_risk;            // empty when not crashed
  std::uint64_t old_started = 0;
  std::uint32_t unclean = 0;       // the new count
  std::optional<RecoveryNotice> notice;
};

// Rewrites the data directory's run-state.json as running, switches off the feature at risk
// (saving the settings when one was), takes the crash report from the log and logs the
// finding.
RecoveryStart begin_recovery(const std::filesystem::path& data_dir, core::settings::Settings& settings,
                             const platform::WebEngine& engine, const core::Clock& clock);

// The report of the log's last crash section when it was written at or after `since`
// (Unix ms), cut to 6000 bytes; nothing for a log that is not UTF-8 or a malformed header.
std::optional<std::string> crash_report_from_log(std::string_view log, std::uint64_t since);

// The page-frames switch for this run: off when the settings turned it off for the engine
// installed now.
PageFrames page_frames_switch(const core::settings::Settings& settings, const platform::WebEngine& engine);

// Saved tabs worth offering back after a crash: not pinned, an http or https address, not an
// internal page.
std::uint64_t count_restorable_tabs(const core::tabs::SavedSession& session);
// The same, pinned tabs included: what the recovery page offers to reopen.
std::uint64_t count_saved_web_tabs(const core::tabs::SavedSession& session);

// The recovery page's {"type":"recovery"} message, and its broadcast to every internal page.
core::json::Value recovery_message(const AppState& app);
void broadcast_recovery(AppState& app);
// Reopens the web tabs of session.crashed.json in the current window, in the background,
// then deletes the file and tells every internal page; the number of tabs opened.
std::uint64_t restore_crashed_session(AppState& app);

// Sets the session aside as the crashed copy. A copy that holds restorable tabs is never
// replaced by one that holds none; when both hold some, the copy keeps both (the older
// session's windows after the newer's). False when the copy could not be written.
bool set_crashed_session_aside(const core::tabs::SavedSession& session, const std::filesystem::path& crashed_file);

}  // namespace talvo_browser::win::app
