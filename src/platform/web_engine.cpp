#include "platform/web_engine.h"

#include <fmt/format.h>

namespace talvo_browser::platform {

Result<bool> serves_environment(const EnvironmentOptions& existing, const EnvironmentOptions& wanted) {
  if (existing.name != wanted.name || existing.off_the_record != wanted.off_the_record) return false;
  if (!existing.off_the_record && existing.data_dir != wanted.data_dir) {
    return fail(fmt::format("môi trường {} đã có với thư mục khác", wanted.name));
  }
  return true;
}

}  // namespace talvo_browser::platform
