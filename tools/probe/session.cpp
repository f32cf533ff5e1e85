// session, profiles, runstate: a state file read and written back as the program writes it.

#include "core/profiles.h"
#include "core/runstate.h"
#include "core/tabs/tabs.h"
#include "probe.h"

namespace talvo_browser::probe {
namespace {

template <class Parse, class Write>
Outcome rewritten(const std::string& input, Parse parse, Write write) {
  auto record = parse(input);
  if (!record) return refused(record.error().text());
  auto text = write(*record);
  if (!text) return refused(text.error().text());
  return {*text};
}

Outcome session(const std::string& input, const std::vector<std::string>&) {
  return rewritten(input, core::tabs::parse_saved_session, core::tabs::serialize_saved_session);
}

Outcome profiles(const std::string& input, const std::vector<std::string>&) {
  return rewritten(input, core::profiles::parse_profile_store, core::profiles::serialize_profile_store);
}

// As the start-up reads it: a file that cannot be read is the empty record.
Outcome runstate(const std::string& input, const std::vector<std::string>&) {
  return {core::runstate::serialize(core::runstate::parse(input).value_or(core::runstate::RunState{}))};
}

}  // namespace

TALVO_PROBE_DOMAIN("session", session);
TALVO_PROBE_DOMAIN("profiles", profiles);
TALVO_PROBE_DOMAIN("runstate", runstate);

}  // namespace talvo_browser::probe
