#pragma once
// Saving the picture under the pointer: the UI thread settles where it goes, a worker thread
// fetches (or decodes) it, writes it and reports once with ImageSaved.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/http/client.h"
#include "platform/desktop.h"
#include "win/state/events.h"

namespace talvo_browser::win::app {
struct AppState;
}

namespace talvo_browser::win::downloads {

inline constexpr std::string_view kImageUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Talvo/0.1.29";
inline constexpr std::string_view kImageAccept = "image/avif,image/webp,image/png,image/svg+xml,image/*;q=0.8,*/*;q=0.5";
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t{64} << 20;
inline constexpr std::string_view kUnreadableImageAddress = "địa chỉ ảnh không đọc được";

// Moved into the thread.
struct ImageJob {
  app::AppProxy proxy;
  platform::Desktop* desktop = nullptr;  // marks the file as from the Internet; none: unmarked
  std::string url;                       // the picture: a web or data: address
  std::string page;                      // the tab's page, the referrer
  std::filesystem::path folder;          // where an unchosen save goes
  std::optional<std::filesystem::path> chosen;  // picked in the save dialog
  std::uint64_t tab = 0;
};

// The address a saved picture is recorded under: a data: address only up to its first comma,
// so its bytes never travel back.
std::string reported_image_url(std::string_view url);
// The Referer header of the browser's own fetches for a page: its site root, for a web page
// only (the program's own pages are no site to tell of).
std::optional<std::string> site_referer(std::string_view page);
// The client a picture is fetched with: 30 s for the whole exchange, 10 redirects over
// http(s), the browser's User-Agent and Accept, and the page's site root as Referer when the
// page is a web page.
core::http::Client image_client(std::string_view page);

// The thread's body: posts exactly one ImageSaved.
void image_thread(ImageJob job);

// The save-image item of the page's context menu, for the tab's picture at that address.
void save_image(app::AppState& app, std::uint64_t tab, const std::string& url);

}  // namespace talvo_browser::win::downloads
