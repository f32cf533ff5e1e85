/*
 * Walks a table of browser folders under two root folders and gathers the profiles whose data
 * files are present. The scan function drives the rest: a Chromium-family row is read either as
 * one profile folder or as a data folder whose candidates come from "Local State" or a directory
 * listing, while Firefox profiles come from parsing profiles.ini. Each candidate is then checked
 * on disk, and a browser left without profiles is dropped. A later request can be matched against
 * the result with offers, which compares the id and the path text exactly. No state is kept
 * between calls.
 */
#include "core/importer/scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "core/files.h"
#include "core/json/value.h"
#include "core/unicode.h"

namespace talvo_browser::core::importer {
namespace {

// File names here are raw bytes, while a profile's path ends up as text in a JSON reply, so a path
// that is not UTF-8 gives none instead of an altered copy.
std::optional<std::string> utf8_text(const fs::path& path) {
  std::string text = path.string();
  if (!unicode::is_valid_utf8(text)) return std::nullopt;
  return text;
}

// One name that stays inside the folder it is joined onto.
bool plain_name(std::string_view name) {
  // The NUL test matters because is_file hands the path to stat as a C string: with "Default\0x"
  // stat would see only the part up to "Default", not the path that the profile reports.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// Each early return gives an empty list, which is what makes chromium_profiles turn to the
// directory listing. The key of an info_cache entry is the folder and its "name" is the label: key
// "Profile 1" with name "Work" gives {"Profile 1", "Work"}, and without a string name the key
// serves as both.
std::vector<ProfileCandidate> local_state_candidates(const fs::path& data_folder) {
  std::vector<ProfileCandidate> out;
  auto text = files::read_all(data_folder / "Local State");
  if (!text || !unicode::is_valid_utf8(*text)) return out;
  auto root = json::parse(*text);
  if (!root || !root->is_object()) return out;
  auto profile = root->find("profile");
  if (profile == root->end() || !profile->is_object()) return out;
  auto cache = profile->find("info_cache");
  if (cache == profile->end() || !cache->is_object()) return out;
  for (const auto& [key, member] : cache->items()) {
    std::string name = key;
    if (member.is_object()) {
      auto n = member.find("name");
      if (n != member.end() && n->is_string()) name = n->get<std::string>();
    }
    out.push_back({key, std::move(name)});
  }
  return out;
}

// The label is the folder name itself, since a listing knows no other. Entries are matched by name
// only; a plain file called "Default" drops out later, when no data file is found beneath it.
std::vector<ProfileCandidate> listed_candidates(const fs::path& data_folder) {
  std::vector<ProfileCandidate> out;
  std::error_code ec;
  fs::directory_iterator it(data_folder, ec);
  if (ec) return out;
  for (const fs::directory_entry& entry : it) {
    std::string name = entry.path().filename().string();
    // A name that is not UTF-8 could not come back from the page unchanged.
    if (!unicode::is_valid_utf8(name)) continue;
    if (name == "Default" || name.starts_with("Profile ")) out.push_back({name, name});
  }
  return out;
}

}  // namespace

bool is_file(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_folder(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "Google\Chrome\User Data" becomes three appended parts, whichever separator the table uses.
// Skipping empty parts also keeps a leading "/" from replacing the base, as appending an absolute
// path would.
fs::path join_relative(const fs::path& base, std::string_view relative) {
  fs::path out = base;
  while (!relative.empty()) {
    std::size_t cut = relative.find_first_of("\\/");
    std::string_view part = relative.substr(0, cut);
    if (!part.empty()) out /= std::string(part);
    // At the last part cut is npos, and npos + 1 would wrap to 0 and start over on the same text,
    // so the rest is set to empty explicitly.
    relative = cut == std::string_view::npos ? std::string_view() : relative.substr(cut + 1);
  }
  return out;
}

// One of the two kinds of data is enough, and the flags tell which are present. The name is passed
// through as given.
std::optional<ImportProfile> chromium_profile_info(const fs::path& folder, std::string_view name) {
  bool bookmarks = is_file(folder / "Bookmarks") || is_file(folder / "AccountBookmarks");
  bool history = is_file(folder / "History");
  if (!bookmarks && !history) return std::nullopt;
  auto path = utf8_text(folder);
  if (!path) return std::nullopt;
  return ImportProfile{std::string(name), std::move(*path), bookmarks, history};
}

std::optional<ImportProfile> profile_at(const fs::path& data_folder, const ProfileCandidate& candidate) {
  // The names come from another program's file: one that climbs out of the data folder or
  // replaces it names some other folder of the machine.
  if (!plain_name(candidate.folder)) return std::nullopt;
  return chromium_profile_info(data_folder / candidate.folder, candidate.name);
}

std::vector<ImportProfile> chromium_profiles(const fs::path& data_folder) {
  std::vector<ProfileCandidate> candidates = local_state_candidates(data_folder);
  // The listing is used only when "Local State" yields no candidate at all. Candidates that are
  // listed there but fail in profile_at do not bring it into play.
  if (candidates.empty()) candidates = listed_candidates(data_folder);
  // Byte order is not number order: "Profile 10" comes before "Profile 2". Two "Default" entries
  // fall through to the name comparison and count as equal, which keeps the ordering valid for
  // std::sort.
  std::sort(candidates.begin(), candidates.end(), [](const ProfileCandidate& a, const ProfileCandidate& b) {
    bool a_default = a.folder == "Default";
    bool b_default = b.folder == "Default";
    if (a_default != b_default) return a_default;
    return a.folder < b.folder;
  });
  std::vector<ImportProfile> out;
  for (const ProfileCandidate& c : candidates) {
    if (auto profile = profile_at(data_folder, c)) out.push_back(std::move(*profile));
  }
  return out;
}

// An absolute section path is used as it stands, a relative one is joined onto the folder that
// holds profiles.ini. Both flags are true because Firefox keeps bookmarks and history together in
// places.sqlite. An unnamed profile is labelled with its path.
void finish_firefox_profile(const fs::path& firefox_folder, FirefoxSection& section,
                            std::vector<ImportProfile>& profiles) {
  if (!section.path.empty()) {
    fs::path folder = section.relative ? join_relative(firefox_folder, section.path) : fs::path(section.path);
    if (is_file(folder / "places.sqlite")) {
      if (auto path = utf8_text(folder)) {
        profiles.push_back({section.name.empty() ? section.path : section.name, std::move(*path), true, true});
      }
    }
  }
  // Clearing here keeps a section that lacks a key from inheriting the previous section's value.
  // The relative flag is not touched; the parser resets it at the next header.
  section.name.clear();
  section.path.clear();
}

// Reads line by line, and a section is finished only when the next header or the end of the text
// is reached, because its keys may come in any order. Keys outside a profile section are ignored.
std::vector<ImportProfile> firefox_profiles(const fs::path& firefox_folder, std::string_view ini) {
  std::vector<ImportProfile> out;
  if (!unicode::is_valid_utf8(ini)) return out;
  FirefoxSection section;
  bool in_profile = false;
  while (true) {
    std::size_t nl = ini.find('\n');
    std::string_view line = ini.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = unicode::trim_white_space(line);
    if (line.starts_with('[')) {
      if (in_profile) finish_firefox_profile(firefox_folder, section, out);
      section.relative = true;
      // "[Profile0]" opens a profile section, while a header such as "[General]" ends the current
      // one and turns key reading off until the next profile header.
      in_profile = line.size() >= 8 && line.starts_with("[Profile");
    } else if (in_profile) {
      if (line.starts_with("Name=")) {
        section.name = line.substr(5);
      } else if (line.starts_with("Path=")) {
        section.path = line.substr(5);
      } else if (line.size() > 10 && line.starts_with("IsRelative=")) {
        // Only the exact value "0" makes the path absolute; a missing key, an empty value or any
        // other text leaves it relative.
        section.relative = line.substr(11) != "0";
      }
    }
    // The check comes after the line is handled, so a last line without a newline still counts.
    if (nl == std::string_view::npos) break;
    ini.remove_prefix(nl + 1);
  }
  // No header follows the last section, so it has to be finished here or its profile would be
  // lost.
  if (in_profile) finish_firefox_profile(firefox_folder, section, out);
  return out;
}

std::vector<ImportBrowser> scan(const std::optional<ScanRoots>& roots, const SourceTable& table) {
  std::vector<ImportBrowser> out;
  if (!roots) return out;
  auto root_of = [&](Root r) -> const fs::path& { return r == Root::Local ? roots->local : roots->roaming; };
  for (const BrowserSource& row : table.browsers) {
    fs::path data = join_relative(root_of(row.root), row.folder);
    if (!is_folder(data)) continue;
    std::vector<ImportProfile> profiles;
    // For a single-profile row the data folder is itself the profile and takes the browser's name
    // as its label.
    if (row.single_profile) {
      if (auto p = chromium_profile_info(data, row.name)) profiles.push_back(std::move(*p));
    } else {
      profiles = chromium_profiles(data);
    }
    if (!profiles.empty()) {
      out.push_back({std::string(row.id), std::string(row.name), ImportEngine::Chromium, std::move(profiles)});
    }
  }
  fs::path firefox = join_relative(root_of(table.firefox_root), table.firefox_folder);
  if (auto ini = files::read_all(firefox / "profiles.ini", kMaxProfilesIniBytes)) {
    std::vector<ImportProfile> profiles = firefox_profiles(firefox, *ini);
    if (!profiles.empty()) {
      out.push_back({std::string(kFirefoxId), std::string(kFirefoxName), ImportEngine::Firefox, std::move(profiles)});
    }
  }
  return out;
}

bool offers(const std::vector<ImportBrowser>& browsers, std::string_view id, std::string_view path) {
  for (const ImportBrowser& b : browsers) {
    // The search goes on after a matching id whose profiles do not match, so entries sharing an id
    // are all considered.
    if (b.id != id) continue;
    for (const ImportProfile& p : b.profiles) {
      if (p.path == path) return true;
    }
  }
  return false;
}

}  // namespace talvo_browser::core::importer
