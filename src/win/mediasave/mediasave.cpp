/*
 * Runs a media save from a page's report to the finished file, split between the UI thread and one
 * worker per save. Reports fill a tab's offers; start looks an address up among them and hands
 * save a request, which save_again builds from an older record instead. The two sides share
 * little: the job moves into the thread, a cancel flag is held by both, and whatever the worker
 * learns comes back as events that on_media_saving applies to the download record. The running
 * entry has to be stored before the worker starts and goes away with the final event, because
 * free_target and the cancelled state both depend on it.
 */
#include "win/mediasave/mediasave.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "core/log/log.h"
#include "core/mediafile/merge.h"
#include "core/unicode.h"
#include "url/url.h"
#include "win/app/chrome/messages.h"
#include "win/state/state.h"
#include "win/app/workers/workers.h"
#include "win/com.h"
#include "win/content/downloads.h"
#include "win/downloads/file_names.h"
#include "win/downloads/image_save.h"
#include "win/downloads/lifecycle.h"
#include "win/multiwin/multiwin.h"
#include "win/sys/sys.h"

namespace talvo_browser::win::mediasave {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::AppState;

constexpr auto kProgressSpacing = 250ms;
// Least time between two redraws caused by progress, counted over all running saves together
// because they share app.progress_pushed_at.
constexpr auto kChromeSpacing = 300ms;

// A clock set before 1970 gives 0 here; without the clamp the cast would turn a negative time into
// a huge one.
std::uint64_t unix_now(const AppState& app) { return static_cast<std::uint64_t>(std::max<std::int64_t>(app.clock.now_ms(), 0)); }

// Called on the worker, so it touches nothing but the proxy. A negative total, which
// content_length can return, goes out as 0, and a failed send is ignored.
void post(const MediaJob& job, std::uint64_t received, std::int64_t total, std::uint8_t status, std::string path) {
  (void)job.proxy.send(app::AppEvent{app::AppEvent::MediaSaving{
      std::move(path), job.id, received, static_cast<std::uint64_t>(std::max<std::int64_t>(total, 0)), status}});
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// Errs towards "taken": the link itself is examined, so a dangling symlink counts, and so does a
// path that cannot be examined, for example for lack of permission.
bool exists_at(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found || (ec && ec != std::errc::no_such_file_or_directory);
}

// A target no file, no ".part" and no running save holds: the name, else "stem (n).ext".
std::optional<fs::path> free_target(const AppState& app, const fs::path& folder, std::string_view wanted) {
  // The ".part" appears only once the server has answered, so until then the running saves are the
  // sole sign that a name is taken. Two quick saves of the same name would otherwise pick one
  // target.
  const auto in_use = [&](const fs::path& p) {
    return exists_at(part_path(p)) ||
           std::ranges::any_of(app.media_saves, [&](const auto& entry) { return entry.second.target == p; });
  };
  Result<fs::path> free = downloads::unique_path(folder, wanted, in_use);
  if (!free) return std::nullopt;
  return std::move(*free);
}

// Into place: a path the user chose is replaced; an unchosen one never is (another program may
// have made a file of that name meanwhile).
bool move_into_place(const fs::path& part, const fs::path& target, bool chosen) {
  std::error_code ec;
  if (chosen) {
    fs::rename(part, target, ec);
    return !ec;
  }
  // Creating a hard link fails when the target exists, in one step, whereas a rename would replace
  // that file without a word. Once the link stands, the part's own name is dropped and the data
  // stays under the target.
  fs::create_hard_link(part, target, ec);
  if (!ec) {
    remove_quietly(part);
    return true;
  }
  // The second test catches a filesystem that reports some other error although the name is taken.
  if (ec == std::errc::file_exists || exists_at(target)) return false;
  // A filesystem without hard links: the check above is as close as it gets.
  ec.clear();
  fs::rename(part, target, ec);
  return !ec;
}

}  // namespace

// The part lies in the target's own folder and so on the same filesystem, which the hard link and
// the rename in move_into_place need.
fs::path part_path(const fs::path& target) {
  // The extension followed by ".part": an empty one leaves its dot, so "video" is "video..part".
  return fs::path(target.string() + (target.has_extension() ? ".part" : "..part"));
}

// "+120" gives 120 and "-5" gives -5, while "12a", "--5" and an empty value give 0.
// 9223372036854775808 is one past the 64-bit limit, so from_chars refuses it and the result is 0
// too.
std::int64_t content_length(std::string_view value) {
  std::string_view digits = value;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    // The plus sign has to go because from_chars does not accept one; a minus is put back below.
    digits.remove_prefix(1);
  }
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return 0;
  std::int64_t out = 0;
  // Read with its sign so that the most negative value still fits.
  const std::string text = negative ? fmt::format("-{}", digits) : std::string(digits);
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return out;
}

core::http::Client media_client(std::string_view page, const MediaNetwork& network) {
  core::http::Options options;
  options.connect_timeout = 15s;
  options.stall_timeout = network.stall;
  options.follow_redirects = 6;
  options.resolve_for_testing = network.resolve_for_testing;
  const std::optional<url::Url> parsed = url::Url::parse(page);
  if (auto referer = downloads::site_referer(page)) options.headers.push_back(std::move(*referer));
  const core::linkcard::Resolver& resolver =
      network.resolver != nullptr ? *network.resolver : core::linkcard::system_resolver();
  // Only a page that parses and that resolve_host turns down goes without the rule, so a page on a
  // local network can still have its files saved from there.
  if (!parsed || core::linkcard::resolve_host(*parsed, resolver)) {
    options.address_rule = [](const core::http::Address& a) { return core::linkcard::is_public_ip(a.ip); };
  }
  return core::http::Client(std::move(options));
}

// The client drives the work through two callbacks: head opens the part file when the answer
// arrives, then sink gathers chunks into pieces that flush writes. result.ok stays false on each
// way out but the last, after the file has reached its target.
MediaResult download_media(const MediaJob& job, const MediaNetwork& network) {
  const fs::path part = part_path(job.path);
  MediaResult result;
  std::FILE* file = nullptr;
  bool cancelled = false;
  bool write_failed = false;
  std::string buffer;
  buffer.reserve(kPieceBytes);
  auto last_event = std::chrono::steady_clock::now();

  const auto flush = [&]() -> bool {
    if (buffer.empty()) return true;
    if (std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size()) return false;
    result.received += buffer.size();
    buffer.clear();
    // Looked at only after a piece is written, so a slow transfer reports less often: at 100 KiB/s
    // a 256 KiB piece takes about 2.6 seconds to fill, and the events come at that pace.
    if (const auto now = std::chrono::steady_clock::now(); now - last_event > kProgressSpacing) {
      post(job, result.received, result.total, kProgress, {});
      last_event = now;
    }
    return true;
  };
  const core::http::LimitFor head = [&](const core::http::Response& response) {
    if (auto length = response.header("Content-Length")) result.total = content_length(*length);
    // Created once the answer is known to be a body, so a refused request leaves no file.
    file = std::fopen(part.c_str(), "wb");
    last_event = std::chrono::steady_clock::now();
    return core::http::BodyLimit{kMaxMediaBytes};
  };
  const core::http::BodySink sink = [&](std::string_view chunk) -> Result<void> {
    // Reached when head could not create the part file; the error ends the transfer at its first
    // chunk.
    if (file == nullptr) return fail("no file");
    // The flag is read when data arrives, so a cancel takes effect with the next chunk.
    if (job.cancel && job.cancel->load()) {
      cancelled = true;
      return fail("cancelled");
    }
    // A chunk may span pieces: with 200 KiB buffered, a 100 KiB chunk gives 56 KiB to complete the
    // piece, which is flushed, and the other 44 KiB start the next. A full buffer is emptied at
    // once, so take is above zero on each round.
    while (!chunk.empty()) {
      const std::size_t take = std::min(chunk.size(), kPieceBytes - buffer.size());
      buffer.append(chunk.substr(0, take));
      chunk.remove_prefix(take);
      if (buffer.size() == kPieceBytes && !flush()) {
        write_failed = true;
        return fail("write");
      }
    }
    return {};
  };

  auto response = media_client(job.page, network).get(job.url, sink, head);
  // No file and no body: the request itself was refused or failed, so there is nothing to clean
  // up.
  if (!response && !response.error().in_body && file == nullptr) {
    core::log::warn(kLogTarget, "không tải được tệp media: {}", response.error().message());
    return MediaResult{};
  }
  if (file == nullptr) return MediaResult{0, false, result.total};
  // The last piece is usually shorter than kPieceBytes and is still in the buffer here.
  if (response && !flush()) write_failed = true;
  // fclose writes out what stdio still holds, so a full disk may show only now; its result
  // therefore counts as much as that of the writes.
  const bool closed = std::fclose(file) == 0;
  if (!response || write_failed || !closed) {
    // Cancels and disk errors also end the request with an error, raised by the sink; only a
    // broken transfer is logged as one.
    if (!response && !cancelled && !write_failed && response.error().kind != core::http::Failure::Kind::Sink) {
      core::log::warn(kLogTarget, "tải tệp media bị ngắt: {}", response.error().message());
    }
    remove_quietly(part);
    return result;
  }
  // An empty body counts as a failure, and so does a target name that was taken during the
  // transfer; both leave no part behind.
  if (result.received == 0 || !move_into_place(part, job.path, job.chosen)) {
    remove_quietly(part);
    return result;
  }
  if (job.desktop != nullptr) sys::mark_from_internet(*job.desktop, job.path.string(), job.url, job.page);
  result.ok = true;
  return result;
}

// Each path through download_media returns a result, so the final event follows in each case;
// on_media_saving relies on it to drop the running entry.
void save_thread(MediaJob job, const MediaNetwork& network) {
  const MediaResult r = download_media(job, network);
  post(job, r.received, r.total, r.ok ? kDone : kFailed, core::unicode::lossy_utf8(job.path.string()));
}

// Only an address that one of the tab's offers, or a variant of one, holds is fetched. A variant
// is saved at its own address but takes its kind from the offer.
void start(AppState& app, std::uint64_t tab_id, const std::string& url) {
  const core::tabs::Tab* tab = app.window.tabs.find(tab_id);
  if (tab == nullptr) return;
  const auto offer = std::ranges::find_if(tab->media_files, [&](const core::mediafile::MediaOffer& o) {
    return o.url == url || std::ranges::any_of(o.variants, [&](const auto& v) { return v.url == url; });
  });
  if (offer == tab->media_files.end()) return;
  save(app, SaveRequest{url, offer->kind, tab->url, tab_id, tab->incognito});
}

void save(AppState& app, const SaveRequest& request) {
  const std::string name = core::mediafile::media_file_name(request.url, request.kind);
  platform::Desktop& desktop = app.services->desktop;
  const fs::path folder = downloads::default_folder(desktop, app.settings.download_dir);
  fs::path target;
  bool chosen = false;
  if (app.settings.ask_download) {
    std::optional<std::string> picked =
        com::pick_save_file(app.services->dialogs, app.window.main_window.get(), (folder / name).string());
    if (!picked) return;
    target = *picked;
    chosen = true;
  } else {
    // An error is left to show later: without the folder the part file cannot be opened and the
    // save ends as failed.
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    std::optional<fs::path> free = free_target(app, folder, name);
    // No free name: the record still shows the save, which cannot replace anything and fails.
    target = free ? *free : folder / name;
  }
  const std::uint64_t id = content::next_download_id();
  const std::string path_text = core::unicode::lossy_utf8(target.string());
  app.downloads.add(id, request.url, path_text, 0, unix_now(app), request.tab, request.is_private);
  app::send_to_shell(app, core::json::Value{{"id", id}, {"type", "downloadStarted"}});
  app.downloads_dirty = true;
  app.downloads_changed = true;
  app.window.ui_dirty = true;
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  // Stored before the thread starts, so that the name is reserved for free_target and the flag can
  // be found. The worker gets a second reference to the same flag.
  app.media_saves[id] = RunningSave{cancel, target};
  app.own_saves[id] = request.kind == "audio" ? app::OwnSave::Audio : app::OwnSave::Video;
  const std::string_view kind = request.kind == "audio" ? "audio" : "video";
  core::log::info(kLogTarget, "lưu tệp {} của tab {}", kind, request.tab);
  // The desktop is passed as a plain pointer, so the app's services must outlive the worker.
  MediaJob job{app.proxy, &desktop, request.url, request.page, target, cancel, id, chosen};
  // Without a thread no event would ever come, so the final one is applied by hand; the record
  // then ends as failed instead of staying open.
  if (app::failed_start(app, "media-save", [job = std::move(job)]() mutable { save_thread(std::move(job)); })) {
    on_media_saving(app, id, 0, 0, kFailed, path_text);
  }
}

// The retry gets a new id, a new record and a newly picked target; the old record is not changed
// here.
void save_again(AppState& app, const core::downloads::Download& record, bool audio) {
  const core::tabs::Tab* origin = record.tab_id != 0 ? multiwin::tab_by_id(app, record.tab_id) : nullptr;
  save(app, SaveRequest{record.url, audio ? "audio" : "video", origin != nullptr ? origin->url : std::string(),
                        record.tab_id, record.is_private});
}

void on_media_saving(AppState& app, std::uint64_t download, std::uint64_t received, std::uint64_t total,
                     std::uint8_t state, const std::string& text) {
  const std::uint64_t now = unix_now(app);
  // The record counts in signed numbers, so larger values are held at INT64_MAX instead of turning
  // negative.
  const auto bytes = static_cast<std::int64_t>(std::min<std::uint64_t>(received, INT64_MAX));
  const auto whole = static_cast<std::int64_t>(std::min<std::uint64_t>(total, INT64_MAX));
  if (state == kProgress) {
    app.downloads.set_progress(download, bytes, whole, now);
    app.downloads_changed = true;
    const app::Instant instant = app.clock.monotonic();
    // The record takes in each event, only the redraw is spaced: events at 0, 260 and 520 ms
    // redraw at 0 and 520. The final event skips this test, so the end of a save is shown without
    // delay.
    if (instant - app.progress_pushed_at >= kChromeSpacing) {
      app.window.ui_dirty = true;
      app.progress_pushed_at = instant;
    }
    return;
  }
  bool raised = false;
  if (auto entry = app.media_saves.find(download); entry != app.media_saves.end()) {
    // Read before the erase, which drops the entry's hold on the flag.
    raised = entry->second.cancel && entry->second.cancel->load();
    app.media_saves.erase(entry);
  }
  // Success is tested before the cancel flag: a cancel raised after the last chunk comes too late,
  // and the file is already in place.
  if (state == kDone) {
    // A file sent without a length has total 0; taking the larger number shows 5000 received bytes
    // as 5000 of 5000.
    app.downloads.set_progress(download, bytes, std::max(bytes, whole), now);
    app.downloads.set_state(download, core::downloads::kDone, 0, text, now);
  } else if (raised) {
    app.downloads.set_state(download, core::downloads::kCancelled, 0, text, now);
  } else {
    app.downloads.set_state(download, core::downloads::kFailed, 12, text, now);
  }
  downloads::notify(app, download);
  app.downloads_dirty = true;
  app.downloads_changed = true;
  app.window.ui_dirty = true;
}

void on_media_found(AppState& app, std::uint64_t tab_id, const core::ipc::ContentMsg::MediaFound& report) {
  if (!app.settings.media_download) return;
  const core::tabs::Tab* tab = app.window.tabs.find(tab_id);
  if (tab == nullptr) return;
  bool changed = false;
  app.window.tabs.update_tab(tab_id, [&](core::tabs::Tab& t) {
    changed = core::mediafile::merge_media_report(t.media_files, report, t.url);
  });
  // A report that adds nothing new to the offers causes no redraw.
  if (changed) app.window.ui_dirty = true;
}

}  // namespace talvo_browser::win::mediasave
