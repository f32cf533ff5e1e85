// setup-install FOLDER desktop|no-desktop [PREVIOUS]: installs the built payload with the
// real registry and folders of the environment -> the reports, as one JSON array.

#include "core/json/json.h"
#include "probe.h"
#include "setup/install.h"

namespace talvo_browser::probe {
namespace {

Outcome install(const std::string&, const std::vector<std::string>& args) {
  if (args.size() < 2 || (args[1] != "desktop" && args[1] != "no-desktop")) {
    return missing_argument("FOLDER desktop|no-desktop [PREVIOUS]");
  }
  setup::InstallEnv env = setup::system_install_env(setup::built_payload());
  setup::InstallJob job{args[0], args[1] == "desktop", std::nullopt};
  if (args.size() > 2) job.previous_dir = args[2];
  core::json::Value reports = core::json::Value::array();
  setup::run_install(env, job, [&](core::json::Value report) {
    reports.push_back(std::move(report));
    return true;
  });
  auto text = core::json::to_compact(reports);
  if (!text) return refused(text.error().message());
  return {*text};
}

}  // namespace

TALVO_PROBE_DOMAIN("setup-install", install);

}  // namespace talvo_browser::probe
