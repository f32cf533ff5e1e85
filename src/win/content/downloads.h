#pragma once
// Downloads of the content views: the UI thread's registry of running downloads under their
// ids, and the requests held while the user picks a place.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/web_view_events.h"
#include "win/state/events.h"

namespace talvo_browser::win::content {

// Shared, so that the tick can read a snapshot of them while a handler changes the registry.
using KeptDownloadOps = std::map<std::uint64_t, std::shared_ptr<platform::Download>>;

// The UI thread's registry.
KeptDownloadOps& kept_download_ops();
// The process-wide counter of downloads, saved pictures and saved media.
std::uint64_t next_download_id();

// "progress", "done", and for an interrupted download "cancelled" (26), "paused" (28) or
// "failed".
std::string_view download_state_word(platform::DownloadState state, platform::DownloadInterruptReason reason);

struct DownloadStateName {
  std::string state;
  std::uint32_t reason = 0;
  std::string path;
};
DownloadStateName download_state_name(const platform::Download& download);

// Posts DownloadProgress and DownloadState for the download of that id.
std::shared_ptr<platform::DownloadObserver> download_observer(std::uint64_t id, app::AppProxy proxy);

// Accepts the request to `path` and keeps the running download under `id`; false when the
// engine gave no handle.
bool register_download_handlers(platform::DownloadStarting& request, std::uint64_t id, std::string path,
                                app::AppProxy proxy);

// A request held until the user has picked a place for it.
struct HeldDownload {
  std::string url;
  std::string path;  // the suggested one
  std::uint64_t view = 0;
  std::int64_t total = -1;
  std::function<std::unique_ptr<platform::Download>(std::string, std::shared_ptr<platform::DownloadObserver>)> accept;
};
void hold_download_ask(std::uint64_t id, HeldDownload held);
// Whether a request is still held under the id.
bool download_ask_held(std::uint64_t id);

// With a path: the download goes there and the data of its start is returned. Without: it is
// refused. None also when no request is held under the id.
std::optional<app::AppEvent::DownloadStarted> finish_download_ask(std::uint64_t id,
                                                                  std::optional<std::string> chosen,
                                                                  app::AppProxy proxy);

// Whether a download being written, or one held for the user's answer, goes to the path: its
// file may not be there yet, but the name is taken.
bool download_path_in_use(const std::filesystem::path& path);

// "pause", "resume" and "cancel"; false when nothing is kept under the id or for another word.
bool download_action(std::uint64_t id, std::string_view action);
void forget_download(std::uint64_t id);
std::shared_ptr<platform::Download> take_download_op(std::uint64_t id);

}  // namespace talvo_browser::win::content
