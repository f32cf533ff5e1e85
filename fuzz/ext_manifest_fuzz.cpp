// A manifest.json and a messages.json of any content: the reader gives a record or an error,
// and a record's paths never leave the extension's folder.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/extensions/manifest.h"
#include "core/files.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using namespace talvo_browser::core;
using namespace talvo_browser::core::extensions;

namespace {
bool inside(const std::optional<std::string>& path) {
  return !path || (!path->empty() && !path->starts_with('/') && path->find("..") == std::string::npos &&
                   path->find(':') == std::string::npos && path->find('\\') == std::string::npos);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input is the manifest; its second half is also every locale's messages.
  std::string text(reinterpret_cast<const char*>(data), size);
  fs::path dir = talvo_browser::fuzz::empty_folder();
  if (!files::write_all(dir / "manifest.json", text)) std::abort();
  for (const char* locale : {"vi", "en"}) {
    if (!files::create_dirs(dir / "_locales" / locale)) std::abort();
    if (!files::write_all(dir / "_locales" / locale / "messages.json", text.substr(text.size() / 2))) std::abort();
  }
  auto ext = read_manifest(dir);
  if (ext && (!inside(ext->popup) || !inside(ext->options) || !inside(ext->icon) || ext->name.empty())) std::abort();
  (void)localized_messages(dir, "en", "__MSG_" + text.substr(0, 16) + "__");
  return 0;
}
