#include "install/data_dir.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/filters/catalogue.h"
#include "core/log/log_file.h"
#include "core/paths/paths.h"

namespace talvo_browser::install {

namespace {

namespace paths = core::paths;
using Type = fs::file_type;

constexpr std::array kFiles{paths::kSettingsFile,  paths::kSessionFile, paths::kCrashedSessionFile,
                            paths::kProfilesFile,  paths::kRunStateFile, paths::kDownloadsFile,
                            paths::kUsageFile,     paths::kStatsFile,   paths::kNewTabBackgroundFile,
                            paths::kVaultKeyFile};

constexpr int kDeepestCountedFolder = 23;

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "tmp", "bad" or "<n>.bad": what follows "<base>." in a leftover's name.
bool leftover_suffix(std::string_view rest) {
  if (rest == "tmp" || rest == "bad") return true;
  return rest.ends_with(".bad") && all_digits(rest.substr(0, rest.size() - 4));
}

bool leftover_of(std::string_view name, std::string_view base) {
  return name.size() > base.size() + 1 && name.starts_with(base) && name[base.size()] == '.' &&
         leftover_suffix(name.substr(base.size() + 1));
}

// The file itself, or what its writers leave beside it: "<name>.tmp", "<stem>.tmp" and the
// set-aside copies "<name or stem>.bad" and "<name or stem>.<n>.bad".
bool file_or_leftover(std::string_view name, std::string_view file) {
  if (name == file || leftover_of(name, file)) return true;
  std::size_t dot = file.rfind('.');
  return dot != std::string_view::npos && leftover_of(name, file.substr(0, dot));
}

// A file written whole through "<name>.tmp", or that temporary file.
std::string_view without_tmp(std::string_view name) {
  return name.ends_with(".tmp") ? name.substr(0, name.size() - 4) : name;
}

bool lower_hex(std::string_view s, std::size_t digits) {
  return s.size() == digits &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A site's host as the icon store keys it: a-z, 0-9, "-" and ".", no "..", at most 199 bytes.
bool host_key(std::string_view s) {
  return !s.empty() && s.size() <= 199 && s.find("..") == std::string_view::npos &&
         std::all_of(s.begin(), s.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'; });
}

// major.minor.patch in decimal.
bool version_triple(std::string_view s) {
  for (int part = 0; part < 3; ++part) {
    std::size_t dot = part < 2 ? s.find('.') : s.size();
    if (dot == std::string_view::npos || !all_digits(s.substr(0, dot))) return false;
    s.remove_prefix(std::min(dot + 1, s.size()));
  }
  return true;
}

bool is_folder(Type type) { return type == Type::directory || type == Type::symlink; }

// What the browser makes inside each of its folders, by name and kind (a link stands for what
// it would point to). Nothing else there is the browser's.
bool own_log(std::string_view name, Type type) {
  return type != Type::directory && (name == core::ipc::kLogFile || name == core::ipc::kOldLogFile);
}

bool own_profile(std::string_view name, Type type) { return is_folder(type) && paths::is_profile_dir_name(name); }

bool own_filter(std::string_view name, Type type) {
  if (type == Type::directory) return false;
  if (file_or_leftover(name, "engine.dat") || file_or_leftover(name, "engine.key")) return true;
  return std::any_of(core::filters::kCatalogue.begin(), core::filters::kCatalogue.end(),
                     [&](const core::filters::FilterList& list) {
                       return file_or_leftover(name, std::string(list.id) + ".txt");
                     });
}

// "<profile key>-<page key>.jpg", each key 64 hexadecimal digits.
bool own_thumbnail(std::string_view name, Type type) {
  std::string_view file = without_tmp(name);
  return type != Type::directory && file.size() == 133 && file.ends_with(".jpg") && file[64] == '-' &&
         lower_hex(file.substr(0, 64), 64) && lower_hex(file.substr(65, 64), 64);
}

// "<32 hexadecimal digits>.img", or an icon of the older form "<host>.img".
bool own_site_icon(std::string_view name, Type type) {
  std::string_view file = without_tmp(name);
  if (type == Type::directory || !file.ends_with(".img")) return false;
  std::string_view base = file.substr(0, file.size() - 4);
  return lower_hex(base, 32) || host_key(base);
}

// One staging folder per release, "unknown" for a release whose version did not read.
bool own_update(std::string_view name, Type type) {
  return is_folder(type) && (name == "unknown" || version_triple(name));
}

using Owns = bool (*)(std::string_view name, Type type);

struct Folder {
  std::string_view name;
  Owns owns;  // null: everything in it is the browser's (the web engine's data)
};

constexpr std::array kFolders{
    Folder{paths::kLogsDir, own_log},           Folder{paths::kProfilesDir, own_profile},
    Folder{paths::kWebViewDir, nullptr},        Folder{paths::kFiltersDir, own_filter},
    Folder{paths::kThumbnailsDir, own_thumbnail}, Folder{paths::kSiteIconsDir, own_site_icon},
    Folder{paths::kUpdatesDir, own_update},
};

struct Entry {
  fs::path path;
  std::string name;
  Type type;
};

// The folder's entries, links not followed; `whole` is false when it could not be listed to
// the end (a folder that does not exist lists whole, empty).
std::vector<Entry> entries(const fs::path& dir, bool& whole) {
  std::vector<Entry> out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  whole = !ec || ec == std::errc::no_such_file_or_directory;
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    Type type = it->symlink_status(ec).type();
    if (ec) type = Type::unknown;
    out.push_back({it->path(), it->path().filename().string(), type});
  }
  if (ec) whole = false;
  return out;
}

// The rule for what is the browser's inside a top-level entry of its own, or null when the
// entry is the browser's whole (a file, a link, or a folder whose content is all its own).
Owns inner_rule(const Entry& e) {
  if (e.type != Type::directory) return nullptr;
  for (const Folder& f : kFolders) {
    if (f.name == e.name) return f.owns;
  }
  return nullptr;
}

// The entries of `dir` that `owns` names.
std::vector<Entry> own_entries(const fs::path& dir, Owns owns, bool& whole) {
  std::vector<Entry> all = entries(dir, whole);
  std::erase_if(all, [&](const Entry& e) { return !owns(e.name, e.type); });
  return all;
}

bool own_at_top(std::string_view name, Type) { return is_data_dir_name(name); }

// The folder holds `inner` (or is it): every component of the folder begins `inner`.
bool holds(const fs::path& folder, const fs::path& inner) {
  auto f = folder.begin();
  auto i = inner.begin();
  for (; f != folder.end(); ++f, ++i) {
    if (f->empty()) continue;  // the empty last component of "a/b/"
    if (i == inner.end() || *f != *i) return false;
  }
  return true;
}

bool any_own_name_left(const fs::path& dir) {
  bool whole = true;
  for (const Entry& e : own_entries(dir, own_at_top, whole)) {
    Owns inner = inner_rule(e);
    if (inner == nullptr) return true;
    bool inner_whole = true;
    if (!own_entries(e.path, inner, inner_whole).empty() || !inner_whole) return true;
  }
  return !whole;
}

}  // namespace

bool is_data_dir_name(std::string_view name) {
  if (std::any_of(kFolders.begin(), kFolders.end(), [&](const Folder& f) { return f.name == name; })) return true;
  return std::any_of(kFiles.begin(), kFiles.end(), [&](std::string_view file) { return file_or_leftover(name, file); });
}

bool remove_data_dir(const fs::path& dir, const fs::path& home) {
  if (dir.empty()) return false;
  std::error_code ec;
  fs::path folder = fs::absolute(dir, ec);
  if (ec) return false;
  // "data/" and "data/." name what a link "data" points to: it is "data" itself that must
  // not be a link.
  fs::path named = folder;
  while (named.has_relative_path() && (named.filename().empty() || named.filename() == ".")) {
    named = named.parent_path();
  }
  fs::file_status status = fs::symlink_status(named, ec);
  if (status.type() == fs::file_type::not_found) return true;
  if (ec || status.type() != fs::file_type::directory) return false;
  fs::path canonical = fs::canonical(folder, ec);
  if (ec) return false;
  if (canonical == canonical.root_path()) return false;
  if (!home.empty()) {
    fs::path canonical_home = fs::weakly_canonical(home, ec);
    if (ec || holds(canonical, canonical_home)) return false;
  }
  bool whole = true;
  std::vector<Entry> own = own_entries(folder, own_at_top, whole);
  // The data directory may be shared: inside the browser's folders too, only its own names
  // go, and each folder then goes when that left it empty. remove_all takes a link itself and
  // never what it points to.
  for (const Entry& e : own) {
    if (Owns inner = inner_rule(e)) {
      for (const Entry& in : own_entries(e.path, inner, whole)) fs::remove_all(in.path, ec);
      ::rmdir(e.path.c_str());
    } else {
      fs::remove_all(e.path, ec);
    }
  }
  bool gone = !any_own_name_left(folder);
  ::rmdir(folder.c_str());  // only when empty
  return gone;
}

std::uint64_t dir_size(const fs::path& folder, int depth) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  std::uint64_t total = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    fs::file_status status = it->symlink_status(ec);
    if (ec) continue;
    if (status.type() == fs::file_type::symlink) continue;
    if (status.type() == fs::file_type::directory) {
      if (depth <= kDeepestCountedFolder) total += dir_size(it->path(), depth + 1);
      continue;
    }
    std::uintmax_t size = it->file_size(ec);
    if (!ec) total += size;
  }
  return total;
}

}  // namespace talvo_browser::install
