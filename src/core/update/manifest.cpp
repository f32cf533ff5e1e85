/*
 * Turns a downloaded update description into a manifest whose fields have been checked and whose
 * signature has been verified. check_manifest fetches the body and hands it to validate_manifest,
 * which reads the JSON, checks the fields and then verifies the signature, stopping at the first
 * failure. The signature covers a message rebuilt from the parsed fields and not the JSON bytes,
 * so spacing and key order in the file do not matter. The version and file-name rules stand apart
 * as functions without state.
 */
#include "core/update/manifest.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "core/base64/base64.h"
#include "core/text.h"
#include "core/unicode.h"
#include "core/update/signature.h"
#include "core/version.h"

namespace talvo_browser::core::update {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string_view trim_ascii_space(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::uint64_t> parse_u64(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
    std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently. For
    // 18446744073709551615 the last step has n = 1844674407370955161 and d = 5, which just fits;
    // with d = 6 the bound drops by one and the number is refused.
    if (n > (UINT64_MAX - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

bool is_device_name(std::string_view stem) {
  std::string lower = text::ascii_lowercase(stem);
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
  return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) && is_digit(lower[3]);
}

}  // namespace

Result<void> check_fields(const Manifest& m) {
  if (!parse_version(m.version)) return fail("số phiên bản không hợp lệ: " + m.version);
  if (m.files.empty() || m.files.size() > kMaxFiles) return fail("danh sách file cập nhật không hợp lệ");
  std::set<std::string> seen;
  for (const UpdateFile& f : m.files) {
    if (!is_allowed_file_name(f.name)) return fail("tên file không được phép: " + f.name);
    // Names are compared without case because Windows file names ignore it: "App.dll" and
    // "app.dll" would land on the same file.
    if (!seen.insert(text::ascii_lowercase(f.name)).second) return fail("file trùng tên: " + f.name);
    if (f.size < 1 || f.size > kMaxFileSize) return fail("kích thước file không hợp lệ: " + f.name);
    if (f.sha256.size() != 64 || !std::all_of(f.sha256.begin(), f.sha256.end(), is_hex)) {
      return fail("mã SHA-256 không hợp lệ: " + f.name);
    }
    if (!f.url.starts_with("https://")) return fail("địa chỉ tải phải là https: " + f.url);
  }
  return {};
}

// The pointer argument serves to pick the overload and is not read, so null may be passed; the
// record is built once, on the first call.
const json::Record<UpdateFile>& json_record(const UpdateFile*) {
  static const json::Record<UpdateFile> record("struct UpdateFile", {
      json::required<&UpdateFile::name>("name"),
      json::required<&UpdateFile::url>("url"),
      json::required<&UpdateFile::size>("size"),
      json::required<&UpdateFile::sha256>("sha256"),
  });
  return record;
}

const json::Record<Manifest>& json_record(const Manifest*) {
  static const json::Record<Manifest> record("struct Manifest", {
      json::required<&Manifest::version>("version"),
      json::with_default<&Manifest::date>("date"),
      json::with_default<&Manifest::notes>("notes"),
      json::required<&Manifest::files>("files"),
      json::with_default<&Manifest::signature>("signature"),
  });
  return record;
}

std::optional<Version> parse_version(std::string_view text) {
  // trim_white_space needs valid UTF-8, so other input has ASCII space alone trimmed off.
  std::string_view s = unicode::is_valid_utf8(text) ? unicode::trim_white_space(text) : trim_ascii_space(text);
  while (!s.empty() && (s.front() == 'v' || s.front() == 'V')) s.remove_prefix(1);
  // Done before splitting at dots, so those in a suffix do not count: "v1.4.0-beta.2" becomes
  // "1.4.0". A pre-release therefore compares equal to its release, and neither is newer.
  s = s.substr(0, s.find_first_of("-+"));
  std::uint64_t parts[3] = {0, 0, 0};
  std::size_t count = 0;
  while (true) {
    std::size_t dot = s.find('.');
    if (count == 3) return std::nullopt;
    auto n = parse_u64(s.substr(0, dot));
    if (!n) return std::nullopt;
    parts[count++] = *n;
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return Version{parts[0], parts[1], parts[2]};
}

bool version_is_newer(std::string_view candidate, std::string_view reference) {
  auto c = parse_version(candidate);
  auto r = parse_version(reference);
  return c && r && *c > *r;
}

std::string staging_name(std::string_view version) {
  auto v = parse_version(version);
  if (!v) return "unknown";
  return fmt::format("{}.{}.{}", v->major, v->minor, v->patch);
}

bool is_allowed_file_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  // Windows drops dots and spaces at the end of a name, so "a.dll." would end up as "a.dll".
  if (name.front() == ' ' || name.front() == '.' || name.back() == ' ' || name.back() == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == ' ' || c == '.' || c == '_' ||
              c == '-';
    if (!ok) return false;
  }
  if (name.find("..") != std::string_view::npos) return false;
  std::size_t last_dot = name.rfind('.');
  if (last_dot == std::string_view::npos) return false;
  std::string_view ext = name.substr(last_dot + 1);
  std::string lower_ext = text::ascii_lowercase(ext);
  if (lower_ext != "exe" && lower_ext != "dll" && lower_ext != "txt") return false;
  // Windows reserves device names whatever the extension, so the part before the first dot
  // decides: "con.x.dll" is refused, and so is "nul .txt" once trimmed.
  return !is_device_name(trim_ascii_space(name.substr(0, name.find('.'))));
}

// The length in front fixes where a value ends, so a line break inside the notes cannot pass for
// the start of another field: "1.2.0" is written as "5:1.2.0" and a line break.
void signed_line(std::string& message, std::string_view value) {
  message += std::to_string(value.size());
  message += ':';
  message += value;
  message += '\n';
}

std::string signed_message(const Manifest& m) {
  std::string out = "talvo-update/1\n";
  signed_line(out, m.version);
  signed_line(out, m.date);
  signed_line(out, m.notes);
  signed_line(out, std::to_string(m.files.size()));
  std::vector<const UpdateFile*> sorted;
  for (const auto& f : m.files) sorted.push_back(&f);
  // Sorts pointers and leaves the manifest's own order alone. The message thus has the same bytes
  // however the files are listed; capitals come before small letters, as in "Z.dll" before
  // "a.dll".
  std::stable_sort(sorted.begin(), sorted.end(), [](const UpdateFile* a, const UpdateFile* b) {
    return std::string_view(a->name) < std::string_view(b->name);
  });
  for (const UpdateFile* f : sorted) {
    signed_line(out, f->name);
    signed_line(out, std::to_string(f->size));
    signed_line(out, text::ascii_lowercase(f->sha256));
    signed_line(out, f->url);
  }
  return out;
}

Result<Manifest> read_manifest(std::string_view body) {
  if (body.size() > kMaxManifestBytes) {
    return std::unexpected(
        Error(fmt::format("body longer than {} bytes", kMaxManifestBytes)).context("đọc thông tin bản mới"));
  }
  json::Reader in(body);
  auto read = json_record(static_cast<const Manifest*>(nullptr)).from_text(in);
  if (read) {
    if (auto end = in.finish(); !end) read = std::unexpected(std::move(end).error());
  }
  if (!read) {
    return std::unexpected(Error(read.error().text()).context("thông tin bản mới không đúng định dạng"));
  }
  return std::move(*read);
}

Result<Manifest> validate_manifest(std::string_view body, std::string_view public_key_text) {
  Manifest m = TRY(read_manifest(body));
  TRY(check_fields(m));
  auto key = base64::decode(public_key_text);
  if (!key || key->size() != 32 || !is_curve_point(*key)) return fail("khoá công khai cập nhật không hợp lệ");
  auto signature = base64::decode(m.signature);
  // The reader accepts JSON without a signature, so its absence has to be caught here.
  if (!signature || signature->size() != 64) return fail("bản cập nhật không có chữ ký hợp lệ");
  if (!verify_strict(*key, *signature, signed_message(m))) return fail("chữ ký bản cập nhật không khớp — đã bỏ qua");
  return m;
}

Result<Manifest> check_manifest(const http::Client& client, std::string_view address,
                                std::string_view public_key_text) {
  auto got = client.get(address, http::BodyLimit{kMaxManifestBytes, false});
  if (!got) {
    const http::Failure& f = got.error();
    if (f.kind == http::Failure::Kind::Status && f.status == 404) {
      return fail("máy chủ cập nhật trả về 404 — chưa có bản phát hành, hoặc kho mã đang ở chế độ riêng tư");
    }
    // Failures that came while the body was being read get the same context as an oversized body
    // in read_manifest; the rest are reported as a failed download.
    if (f.kind == http::Failure::Kind::BodyLimit || (f.kind == http::Failure::Kind::Transfer && f.in_body)) {
      return std::unexpected(Error(f.message()).context("đọc thông tin bản mới"));
    }
    return fail("không tải được thông tin bản mới: " + f.message());
  }
  return validate_manifest(got->body, public_key_text);
}

http::Client http_agent(std::uint64_t seconds) {
  http::Options o;
  o.user_agent = fmt::format("Talvo/{} (updater)", kVersion);
  o.timeout = std::chrono::seconds(seconds);
  o.stall_timeout = std::chrono::seconds(60);
  o.follow_redirects = 10;
  o.https_only = true;
  // libcurl's own "Accept: */*" is not sent either.
  o.headers = {"Accept:"};
  return http::Client(std::move(o));
}

}  // namespace talvo_browser::core::update
