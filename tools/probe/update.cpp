// The self-updater's rules and file steps:
// update-version: text -> "major.minor.patch" or none.
// update-newer: candidate line, reference line -> true/false.
// update-file-name, update-leftover: the exact bytes -> true/false.
// update-signed-message: manifest JSON -> the signed message as hex, or the error.
// update-manifest KEY: body -> the accepted manifest (compact JSON, keys in byte order), or the error.
// update-apply STAGING INSTALL MS REFERENCE: manifest JSON (field checks only) -> ok, or the error.
// update-cleanup INSTALL STAGING VERSION: -> how many files and folders were removed.
// update-install-dir: a program path -> the install folder, or the reason.

#include <fmt/format.h>

#include <charconv>

#include "core/hex.h"
#include "core/json/value.h"
#include "core/json/writer.h"
#include "core/update/manifest.h"
#include "core/update/staging.h"
#include "probe.h"
#include "win/updater/updater.h"

namespace talvo_browser::probe {
namespace {

namespace update = core::update;

Outcome yes_no(bool b) { return {b ? "true" : "false"}; }

Outcome version(const std::string& input, const std::vector<std::string>&) {
  auto v = update::parse_version(input);
  if (!v) return {"none"};
  return {fmt::format("{}.{}.{}", v->major, v->minor, v->patch)};
}

Outcome newer(const std::string& input, const std::vector<std::string>&) {
  std::string_view text = input;
  if (text.ends_with('\n')) text.remove_suffix(1);
  std::size_t line = text.find('\n');
  std::string_view reference = line == std::string_view::npos ? std::string_view() : text.substr(line + 1);
  return yes_no(update::version_is_newer(text.substr(0, line), reference));
}

Outcome file_name(const std::string& input, const std::vector<std::string>&) {
  return yes_no(update::is_allowed_file_name(input));
}

Outcome leftover(const std::string& input, const std::vector<std::string>&) {
  return yes_no(update::is_leftover_name(input));
}

// A manifest read and its fields checked, as the steps before the signature do.
Result<update::Manifest> checked(const std::string& input) {
  update::Manifest m = TRY(update::read_manifest(input));
  TRY(update::check_fields(m));
  return m;
}

Outcome signed_message(const std::string& input, const std::vector<std::string>&) {
  auto m = checked(input);
  if (!m) return refused(m.error().chain_form());
  return {core::hex::encode(update::signed_message(*m))};
}

Outcome manifest(const std::string& input, const std::vector<std::string>& args) {
  if (args.empty()) return missing_argument("KEY (the public key in base64)");
  auto m = update::validate_manifest(input, args[0]);
  if (!m) return refused(m.error().chain_form());
  core::json::Value files = core::json::Value::array();
  for (const auto& f : m->files) {
    files.push_back({{"name", f.name}, {"sha256", f.sha256}, {"size", f.size}, {"url", f.url}});
  }
  core::json::Value v = {{"date", m->date},           {"files", files},          {"notes", m->notes},
                         {"signature", m->signature}, {"version", m->version}};
  return {core::json::to_compact(v).value_or("")};
}

Outcome apply(const std::string& input, const std::vector<std::string>& args) {
  std::int64_t ms = 0;
  if (args.size() < 4) return missing_argument("STAGING INSTALL MS REFERENCE");
  auto [end, ec] = std::from_chars(args[2].data(), args[2].data() + args[2].size(), ms);
  if (ec != std::errc() || end != args[2].data() + args[2].size()) return missing_argument("MS (a number)");
  auto m = checked(input);
  if (!m) return refused(m.error().chain_form());
  auto applied = update::apply_update(args[0], *m, args[1], ms, args[3]);
  if (!applied) return refused(applied.error().chain_form());
  return {"ok"};
}

Outcome cleanup(const std::string&, const std::vector<std::string>& args) {
  if (args.size() < 3) return missing_argument("INSTALL STAGING VERSION");
  return {std::to_string(update::cleanup(args[0], args[1], args[2]))};
}

Outcome install_dir(const std::string& input, const std::vector<std::string>&) {
  auto folder = win::updater::install_dir(std::filesystem::path(input));
  if (!folder) return refused(folder.error());
  return {folder->string()};
}

}  // namespace

TALVO_PROBE_DOMAIN("update-version", version);
TALVO_PROBE_DOMAIN("update-newer", newer);
TALVO_PROBE_DOMAIN("update-file-name", file_name);
TALVO_PROBE_DOMAIN("update-leftover", leftover);
TALVO_PROBE_DOMAIN("update-signed-message", signed_message);
TALVO_PROBE_DOMAIN("update-manifest", manifest);
TALVO_PROBE_DOMAIN("update-apply", apply);
TALVO_PROBE_DOMAIN("update-cleanup", cleanup);
TALVO_PROBE_DOMAIN("update-install-dir", install_dir);

}  // namespace talvo_browser::probe
