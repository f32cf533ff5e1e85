// Stand-ins for the calls of pending.h, until their owners land.

#include "win/app/pending.h"

#include "core/log/log.h"
#include "win/app/loop.h"

namespace talvo_browser::win {
namespace {

void note(std::string_view name) { core::log::debug(app::kLogTarget, "chưa hỗ trợ: {}", name); }

}  // namespace

namespace app {


}  // namespace app

namespace mediasave {

void on_media_saving(app::AppState&, std::uint64_t, std::uint64_t, std::uint64_t, std::uint8_t, const std::string&) {
  note("on_media_saving");
}

}  // namespace mediasave

}  // namespace talvo_browser::win
