// The per-site looks the user keeps: style boosts and hidden elements.

#include "core/boosts.h"
#include "core/settings/value.h"
#include "win/app/chrome/settings.h"
#include "win/state/state.h"
#include "win/commands/popup_commands.h"

namespace talvo_browser::win::commands {
namespace {

using core::json::Value;

// The setting's current value, changed by f and stored back when f says it changed.
template <class F>
void edit_map_setting(app::AppState& app, std::string_view key, F&& f) {
  // Works on a copy of the whole map, so f can edit freely and nothing is stored unless it returns
  // true. A value that is not an object is replaced by an empty one, which lets f add and erase
  // keys.
  Value all = core::settings::settings_to_value(app.settings)[std::string(key)];
  if (!all.is_object()) all = Value::object();
  if (f(all)) app::set_setting(app, key, std::move(all));
}

}  // namespace

void set_boost(app::AppState& app, const core::ipc::PopupCmdTypes::SetBoost& c) {
  auto key = core::boosts::site_key(c.host);
  if (!key) return;
  core::settings::Boost boost{c.boost.on, c.boost.font, c.boost.look, c.boost.css};
  // Cleaned before storing, so the map receives the sanitized fields and not the ones sent. An
  // earlier boost of the same site is replaced whole.
  boost.sanitize();
  edit_map_setting(app, "boosts", [&](Value& all) {
    all[*key] = Value{{"on", boost.on}, {"font", boost.font}, {"look", boost.look}, {"css", boost.css}};
    return true;
  });
}

void remove_boost(app::AppState& app, std::string_view host) {
  auto key = core::boosts::site_key(host);
  if (!key) return;
  // Erasing nothing returns false, which avoids a needless settings change.
  edit_map_setting(app, "boosts", [&](Value& all) { return all.erase(*key) > 0; });
}

void zap_reset(app::AppState& app, std::string_view host) {
  const std::string raw(host);
  auto key = core::boosts::site_key(host);
  // Entries may sit under the host as given or under its site key, so both are erased. When the
  // two are equal the second erase finds nothing and adds 0.
  edit_map_setting(app, "hiddenElements", [&](Value& all) {
    std::size_t removed = all.erase(raw);
    if (key) removed += all.erase(*key);
    return removed > 0;
  });
}

}  // namespace talvo_browser::win::commands
