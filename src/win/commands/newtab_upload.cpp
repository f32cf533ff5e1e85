// The new-tab page's own background picture: checked, kept encrypted in the data folder, and
// named in the settings by the time it was stored, so that every new-tab page loads it anew.

#include <chrono>
#include <string>

#include "core/base64/base64.h"
#include "core/log/log.h"
#include "core/paths/paths.h"
#include "core/siteicons/picture.h"
#include "core/vault/vault.h"
#include "win/app/chrome/settings.h"
#include "win/commands/operations.h"
#include "win/state/state.h"

namespace talvo_browser::win::commands {
namespace {

// The Base64 length of 12 MiB.
constexpr std::size_t kMaxPayloadChars = 16777216;

std::string_view trim_space(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

std::optional<std::string> newtab_picture(std::string_view data) {
  const auto comma = data.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view head = data.substr(0, comma);
  if (!head.starts_with("data:image/") || !head.ends_with(";base64")) return std::nullopt;
  const std::string_view payload = trim_space(data.substr(comma + 1));
  if (payload.size() > kMaxPayloadChars) return std::nullopt;
  auto bytes = core::base64::decode(payload);
  if (!bytes || !core::siteicons::is_image(*bytes)) return std::nullopt;
  // An icon file passes the picture check but is no background.
  if (core::siteicons::sniff_mime(*bytes) == "image/x-icon") return std::nullopt;
  return bytes;
}

void newtab_upload(app::AppState& app, std::string_view data) {
  auto picture = newtab_picture(data);
  if (!picture) return;
  const auto path = app.data_dir / core::paths::kNewTabBackgroundFile;
  if (auto stored = core::vault::write_file(path, *picture); !stored) {
    core::log::warn(kLogTarget, "không lưu được ảnh nền Tab mới: {}", stored.error().message());
    return;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  app::set_setting(app, "newtabBg", core::json::Value("custom:" + std::to_string(ms)));
}

}  // namespace talvo_browser::win::commands
