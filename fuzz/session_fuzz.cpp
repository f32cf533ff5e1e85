// State files of the tab model from arbitrary bytes: reading never crashes, what reads
// writes back to a text that reads the same, and a read session restores cleanly.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/profiles.h"
#include "core/runstate.h"
#include "core/tabs/tabs.h"

using namespace talvo_browser::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto session = tabs::parse_saved_session(text)) {
    auto written = tabs::serialize_saved_session(*session);
    if (!written) std::abort();
    auto again = tabs::parse_saved_session(*written);
    if (!again) std::abort();
    if (tabs::serialize_saved_session(*again).value() != *written) std::abort();
    static const std::vector<std::string> known = {"default", "p1"};
    ManualClock clock(5);
    for (bool pinned_only : {false, true}) {
      tabs::TabList list = tabs::TabList::restore(*session, known, pinned_only, 1'000'000'000, clock);
      (void)list.capture();
      if (!list.tabs().empty()) list.close(list.tabs().front().id);
    }
  }
  if (auto store = profiles::parse_profile_store(text)) {
    auto written = profiles::serialize_profile_store(*store);
    if (!written || profiles::parse_profile_store(*written).value() != *store) std::abort();
  }
  if (auto record = runstate::parse(text)) {
    if (runstate::parse(runstate::serialize(*record)).value() != *record) std::abort();
  }
  return 0;
}
