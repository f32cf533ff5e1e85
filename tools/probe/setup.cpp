// setup-validate-dir: a path -> the install folder for it, or the refusal.
// setup-same-path: [a, b] -> true or false.
// setup-register FOLDER VERSION KIB: -> the registration written into an empty in-memory
//   registry, as its text form written compact.
// setup-remove-old DIR: cleans a previous install folder -> ok.
// setup-install-list: install.json bytes -> the names as a compact array, or the error.

#include <charconv>

#include "core/json/json.h"
#include "core/paths/paths.h"
#include "platform/fake/fake_registration.h"
#include "probe.h"
#include "setup/folder.h"
#include "setup/install.h"
#include "setup/register.h"

namespace talvo_browser::probe {
namespace {

namespace json = core::json;

Outcome compact(const json::Value& value) {
  auto text = json::to_compact(value);
  if (!text) return refused(text.error().message());
  return {*text};
}

Outcome validate_dir(const std::string& input, const std::vector<std::string>&) {
  auto folder = setup::ui::validate_dir(input, core::paths::data_dir_from_environment());
  if (!folder) return refused(folder.error());
  return {folder->string()};
}

Outcome same_path(const std::string& input, const std::vector<std::string>&) {
  auto value = json::parse(input);
  if (!value) return refused(value.error().message());
  if (!value->is_array() || value->size() != 2 || !(*value)[0].is_string() || !(*value)[1].is_string()) {
    return refused("the input is not an array of two paths");
  }
  return {setup::same_path((*value)[0].get<std::string>(), (*value)[1].get<std::string>()) ? "true" : "false"};
}

Outcome register_app(const std::string&, const std::vector<std::string>& args) {
  if (args.size() < 3) return missing_argument("FOLDER VERSION KIB");
  std::uint32_t kib = 0;
  auto [end, ec] = std::from_chars(args[2].data(), args[2].data() + args[2].size(), kib);
  if (ec != std::errc() || end != args[2].data() + args[2].size()) return missing_argument("KIB (a number)");
  platform::fake::FakeRegistration system;
  if (auto done = setup::register_app(system, args[0], args[1], kib); !done) return refused(done.error().chain_form());
  auto tree = json::parse(system.registry().tree().to_text());
  if (!tree) return refused(tree.error().message());
  return compact(*tree);
}

Outcome remove_old(const std::string&, const std::vector<std::string>& args) {
  if (args.empty()) return missing_argument("DIR");
  setup::remove_old_install(args[0]);
  return {"ok"};
}

Outcome install_list(const std::string& input, const std::vector<std::string>&) {
  auto names = setup::read_install_list(input);
  if (!names) return refused(names.error().message());
  return compact(json::Value(*names));
}

}  // namespace

TALVO_PROBE_DOMAIN("setup-validate-dir", validate_dir);
TALVO_PROBE_DOMAIN("setup-same-path", same_path);
TALVO_PROBE_DOMAIN("setup-register", register_app);
TALVO_PROBE_DOMAIN("setup-remove-old", remove_old);
TALVO_PROBE_DOMAIN("setup-install-list", install_list);

}  // namespace talvo_browser::probe
