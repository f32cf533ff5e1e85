/*
 * Saves one picture in two steps. save_image settles the page, the folder and, if the setting
 * asks, the exact file, and packs them into an ImageJob. image_thread then gets the bytes, writes
 * them, marks the file and posts the result, so it touches no AppState. If the thread cannot
 * start, save_image reports the failure itself; only a cancelled dialog ends without a report.
 */
#include "win/downloads/image_save.h"

#include <chrono>
#include <system_error>

#include "core/downloads/pictures.h"
#include "core/files.h"
#include "core/log/log.h"
#include "core/omnibox.h"
#include "core/unicode.h"
#include "url/url.h"
#include "win/state/state.h"
#include "win/app/workers/workers.h"
#include "win/com.h"
#include "win/downloads/file_names.h"
#include "win/downloads/lifecycle.h"
#include "win/sys/sys.h"

namespace talvo_browser::win::downloads {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Bounds the search in write_into_folder, so a folder where every attempt loses its name ends in
// an error and not in an endless loop.
constexpr int kNamesTried = 10000;

bool is_web(std::string_view address) {
  std::optional<url::Url> parsed = url::Url::parse(address);
  return parsed && (parsed->scheme() == "http" || parsed->scheme() == "https");
}

Result<std::string> picture_bytes(const ImageJob& job) {
  if (job.url.starts_with("data:")) {
    // A data: address carries the picture itself, so it is decoded here without any request.
    if (std::optional<std::string> bytes = core::downloads::decode_data_url(job.url)) return std::move(*bytes);
    return fail(std::string(kUnreadableImageAddress));
  }
  // The client would read a file: or ftp: address too: only the web is fetched.
  if (!is_web(job.url)) return fail(std::string(kUnreadableImageAddress));
  // The limit is 64 << 20, or 67108864 bytes (64 MiB), which keeps an endless response from
  // filling memory.
  auto response = image_client(job.page).get(job.url, core::http::BodyLimit{kMaxImageBytes});
  if (!response) return fail(response.error().message());
  return std::move(response->body);
}

// Two saves of one name at once each get a file of their own: a name is taken by creating it.
Result<fs::path> write_into_folder(const fs::path& folder, const std::string& name, std::string_view bytes) {
  // Joined to an empty folder, the name would be a relative path and the file would land in the
  // working directory.
  if (folder.empty()) return fail("không có thư mục tải xuống");
  std::error_code ignored;
  // The error is dropped on purpose: if the folder is really unusable, the write below fails and
  // gives the reason.
  fs::create_directories(folder, ignored);
  for (int tries = 0; tries < kNamesTried; ++tries) {
    Result<fs::path> target = unique_path(folder, name);
    if (!target) return std::unexpected(std::move(target).error());
    Result<bool> created = core::files::write_new_user_file(*target, bytes);
    if (!created) return std::unexpected(std::move(created).error());
    // False means another save took the name between the two calls, so the next round asks for a
    // fresh one. Real errors have already returned above.
    if (*created) return *target;
  }
  return fail("không còn tên tệp trống");
}

void post(const ImageJob& job, std::string url, const fs::path& path, std::uint64_t bytes, bool ok) {
  (void)job.proxy.send(app::AppEvent{
      app::AppEvent::ImageSaved{std::move(url), core::unicode::lossy_utf8(path.string()), job.tab, bytes, ok}});
}

// Names the file a failed save would have had, from the address alone as there may be no bytes. It
// is only for the report; no such file need exist.
fs::path unchosen_failure_path(const ImageJob& job) {
  return job.folder / core::downloads::image_file_name(job.url, {});
}

}  // namespace

std::string reported_image_url(std::string_view url) {
  if (!url.starts_with("data:")) return std::string(url);
  // Without a comma, find gives npos and the whole address is kept. "data:image/png;base64,AAAA"
  // becomes "data:image/png;base64".
  return std::string(url.substr(0, url.find(',')));
}

std::optional<std::string> site_referer(std::string_view page) {
  std::optional<url::Url> parsed = url::Url::parse(page);
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https") || core::omnibox::is_internal_url(page)) {
    return std::nullopt;
  }
  return fmt::format("Referer: {}/", parsed->origin());
}

core::http::Client image_client(std::string_view page) {
  core::http::Options options;
  options.user_agent = std::string(kImageUserAgent);
  options.timeout = 30s;
  options.follow_redirects = 10;
  options.headers.push_back(fmt::format("Accept: {}", kImageAccept));
  if (auto referer = site_referer(page)) options.headers.push_back(std::move(*referer));
  return core::http::Client(std::move(options));
}

void image_thread(ImageJob job) {
  std::string reported = reported_image_url(job.url);
  Result<std::string> bytes = picture_bytes(job);
  if (!bytes) {
    core::log::warn(kLogTarget, "không tải được ảnh: {}", bytes.error().chain_form());
    post(job, std::move(reported), job.chosen ? *job.chosen : unchosen_failure_path(job), 0, false);
    return;
  }
  // Both ways of writing end in one result, so failure is handled once below. A file picked in the
  // dialog is replaced, while an unchosen save takes a free name, worked out with the bytes at
  // hand.
  Result<fs::path> written = [&]() -> Result<fs::path> {
    if (!job.chosen) return write_into_folder(job.folder, core::downloads::image_file_name(job.url, *bytes), *bytes);
    if (Result<void> replaced = core::files::replace_user_file(*job.chosen, *bytes); !replaced) {
      return std::unexpected(std::move(replaced).error());
    }
    return *job.chosen;
  }();
  if (!written) {
    core::log::warn(kLogTarget, "không ghi được ảnh đã tải: {}", written.error().chain_form());
    post(job, std::move(reported), job.chosen ? *job.chosen : unchosen_failure_path(job), 0, false);
    return;
  }
  // The mark needs the final path, so it waits until the file is written.
  if (job.desktop != nullptr) sys::mark_from_internet(*job.desktop, written->string(), job.url, job.page);
  post(job, std::move(reported), *written, bytes->size(), true);
}

void save_image(app::AppState& app, std::uint64_t tab, const std::string& url) {
  std::string page;
  // A tab not found in this window leaves the page empty, and the save still goes on.
  if (const core::tabs::Tab* t = app.window.tabs.find(tab)) page = t->url;
  platform::Desktop& desktop = app.services->desktop;
  const fs::path folder = default_folder(desktop, app.settings.download_dir);
  std::optional<fs::path> chosen;
  if (app.settings.ask_download) {
    const fs::path suggested = folder / core::downloads::image_file_name(url, {});
    std::optional<std::string> picked =
        com::pick_save_file(app.services->dialogs, app.window.main_window.get(), suggested.string());
    // Closing the dialog ends the save before any job exists, so nothing is reported.
    if (!picked) return;
    chosen = fs::path(*picked);
  }
  core::log::info(kLogTarget, "lưu hình ảnh của tab {}", tab);
  ImageJob job{app.proxy, &desktop, url, page, folder, chosen, tab};
  // Worked out before the job is moved into the thread's function, after which its fields can no
  // longer be relied on.
  const fs::path failure_path = chosen ? *chosen : unchosen_failure_path(job);
  if (app::failed_start(app, "image-save", [job = std::move(job)]() mutable { image_thread(std::move(job)); })) {
    on_image_saved(app, tab, reported_image_url(url), core::unicode::lossy_utf8(failure_path.string()), 0, false);
  }
}

}  // namespace talvo_browser::win::downloads
