// ext-id: key text -> the id as a JSON string ("" for none).
// ext-manifest DIR: the record read from the folder's manifest, as extensions.json writes it.
// ext-crx: package bytes -> {"format", "id", "key"}.
// ext-install TARGET, ext-install-folder SOURCE TARGET: the installed record.
// ext-load PROFILE_DIR: the list loading gives, compact.
// ext-dir-name MS: an extension's name -> the folder it is installed in at that Unix time.
// ext-toolbar PROFILE: extensions.json text -> the toolbar's entries, compact.
// store-url: an address -> the id of the store page, or none.
// store-download-url RUNTIME_VERSION: an id -> the package's address.

#include "core/base64/base64.h"
#include "core/extensions/download.h"
#include "core/extensions/install.h"
#include "core/extensions/manifest.h"
#include "core/extensions/package.h"
#include "core/extensions/records.h"
#include "core/extensions/store_id.h"
#include "core/json/json.h"
#include "probe.h"
#include "win/sys/icon_paths.h"

namespace talvo_browser::probe {
namespace {

namespace ext = core::extensions;
namespace json = core::json;

Outcome record_text(const Result<ext::Extension>& record) {
  if (!record) return refused(record.error().chain_form());
  json::Writer out(json::Style::Pretty);
  json_record(static_cast<const ext::Extension*>(nullptr)).write(out, *record);
  auto text = std::move(out).finish();
  if (!text) return refused(text.error().text());
  return {*text};
}

Outcome ext_id(const std::string& input, const std::vector<std::string>&) {
  return {json::to_compact(json::Value(ext::id_from_key(input))).value_or("\"\"")};
}

Outcome ext_manifest(const std::string&, const std::vector<std::string>& args) {
  if (args.empty()) return missing_argument("DIR");
  return record_text(ext::read_manifest(args[0]));
}

Outcome ext_crx(const std::string& input, const std::vector<std::string>&) {
  auto package = ext::read_package(input);
  if (!package) return refused(package.error().chain_form());
  const char* format = package->format == ext::PackageFormat::Crx2   ? "crx2"
                       : package->format == ext::PackageFormat::Crx3 ? "crx3"
                                                                     : "zip";
  json::Value out{{"format", format},
                  {"id", package->key ? json::Value(ext::id_of_key_bytes(*package->key)) : json::Value(nullptr)},
                  {"key", package->key ? json::Value(core::base64::encode(*package->key)) : json::Value(nullptr)}};
  return {json::to_compact(out).value_or("")};
}

Outcome ext_install(const std::string& input, const std::vector<std::string>& args) {
  if (args.empty()) return missing_argument("TARGET");
  return record_text(ext::install_package(input, args[0]));
}

Outcome ext_install_folder(const std::string&, const std::vector<std::string>& args) {
  if (args.size() < 2) return missing_argument("SOURCE TARGET");
  return record_text(ext::install_folder(args[0], args[1]));
}

Outcome ext_load(const std::string&, const std::vector<std::string>& args) {
  if (args.empty()) return missing_argument("PROFILE_DIR");
  ext::Store store = ext::load(args[0]);
  json::Writer out(json::Style::Compact);
  json::Codec<std::vector<ext::Extension>>::write(out, store.list);
  auto text = std::move(out).finish();
  if (!text) return refused(text.error().text());
  return {*text};
}

Outcome ext_dir_name(const std::string& input, const std::vector<std::string>& args) {
  if (args.empty()) return missing_argument("MS");
  std::uint64_t ms = 0;
  try {
    ms = std::stoull(args[0]);
  } catch (const std::exception&) {
    return refused("MS không phải số");
  }
  ext::Extension record;
  record.name = input;
  return {ext::folder_name(record, ms)};
}

Outcome ext_toolbar(const std::string& input, const std::vector<std::string>& args) {
  if (args.empty()) return missing_argument("PROFILE");
  auto list = ext::read_extensions(input);
  if (!list) return refused(list.error().text());
  return {json::to_compact(ext::list_json(*list, args[0], win::sys::ext_icon_path)).value_or("")};
}

Outcome store_url(const std::string& input, const std::vector<std::string>&) {
  return {ext::parse_store_url(input).value_or("none")};
}

Outcome store_download_url(const std::string& input, const std::vector<std::string>& args) {
  if (args.empty()) return missing_argument("RUNTIME_VERSION");
  if (!core::extensions::is_extension_id(input)) return refused("mã tiện ích không hợp lệ");
  return {ext::download_url(input, args[0])};
}

}  // namespace

TALVO_PROBE_DOMAIN("ext-id", ext_id);
TALVO_PROBE_DOMAIN("ext-manifest", ext_manifest);
TALVO_PROBE_DOMAIN("ext-crx", ext_crx);
TALVO_PROBE_DOMAIN("ext-install", ext_install);
TALVO_PROBE_DOMAIN("ext-install-folder", ext_install_folder);
TALVO_PROBE_DOMAIN("ext-load", ext_load);
TALVO_PROBE_DOMAIN("ext-dir-name", ext_dir_name);
TALVO_PROBE_DOMAIN("ext-toolbar", ext_toolbar);
TALVO_PROBE_DOMAIN("store-url", store_url);
TALVO_PROBE_DOMAIN("store-download-url", store_download_url);

}  // namespace talvo_browser::probe
