// downloads.json of any content: the loader gives a list or the empty one, and what it gives
// is written and read back as the same records.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/downloads/list.h"

using namespace talvo_browser::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  downloads::DownloadList first = downloads::DownloadList::load(text);
  if (first.records().size() > downloads::kMaxRecords) std::abort();
  for (const downloads::Download& d : first.records()) {
    if (d.id == 0 || d.url.empty() || d.file.empty() || d.active()) std::abort();
  }
  auto again = downloads::DownloadList::read(first.saved_records());
  if (!again || *again != first) std::abort();
  return 0;
}
