// settings.json text from anywhere: the reader must refuse or read it without crashing,
// however deep it nests, and what it reads must survive being written and read again,
// sanitized or not, as text and as the pages' value.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/json.h"
#include "core/settings/reader.h"
#include "core/settings/sanitize.h"
#include "core/settings/value.h"
#include "core/settings/writer.h"

using namespace talvo_browser::core;

namespace {

void round_trip(const settings::Settings& record) {
  auto text = settings::serialize_settings(record);
  if (!text) std::abort();
  auto again = settings::parse_settings(*text);
  if (!again || !(*again == record)) std::abort();
  auto from_value = settings::settings_from_value(settings::settings_to_value(record));
  if (!from_value || !(*from_value == record)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (auto record = settings::parse_settings(input)) {
    round_trip(*record);
    settings::sanitize(*record);
    round_trip(*record);
    settings::Settings twice = *record;
    settings::sanitize(twice);
    if (!(twice == *record)) std::abort();
  }
  if (auto value = json::parse(input)) (void)settings::settings_from_value(std::move(*value));
  return 0;
}
