/*
 * Turns paths, addresses and suggested names into file names, and classifies names and hosts
 * against fixed tables. A suggested name is cleaned by safe_file_name, which ends by cutting it
 * with fit_file_name; unique_path fits its name again and then looks for a free path in the
 * folder. split_name decides what an extension is for the cutting, the numbering and the risk test
 * alike, so a change to it reaches all three. The functions share no mutable state, and only
 * unique_path looks at the disk, without creating anything.
 */
#include "core/downloads/names.h"

#include <algorithm>
#include <array>
#include <system_error>

#include <fmt/format.h>

#include "core/text.h"
#include "core/unicode.h"

namespace talvo_browser::core::downloads {
namespace {

// Zero-width characters, direction marks, embeddings, overrides and isolates, and the byte order
// mark. They can make a name look like another: "a", U+202E, "gpj.exe" is displayed as "aexe.jpg".
bool is_invisible_mark(char32_t c) {
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
         c == 0xFEFF;
}

bool is_forbidden(char32_t c) {
  switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      // The C0 controls, then DEL together with the C1 controls.
      return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
  }
}

// Takes off dots only, so a space between dots stops it. The result is a view of the argument's
// bytes and must not outlive them.
std::string_view trim_dots(std::string_view s) {
  while (s.starts_with('.')) s.remove_prefix(1);
  while (s.ends_with('.')) s.remove_suffix(1);
  return s;
}

bool is_device_name(std::string_view name) {
  // Windows reserves a device name whatever extension follows, so only the part before the first
  // dot is compared; "con .txt" gives "con" once trimmed.
  std::string_view head = unicode::trim_white_space(name.substr(0, name.find('.')));
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (text::equals_ignoring_ascii_case(head, device)) return true;
  // The length test comes first and makes head[3] valid. "com1" matches, while "com" and "com10"
  // do not.
  return head.size() == 4 && (text::equals_ignoring_ascii_case(head.substr(0, 3), "COM") ||
                              text::equals_ignoring_ascii_case(head.substr(0, 3), "LPT")) &&
         head[3] >= '0' && head[3] <= '9';
}

// The longest extension that fit_file_name keeps whole; a longer one is cut with the rest.
constexpr std::size_t kKeptExtensionBytes = 32;

bool taken(const fs::path& path) {
  std::error_code ec;
  // Looks at the link itself. A status that followed links would report the missing target of a
  // dangling one as not found, and the name would seem free.
  fs::file_status status = fs::symlink_status(path, ec);
  return !ec && status.type() != fs::file_type::not_found;
}

// Registrable domains of video, music and live-streaming services, social networks and the
// content networks they serve media from.
constexpr std::array<std::string_view, 47> kStreamingDomains{
    "youtube.com",     "youtu.be",        "youtube-nocookie.com", "googlevideo.com", "ytimg.com",
    "vimeo.com",       "vimeocdn.com",    "dailymotion.com",      "dmcdn.net",       "netflix.com",
    "nflxvideo.net",   "disneyplus.com",  "primevideo.com",       "hulu.com",        "max.com",
    "hbomax.com",      "spotify.com",     "scdn.co",              "soundcloud.com",  "sndcdn.com",
    "deezer.com",      "dzcdn.net",       "tidal.com",            "pandora.com",     "twitch.tv",
    "ttvnw.net",       "jtvnw.net",       "kick.com",             "facebook.com",    "fbcdn.net",
    "instagram.com",   "cdninstagram.com", "tiktok.com",          "tiktokcdn.com",   "twitter.com",
    "x.com",           "twimg.com",       "bilibili.com",         "zingmp3.vn",      "zmdcdn.me",
    "nhaccuatui.com",  "fptplay.vn",      "fptplay.net",          "vieon.vn",        "tv360.vn",
    "vtvgo.vn",        "mytv.com.vn",
};

// Extensions of files that can run code, in small letters.
constexpr std::array<std::string_view, 117> kRiskyTypes{
    "exe", "msi", "msix", "msixbundle", "appx", "appxbundle", "bat", "cmd", "com", "scr", "pif", "cpl", "msc",
    "lnk", "url", "js", "jse", "vbs", "vbe", "wsf", "wsh", "ps1", "psm1", "hta", "jar", "reg", "inf", "dll",
    "sys", "application", "appref-ms", "gadget", "msp", "iso", "img", "vhd", "vhdx", "docm", "xlsm", "pptm",
    "dotm", "xlam", "svg", "html", "htm", "xht", "xhtml", "mht", "mhtml", "chm", "sh", "command", "app", "pkg",
    "dmg", "deb", "rpm", "appimage", "run", "vb", "ws", "wsc", "sct", "ps1xml", "psd1", "psc1", "scf",
    "library-ms", "search-ms", "searchconnector-ms", "settingcontent-ms", "diagcab", "diagpkg", "msu", "mst",
    "cab", "ocx", "drv", "xll", "xla", "ppam", "potm", "ppsm", "sldm", "xltm", "iqy", "slk", "rdp", "website",
    "theme", "themepack", "jnlp", "xbap", "vsix", "py", "pyw", "pyz", "pl", "rb", "one", "mde", "accde", "ade",
    "adp", "desktop", "bash", "zsh", "csh", "ksh", "scpt", "workflow", "action", "terminal", "webloc", "inetloc",
    "fileloc", "mpkg",
};

}  // namespace

std::string file_name_for(std::string_view path, std::string_view address) {
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
  // taken as the name. Both kinds of slash count on every platform.
  std::string from_path = unicode::lossy_utf8(path.substr(path.find_last_of("\\/") + 1));
  std::string_view name = unicode::trim_white_space(from_path);
  if (!name.empty()) return std::string(name);

  std::string_view rest = address.substr(0, address.find_first_of("?#"));
  while (rest.ends_with('/')) rest.remove_suffix(1);
  std::string_view last = rest.substr(rest.find_last_of('/') + 1);
  if (!last.empty() && last.find(':') == std::string_view::npos) return unicode::lossy_utf8(last);
  return std::string(kDefaultFileName);
}

std::string safe_file_name(std::string_view name) {
  std::string walked;
  walked.reserve(name.size());
  // Goes by code point, not by byte, so that multi-byte marks are recognised whole. Marks are
  // dropped, while forbidden characters leave a "_" in their place.
  for (std::size_t pos = 0; pos < name.size();) {
    unicode::CodePoint c = unicode::code_point_at(name, pos);
    if (!c.valid) walked += "\xEF\xBF\xBD";
    else if (is_forbidden(c.code)) walked += '_';
    else if (!is_invisible_mark(c.code)) walked.append(name.substr(pos, c.len));
    pos += c.len;
  }
  // Removing dots can expose white space, hence the second trim: ". a ." becomes " a " and then
  // "a".
  std::string_view trimmed = unicode::trim_white_space(trim_dots(unicode::trim_white_space(walked)));
  // ". .. ." trims to "..": a name of dots alone would name the folder or its parent.
  if (trimmed.find_first_not_of('.') == std::string_view::npos) return {};
  // Tested after the trimming, which can uncover a device name: ".con." becomes "con" and then
  // "_con".
  std::string safe = is_device_name(trimmed) ? "_" + std::string(trimmed) : std::string(trimmed);
  // Cut last, so that the added "_" counts towards the limit.
  return fit_file_name(safe);
}

std::string fit_file_name(std::string_view name) {
  if (name.size() <= kMaxNameBytes) return std::string(name);
  NameParts parts = split_name(name);
  // At most 31 bytes, or 32 with the dot. An empty extension passes too, so the final dot of a
  // long "a." form is kept.
  if (parts.extension && parts.extension->size() < kKeptExtensionBytes) {
    // The 1 is for the dot. With kMaxNameBytes at 243 and "pdf", the stem gets 239 bytes, and 239
    // + 1 + 3 is 243 again. The stem may come out shorter, as the cut moves back to a character
    // boundary.
    std::size_t room = kMaxNameBytes - parts.extension->size() - 1;
    std::string_view stem = parts.stem.substr(0, text::floor_char_boundary(parts.stem, room));
    return fmt::format("{}.{}", stem, *parts.extension);
  }
  return std::string(name.substr(0, text::floor_char_boundary(name, kMaxNameBytes)));
}

// Both parts are views of the name given, so its buffer must outlive them. "archive.tar.gz" splits
// into "archive.tar" and "gz".
NameParts split_name(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // ".." needs a test of its own because its last dot is at index 1, not 0.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

Result<fs::path> unique_path(const fs::path& folder, std::string_view name,
                             const std::function<bool(const fs::path&)>& also_taken) {
  // The special names are tested on the fitted form, but the separators on the full name, so a "/"
  // beyond the cut is refused as well. An absolute name joined with "/" would replace the folder
  // altogether. The set is given with its length because a NUL would otherwise end it.
  std::string fitted = fit_file_name(name);
  if (fitted.empty() || fitted == "." || fitted == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return fail(fmt::format("tên tệp không hợp lệ: {}", unicode::escape_controls(name)));
  }
  // The disk is asked first, and also_taken only for a name that is free there; an empty function
  // is not called.
  const auto free = [&](const fs::path& candidate) { return !taken(candidate) && !(also_taken && also_taken(candidate)); };
  fs::path candidate = folder / fitted;
  if (free(candidate)) return candidate;
  // The number goes before the last extension: "a.pdf" becomes "a (1).pdf", and "archive.tar.gz"
  // becomes "archive.tar (1).gz".
  NameParts parts = split_name(fitted);
  std::string suffix = parts.extension ? fmt::format(".{}", *parts.extension) : std::string();
  // " (9999)" is 7 bytes long, just what kMaxNameBytes sets aside; a five-digit number would not
  // fit in that allowance.
  for (int n = 1; n <= 9999; ++n) {
    candidate = folder / fmt::format("{} ({}){}", parts.stem, n, suffix);
    if (free(candidate)) return candidate;
  }
  return fail(fmt::format("không còn tên trống cho {} trong {}", unicode::escape_controls(fitted),
                          unicode::escape_controls(folder.string())));
}

bool is_risky_type(std::string_view name) {
  while (name.ends_with('.') || name.ends_with(' ')) name.remove_suffix(1);
  while (name.ends_with('/') || name.ends_with('\\')) name.remove_suffix(1);  // "x.exe/" names x.exe
  // Only the last extension of the last path part counts: "dir/setup.tar.EXE. " is tested as
  // "exe".
  std::optional<std::string_view> extension = split_name(name.substr(name.find_last_of("\\/") + 1)).extension;
  if (!extension || !unicode::is_valid_utf8(*extension)) return false;
  // The table is in small letters, so the extension has to be folded before the search.
  std::string folded = text::ascii_lowercase(*extension);
  return std::find(kRiskyTypes.begin(), kRiskyTypes.end(), folded) != kRiskyTypes.end();
}

bool is_streaming_host(std::string_view host) {
  while (host.ends_with('.')) host.remove_suffix(1);
  std::string folded = text::ascii_lowercase(host);
  std::string_view h = folded;
  return std::any_of(kStreamingDomains.begin(), kStreamingDomains.end(), [h](std::string_view domain) {
    return h == domain ||
           (h.size() > domain.size() && h.ends_with(domain) && h[h.size() - domain.size() - 1] == '.');
  });
}

}  // namespace talvo_browser::core::downloads
