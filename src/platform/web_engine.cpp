#include "platform/web_engine.h"

#include <atomic>

#include <fmt/format.h>

#include "platform/web_view.h"

namespace talvo_browser::platform {

namespace {
std::atomic<std::uint32_t> next_frame_number{1};
}  // namespace

WebView::WebView() : frame_number_(next_frame_number.fetch_add(1, std::memory_order_relaxed)) {}

Result<bool> serves_environment(const EnvironmentOptions& existing, const EnvironmentOptions& wanted) {
  if (existing.name != wanted.name || existing.off_the_record != wanted.off_the_record) return false;
  if (!existing.off_the_record && existing.data_dir != wanted.data_dir) {
    return fail(fmt::format("môi trường {} đã có với thư mục khác", wanted.name));
  }
  return true;
}

}  // namespace talvo_browser::platform
