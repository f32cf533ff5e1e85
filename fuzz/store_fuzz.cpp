// A state file of any content: the load gives the default or a record, and never both keeps
// a file it could not use and returns its default. The first byte chooses whether the
// process has a data key; the rest is the file.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/paths/store.h"
#include "core/vault/vault.h"
#include "temp_folder.h"

using namespace talvo_browser::core;
namespace fs = std::filesystem;

namespace {

struct Record {
  std::uint64_t next_id = 1;
  std::vector<std::string> items;
  std::optional<bool> flag;
  std::map<std::string, std::int64_t> counts;
  double ratio = 0;
  friend bool operator==(const Record&, const Record&) = default;
};

const json::Record<Record>& json_record(const Record*) {
  static const json::Record<Record> record(
      "struct Record", {json::with_default<&Record::next_id>("nextId"), json::with_default<&Record::items>("items"),
                        json::optional<&Record::flag>("flag"), json::with_default<&Record::counts>("counts"),
                        json::with_default<&Record::ratio>("ratio")});
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  vault::Key key;
  key.fill(0x42);
  vault::VaultKey::set_for_testing((data[0] & 1) != 0 ? std::nullopt : std::optional(key));
  std::string content(reinterpret_cast<const char*>(data + 1), size - 1);

  fs::path file = talvo_browser::fuzz::empty_folder() / "state.json";
  if (!files::write_all(file, content)) std::abort();

  const Record fallback{77, {"default"}, std::nullopt, {}, 0};
  Record loaded = paths::load_json(file, fallback);
  bool kept = fs::exists(file);
  bool set_aside = fs::exists(paths::bad_path(file));
  if (kept == set_aside) std::abort();  // exactly one of the two
  if (set_aside && (loaded != fallback || files::read_all(paths::bad_path(file)).value() != content)) std::abort();

  // What was read is written and read back the same.
  if (kept && loaded != fallback) {
    if (!paths::save_json(file, loaded)) std::abort();
    if (paths::load_json(file, Record{}) != loaded) std::abort();
  }
  return 0;
}
