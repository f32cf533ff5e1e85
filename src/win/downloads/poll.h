#pragma once
// The download duty of the periodic tick: the engine reports progress through events, but a
// download can end or stall without a last event, and a scanner can take a finished file
// away, so every 400 ms while something runs the kept operations are read, the disk looked
// at where the reports cannot be trusted, and the list decides.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/web_view_events.h"

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::downloads {

// The registry's operations now, each held on its own, so that the handlers can change the
// registry while the poll calls out.
using KeptOps = std::vector<std::pair<std::uint64_t, std::shared_ptr<platform::Download>>>;
KeptOps kept_download_ops();

// What one kept operation tells.
struct DownloadOpState {
  std::uint64_t id = 0;
  std::string path;  // the result path; empty when unreadable
  std::string state;
  std::int64_t received = 0;
  std::int64_t total = 0;  // 0 when the operation gives none
  std::uint32_t reason = 0;
  bool unreadable = false;  // the byte count could not be read
};
// One per operation, in the snapshot's order.
std::vector<DownloadOpState> download_op_states(const KeptOps& ops);

// What the disk says: only a regular file counts (a folder or a link is not found), and an
// error reading its metadata is "not found" too. The path comes from the engine: only its
// metadata is read, nothing is opened or followed.
struct FileProbe {
  bool found = false;
  std::uint64_t size = 0;
};
FileProbe probe_file(const std::filesystem::path& path);

// The whole duty: the poll when 400 ms have passed and something runs (then the next tick is
// within 400 ms), then the paced page refresh and save.
void poll_downloads(app::AppState& app);

}  // namespace talvo_browser::win::downloads
