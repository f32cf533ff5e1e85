/*
 * Reads the kept download operations at a steady pace and hands what they report to
 * app.downloads.poll, which decides whether a state or only the counts changed. The first goes to
 * notify, the second just raises marks. poll_downloads drives it all: it polls, sets the next wake
 * time, then lets the pages and the saved file catch up, in that order so that a change found now
 * can go out in the same tick.
 */
#include "win/downloads/poll.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "win/state/state.h"
#include "win/content/downloads.h"
#include "win/downloads/lifecycle.h"
#include "win/downloads/parking.h"

namespace talvo_browser::win::downloads {
namespace {

using namespace std::chrono_literals;
using core::downloads::PollResult;

constexpr auto kPollSpacing = 400ms;
constexpr auto kProgressPushSpacing = 300ms;

bool any_active(const app::AppState& app) {
  return std::ranges::any_of(app.downloads.records(), [](const core::downloads::Download& d) { return d.active(); });
}

// Whether the reports of the operation cannot settle the download by themselves.
bool needs_disk(const core::downloads::Download& d, const DownloadOpState& op, std::uint64_t now_ms) {
  // A paused download is looked up on disk only when its operation cannot be read; looking
  // complete counts for a running one alone.
  if (d.state == core::downloads::kPaused) return op.unreadable;
  return d.state == core::downloads::kProgress && (op.unreadable || d.looks_complete(now_ms));
}

void poll_once(app::AppState& app, app::Instant now) {
  app.downloads_polled_at = now;
  const auto now_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(app.clock.now_ms(), 0));
  // The loop walks copied values, so notify may take an operation out of the registry without
  // disturbing it.
  for (const DownloadOpState& op : download_op_states(kept_download_ops())) {
    const core::downloads::Download* d = app.downloads.find(op.id);
    // The record has left the list, so nothing will ask for this operation again and it is let go.
    if (d == nullptr) {
      (void)content::take_download_op(op.id);
      continue;
    }
    // Failed downloads keep their operation for a retry, so an ended record is skipped here and
    // not cleaned up.
    if (!d->active()) continue;
    core::downloads::DownloadSnapshot snapshot{std::nullopt, op.path, op.state, op.received, op.total, op.reason,
                                               op.unreadable};
    if (needs_disk(*d, op, now_ms)) {
      // An unreadable operation carries no path, so the record's own is used. When no file is
      // found, file_size stays unset, just as when nobody looked.
      const FileProbe probe = probe_file(op.path.empty() ? d->path : op.path);
      if (probe.found) snapshot.file_size = probe.size;
    }
    switch (app.downloads.poll(op.id, snapshot, now_ms)) {
      case PollResult::State:
        notify(app, op.id);
        break;
      case PollResult::Counts:
        app.downloads_changed = true;
        if (now - app.progress_pushed_at >= kProgressPushSpacing) {
          app.progress_pushed_at = now;
          app.window.ui_dirty = true;
        }
        break;
      case PollResult::Unchanged:
        break;
    }
  }
  // Also frees views whose records were removed from the list, a case in which notify never runs.
  release_parked_views(app);
}

}  // namespace

KeptOps kept_download_ops() {
  const content::KeptDownloadOps& registry = content::kept_download_ops();
  return KeptOps(registry.begin(), registry.end());
}

std::vector<DownloadOpState> download_op_states(const KeptOps& ops) {
  std::vector<DownloadOpState> out;
  out.reserve(ops.size());
  for (const auto& [id, op] : ops) {
    // Starts as unreadable and in progress; a null operation or a failed byte count leaves it so,
    // with the path empty.
    DownloadOpState s{.id = id, .state = std::string(core::downloads::kProgress), .unreadable = true};
    if (op) {
      if (std::optional<std::int64_t> received = op->try_received_bytes()) {
        content::DownloadStateName name = content::download_state_name(*op);
        // A negative total, such as -1, becomes 0, the value that means no total is given.
        s = {id, std::move(name.path), std::move(name.state), *received, std::max<std::int64_t>(op->total_bytes(), 0),
             name.reason, false};
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

FileProbe probe_file(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
  if (ec || status.type() != std::filesystem::file_type::regular) return {};
  // The file can vanish between the two calls, so this one has its own error check.
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return {};
  return {true, size};
}

void poll_downloads(app::AppState& app) {
  const app::Instant now = app.clock.monotonic();
  if (any_active(app)) {
    if (now - app.downloads_polled_at >= kPollSpacing) poll_once(app, now);
    // Asked again because the poll may have ended the last running download.
    if (any_active(app)) {
      const app::Instant next = app.downloads_polled_at + kPollSpacing;
      // The wake time is only ever brought forward. After a poll at 1000 ms, a tick at 1200 does
      // not poll but makes sure the next one comes by 1400.
      if (app.window.wake_at > next) app.window.wake_at = next;
    }
  }
  refresh_pages(app, false);
  save_list(app, false);
}

}  // namespace talvo_browser::win::downloads
