#pragma once
// Finding the other browsers' profiles that an import can read. Everything read here belongs
// to other programs: what cannot be read leaves that browser or profile out, never an error.
// Only regular files count as present, so that a FIFO or a device in a profile folder never
// blocks the reading.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/importer/sources.h"

namespace talvo_browser::core::importer {

// What the text reads of the other browsers' small files take at most.
inline constexpr std::size_t kMaxProfilesIniBytes = std::size_t{1} << 20;

// A regular file there (links followed).
bool is_file(const fs::path& path);
// A folder there (links followed).
bool is_folder(const fs::path& path);

// The parts of the relative path, split at "\" and at "/", appended one at a time (empty
// parts skipped).
fs::path join_relative(const fs::path& base, std::string_view relative);

// One Chromium-family profile: bookmarks when "Bookmarks" (or else "AccountBookmarks") is a
// file, history when "History" is; none when neither is, or when the folder's path is not
// UTF-8 (a page could not send it back unchanged).
std::optional<ImportProfile> chromium_profile_info(const fs::path& folder, std::string_view name);

struct ProfileCandidate {
  std::string folder;
  std::string name;
};
// The candidate's folder joined onto the data folder, as chromium_profile_info sees it. A
// folder name that is not one plain name ("..", "a/b", an absolute path) gives none.
std::optional<ImportProfile> profile_at(const fs::path& data_folder, const ProfileCandidate& candidate);

// The profiles a data folder offers, "Default" first, then by folder name byte by byte:
// those of "Local State" (/profile/info_cache), else the subfolders named "Default" or
// "Profile …".
std::vector<ImportProfile> chromium_profiles(const fs::path& data_folder);

// The state of one profile section of profiles.ini while it is read.
struct FirefoxSection {
  std::string name;
  std::string path;
  bool relative = true;
};
// Ends a profile section: a profile when its folder holds "places.sqlite". The name and the
// path are emptied in every case.
void finish_firefox_profile(const fs::path& firefox_folder, FirefoxSection& section,
                            std::vector<ImportProfile>& profiles);
// The profiles of a profiles.ini text, in the order of their sections.
std::vector<ImportProfile> firefox_profiles(const fs::path& firefox_folder, std::string_view ini);

// Every browser of the table with at least one profile, in table order, Firefox last; empty
// when the roots could not be found.
std::vector<ImportBrowser> scan(const std::optional<ScanRoots>& roots, const SourceTable& table);

// Whether a scan offers this browser id with a profile at exactly this path.
bool offers(const std::vector<ImportBrowser>& browsers, std::string_view id, std::string_view path);

}  // namespace talvo_browser::core::importer
