#pragma once
// The check side of the self-updater: latest.json read into a Manifest, every field checked in
// a fixed order, and the Ed25519 signature verified over a message rebuilt from the checked
// fields. Only a manifest that passes every step comes back; a failure is one error whose
// text the updater shows unchanged. Also the version and file-name rules the rest of the
// updater and the what's-new page share.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/http/client.h"
#include "core/json/record.h"
#include "core/result.h"

namespace talvo_browser::core::update {

struct UpdateFile {
  std::string name;
  std::string url;
  std::uint64_t size = 0;
  std::string sha256;
  friend bool operator==(const UpdateFile&, const UpdateFile&) = default;
};

struct Manifest {
  std::string version;
  std::string date;
  std::string notes;
  std::vector<UpdateFile> files;
  std::string signature;
  friend bool operator==(const Manifest&, const Manifest&) = default;
};

const json::Record<UpdateFile>& json_record(const UpdateFile*);
const json::Record<Manifest>& json_record(const Manifest*);

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  friend auto operator<=>(const Version&, const Version&) = default;
};

inline constexpr std::uint64_t kMaxManifestBytes = 262144;
inline constexpr std::size_t kMaxFiles = 16;
inline constexpr std::uint64_t kMaxFileSize = 536870912;

// The key with which this program's releases are signed (standard base64 of the 32 bytes).
inline constexpr std::string_view kUpdatePublicKey = "Au++1dlDagq5Fu0VI5m7B2Gw+xpIXnJtJip5AOQ8wMk=";

// Trimmed, every leading "v" or "V" dropped, cut at the first "-" or "+", then one to three
// parts of decimal digits that fit in 64 bits; missing parts are 0.
std::optional<Version> parse_version(std::string_view text);

// True only when both parse and the candidate is greater.
bool version_is_newer(std::string_view candidate, std::string_view reference);

// "major.minor.patch" of the version, or "unknown": the name of its staging folder.
std::string staging_name(std::string_view version);

// Whether an update may carry a file of this name: 1 to 64 bytes of ASCII letters, digits,
// space, ".", "_" and "-", ending in .exe, .dll or .txt, no "..", no space or "." at either
// end, and no device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9) before the first ".".
bool is_allowed_file_name(std::string_view name);

// Appends "<length in bytes>:<value>\n".
void signed_line(std::string& message, std::string_view value);

// The bytes the signature covers: the header line, version, date, notes, the file count, and
// each file's name, size, lower-cased sha256 and url, files in byte order of their names.
std::string signed_message(const Manifest& manifest);

// The body read into a Manifest: the size cap, then the JSON (a repeated key is an error).
Result<Manifest> read_manifest(std::string_view body);

// The checks of the version, the file count and every file entry (name, repeated name, size,
// sha256, url), in manifest order; the first failure is the error.
Result<void> check_fields(const Manifest& manifest);

// Reads and checks a manifest body against the public key text: the size cap, the JSON, the
// version, the files, the key, the signature.
Result<Manifest> validate_manifest(std::string_view body, std::string_view public_key_text);

// Fetches the manifest at the address and validates it.
Result<Manifest> check_manifest(const http::Client& client, std::string_view address,
                                std::string_view public_key_text);

// The updater's client: user agent "Talvo/<version> (updater)" and no other header of its own,
// the whole request bounded by `seconds`, a stalled transfer ended after 60 seconds, https
// only (redirects too).
http::Client http_agent(std::uint64_t seconds);

}  // namespace talvo_browser::core::update
