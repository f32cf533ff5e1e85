/*
 * Removes the program's own entries from its data folder and adds up folder sizes. Entries are
 * recognised by name alone, from two fixed lists plus the leftover names of the listed files. The
 * removal first refuses dangerous targets, then collects the matching entries, deletes them and
 * reads the folder again to learn the result.
 */
#include "win/uninstall/data_dir.h"

#include <algorithm>
#include <array>

#include "core/files.h"
#include "core/paths/paths.h"

namespace talvo_browser::win::uninstall {

namespace {

namespace paths = core::paths;

constexpr std::array kFiles{paths::kSettingsFile,  paths::kSessionFile, paths::kCrashedSessionFile,
                            paths::kProfilesFile,  paths::kRunStateFile, paths::kDownloadsFile,
                            paths::kUsageFile,     paths::kStatsFile,   paths::kNewTabBackgroundFile,
                            paths::kVaultKeyFile};
constexpr std::array kFolders{paths::kLogsDir,    paths::kProfilesDir, paths::kWebViewDir, paths::kFiltersDir,
                              paths::kThumbnailsDir, paths::kSiteIconsDir, paths::kUpdatesDir};

constexpr int kDeepestCountedFolder = 23;

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "tmp", "bad" or "<n>.bad": what follows "<base>." in a leftover's name.
bool leftover_suffix(std::string_view rest) {
  // "tmp", "bad" and "3.bad" match; ".bad" does not, as the digits may not be empty.
  if (rest == "tmp" || rest == "bad") return true;
  return rest.ends_with(".bad") && all_digits(rest.substr(0, rest.size() - 4));
}

bool leftover_of(std::string_view name, std::string_view base) {
  // The length test comes first: it makes reading the character after the base valid and demands
  // something after the dot.
  return name.size() > base.size() + 1 && name.starts_with(base) && name[base.size()] == '.' &&
         leftover_suffix(name.substr(base.size() + 1));
}

// The folder holds `inner` (or is it): every component of the folder begins `inner`.
bool holds(const fs::path& folder, const fs::path& inner) {
  // Compared by component rather than by text, so "/data/a" does not hold "/data/ab".
  auto f = folder.begin();
  auto i = inner.begin();
  for (; f != folder.end(); ++f, ++i) {
    if (f->empty()) continue;  // the empty last component of "a/b/"
    if (i == inner.end() || *f != *i) return false;
  }
  return true;
}

bool any_own_name_left(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  // A missing folder has nothing left, but one that cannot be read counts as still holding names.
  if (ec) return ec != std::errc::no_such_file_or_directory;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return true;
    if (is_data_dir_name(it->path().filename().string())) return true;
  }
  return ec.operator bool();
}

}  // namespace

bool is_data_dir_name(std::string_view name) {
  if (std::find(kFolders.begin(), kFolders.end(), name) != kFolders.end()) return true;
  for (std::string_view file : kFiles) {
    if (name == file || leftover_of(name, file)) return true;
    // Leftovers may replace the extension as well as follow it: for a file "a.json" both
    // "a.json.tmp" and "a.tmp" match.
    std::size_t dot = file.rfind('.');
    if (dot != std::string_view::npos && leftover_of(name, file.substr(0, dot))) return true;
  }
  return false;
}

// True means that no own name is left, also when the folder was never there; false means a refusal
// or a remainder.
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
  // Tested before `ec`, because a missing path may set an error too.
  if (status.type() == fs::file_type::not_found) return true;
  if (ec || status.type() != fs::file_type::directory) return false;
  fs::path canonical = fs::canonical(folder, ec);
  if (ec) return false;
  if (canonical == canonical.root_path()) return false;
  // Refuses the home folder and everything above it: with home "/h/u", both "/h" and "/h/u" are
  // refused while "/h/u/data" passes. An empty home skips this test.
  if (!home.empty()) {
    fs::path canonical_home = fs::weakly_canonical(home, ec);
    if (ec || holds(canonical, canonical_home)) return false;
  }
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  // Collected before deleting, so that the listing does not change under the iterator.
  std::vector<fs::path> own;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (is_data_dir_name(it->path().filename().string())) own.push_back(it->path());
  }
  // remove_all takes a link itself and never what it points to.
  for (const fs::path& p : own) fs::remove_all(p, ec);
  // Single deletion errors are not looked at; this second reading decides. Foreign files keep the
  // folder in place but do not make the result false.
  bool gone = !any_own_name_left(folder);
  core::files::remove_if_empty_dir(folder);
  return gone;
}

// An estimate that never fails: whatever cannot be read adds nothing, and a listing that breaks
// off gives the sum so far.
std::uint64_t dir_size(const fs::path& folder, int depth) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  std::uint64_t total = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    fs::file_status status = it->symlink_status(ec);
    if (ec) continue;
    // Links are not followed, so nothing outside the folder is counted and no ring of links can
    // form.
    if (status.type() == fs::file_type::symlink) continue;
    if (status.type() == fs::file_type::directory) {
      // Started at depth 0, this still opens folders at depth 24 but not those inside them.
      if (depth <= kDeepestCountedFolder) total += dir_size(it->path(), depth + 1);
      continue;
    }
    std::uintmax_t size = it->file_size(ec);
    if (!ec) total += size;
  }
  return total;
}

}  // namespace talvo_browser::win::uninstall
