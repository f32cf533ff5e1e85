/*
 * Locks the running program's mapped pages in memory, in the background, when it was started from
 * a filesystem other than the system's. It is a best effort: a thread that cannot start or a
 * region that cannot be locked changes nothing else.
 */
#include "win/image_pinning.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "core/log/log.h"

namespace talvo_browser::win {

void keep_image_resident(platform::ProgramImage& image) {
  std::optional<bool> on_system = image.on_system_filesystem();
  // An unknown answer is treated like the system's filesystem: nothing is pinned.
  if (!on_system || *on_system) return;
  try {
    std::thread([&image] { pin_image_thread(image); }).detach();
  } catch (const std::system_error&) {
    // Nothing else depends on the pinning: the browser runs as it would without it.
  }
}

PinResult pin_image(platform::ProgramImage& image) {
  std::vector<platform::ImageRegion> regions = image.regions();
  if (regions.empty()) return {};
  PinResult result;
  // The span runs from the first region to the last, gaps included, so it relies on the regions
  // being in address order and can exceed what gets locked.
  result.image_size = regions.back().end - regions.front().start;
  if (result.image_size == 0 || result.image_size > kMaxPinnedImage) return result;
  std::uint64_t allowed = image.raise_lock_limit(result.image_size + kExtraLockedBytes);
  const std::uint64_t page = std::max<std::uint64_t>(image.page_size(), 1);
  for (const platform::ImageRegion& region : regions) {
    if (!region.accessible || region.end <= region.start) continue;
    std::uint64_t left = allowed > result.locked ? allowed - result.locked : 0;
    // The remaining allowance is cut to whole pages: 10000 bytes left with 4096-byte pages allow
    // 8192. A region larger than that is locked in part, and once less than a page is left the
    // loop ends.
    std::uint64_t length = std::min<std::uint64_t>(region.end - region.start, left / page * page);
    if (length == 0) break;
    // A refused region uses up no allowance, and the next one is still tried.
    if (image.lock(region.start, length)) result.locked += length;
  }
  return result;
}

void pin_image_thread(platform::ProgramImage& image) {
  PinResult r = pin_image(image);
  core::log::info("talvo_browser::win", "chạy ngoài ổ hệ thống: giữ {} / {} KB mã chương trình trong bộ nhớ",
                  r.locked / 1024, r.image_size / 1024);
}

}  // namespace talvo_browser::win
