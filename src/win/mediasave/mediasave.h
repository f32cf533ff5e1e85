#pragma once
// Saving the audio or video file a page plays, with the program's own HTTP client: the UI
// thread picks the target and makes the download record, a worker thread streams the file
// into a ".part" beside it and moves it into place, and MediaSaving events drive the record.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/downloads/list.h"
#include "core/http/client.h"
#include "core/ipc/content_msg.h"
#include "core/linkcard/linkcard.h"
#include "platform/desktop.h"
#include "win/state/events.h"
#include "win/state/running_save.h"

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::mediasave {

inline constexpr std::string_view kLogTarget = "talvo_browser::win::mediasave";
inline constexpr std::uint64_t kMaxMediaBytes = std::uint64_t{16} << 30;
inline constexpr std::size_t kPieceBytes = 256 * 1024;
inline constexpr std::uint8_t kProgress = 2;
inline constexpr std::uint8_t kDone = 1;
inline constexpr std::uint8_t kFailed = 0;

// The worker's input, moved into the thread.
struct MediaJob {
  app::AppProxy proxy;
  platform::Desktop* desktop = nullptr;  // marks the file as from the Internet; none: unmarked
  std::string url;
  std::string page;  // the tab's address: the Referer and the address rule
  std::filesystem::path path;
  CancelFlag cancel;
  std::uint64_t id = 0;
  bool chosen = false;  // picked in the save dialog: an existing file there is replaced
};

// How the transfer reaches the network; tests shorten the stall limit and stub the resolver.
struct MediaNetwork {
  const core::linkcard::Resolver* resolver = nullptr;  // none: the system's
  std::chrono::seconds stall{60};
  std::vector<std::string> resolve_for_testing;
};

struct MediaResult {
  std::uint64_t received = 0;
  bool ok = false;
  std::int64_t total = 0;
};

// The target's extension followed by ".part": video.mp4.part, and video..part without one.
std::filesystem::path part_path(const std::filesystem::path& target);
// A signed decimal within 64 bits, else 0.
std::int64_t content_length(std::string_view value);
// The client of a media save from that page: connect 15 s, a stall limit and no overall one, 6
// redirects over http(s), the site_referer of the page, and for a page on a public site (or
// one that cannot be read) connections only to public addresses.
core::http::Client media_client(std::string_view page, const MediaNetwork& network = {});

// The transfer: posts the progress events itself, at most one per 250 ms.
MediaResult download_media(const MediaJob& job, const MediaNetwork& network = {});
// The thread's body: the transfer, then exactly one final MediaSaving.
void save_thread(MediaJob job, const MediaNetwork& network = {});

// downloadMedia: the tab's offer holding the address is saved, or nothing happens.
void start(app::AppState& app, std::uint64_t tab, const std::string& url);
// One save: the target (asked for with askDownload on; a cancelled dialog saves nothing), the
// record, the worker.
struct SaveRequest {
  std::string url;
  std::string kind;  // "audio" or "video"
  std::string page;  // the referring page; may be empty
  std::uint64_t tab = 0;
  bool is_private = false;
};
void save(app::AppState& app, const SaveRequest& request);
// A retry of a record this saver made: the file at its address saved again, referred by its
// tab's page while that tab is still open.
void save_again(app::AppState& app, const core::downloads::Download& record, bool audio);
// A MediaSaving event on the UI thread.
void on_media_saving(app::AppState& app, std::uint64_t download, std::uint64_t received, std::uint64_t total,
                     std::uint8_t state, const std::string& text);
// A page's report of a media file, merged into its tab's offers when saving media is on.
void on_media_found(app::AppState& app, std::uint64_t tab, const core::ipc::ContentMsg::MediaFound& report);

}  // namespace talvo_browser::win::mediasave
