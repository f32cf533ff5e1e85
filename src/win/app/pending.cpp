// Stand-ins for the calls of pending.h, until their owners land.

#include "win/app/pending.h"

#include "core/log/log.h"
#include "win/app/loop.h"

namespace talvo_browser::win {
namespace {

[[maybe_unused]] void note(std::string_view name) { core::log::debug(app::kLogTarget, "chưa hỗ trợ: {}", name); }

}  // namespace

namespace app {


}  // namespace app

}  // namespace talvo_browser::win
