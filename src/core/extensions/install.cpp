/*
 * Turns a package source into a folder under the profile's Extensions folder and answers questions
 * about the installed list. The slow half unpacks into a staging folder and returns a Staged
 * value; the quick half renames that folder to its final name, using the root, staging path and
 * timestamp the value carries. Between the two, the caller can pick the folder name and find the
 * record being replaced. The remaining functions work on the list alone: its order, what still has
 * to be loaded, and the toolbar's JSON.
 */
#include "core/extensions/install.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <fmt/format.h>
#include <system_error>

#include "core/extensions/package.h"
#include "core/extensions/records.h"
#include "core/extensions/store_id.h"

namespace talvo_browser::core::extensions {
namespace {

// Counted in bytes, which equal characters here because the stem holds only ASCII.
constexpr std::size_t kMaxFolderStem = 40;

std::string folded(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .foldCase()
      .toUTF8String(out);
  return out;
}

// For clean-up whose failure must not hide the real result. A path that does not exist is no
// error, so it can be called without checking first.
void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

}  // namespace

Result<Staged> stage(const fs::path& profile_dir, const PackageSource& source, std::uint64_t now_ms) {
  Staged staged;
  staged.now = now_ms;
  staged.root = extensions_dir(profile_dir);
  std::error_code ec;
  fs::create_directories(staged.root, ec);
  if (ec) return fail(ec.message());
  // Staging sits inside the root so that the later move is a rename between siblings, not a copy.
  // A leftover with the same timestamp is removed first, or its files would mix with the new ones.
  staged.staging = staged.root / fmt::format(".installing-{}", now_ms);
  remove_quietly(staged.staging);
  Result<Extension> record = std::visit(
      [&](const auto& s) -> Result<Extension> {
        using S = std::decay_t<decltype(s)>;
        // Each instantiation keeps just the branch of its own alternative, so a new source type
        // needs a branch here.
        if constexpr (std::is_same_v<S, StoreBytes>) return install_store_package(s.bytes, staged.staging, s.id);
        if constexpr (std::is_same_v<S, PackageBytes>) return install_package(s.bytes, staged.staging);
        if constexpr (std::is_same_v<S, UnpackedFolder>) return install_folder(s.path, staged.staging);
      },
      source);
  if (!record) {
    remove_quietly(staged.staging);
    return std::unexpected(std::move(record.error()));
  }
  staged.record = std::move(*record);
  return staged;
}

// Example: the name "Ad  Block+ 2" without a valid id gives the stem "ad-block-2", and a `now_ms`
// of 0x18C00000001 adds "-00000001".
std::string folder_name(const Extension& record, std::uint64_t now_ms) {
  if (is_extension_id(record.id)) return record.id;
  std::string stem;
  bool gap = false;
  for (char c : record.name) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
    if (!keep) {
      // A run of dropped characters becomes one "-", written only when another kept character
      // follows, so the stem never starts with one.
      gap = !stem.empty();
      continue;
    }
    if (gap) stem += '-';
    gap = false;
    stem += (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
  }
  stem.resize(std::min(stem.size(), kMaxFolderStem));
  if (stem.empty()) stem = "tien-ich";
  return fmt::format("{}-{:08x}", stem, static_cast<std::uint32_t>(now_ms));
}

std::error_code rename_folder(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return ec;
}

Result<void> move_into_place(const Staged& staged, const fs::path& target, const std::optional<fs::path>& replaced,
                             const RenameFolder& rename) {
  // Each folder in the way, with the name it waits under until the new one is in place.
  std::vector<std::pair<fs::path, fs::path>> aside;
  std::error_code ec;
  for (const fs::path& in_way : {replaced.value_or(fs::path{}), target}) {
    // The status is taken without following links, so a dangling link holding the name also counts
    // as in the way.
    if (in_way.empty() || !fs::exists(fs::symlink_status(in_way, ec))) continue;
    if (std::ranges::any_of(aside, [&](const auto& a) { return a.first == in_way; })) continue;
    // The index keeps the two parked names apart, since both share one timestamp.
    fs::path parked = staged.root / fmt::format(".replaced-{}-{}", staged.now, aside.size());
    remove_quietly(parked);
    if (std::error_code moved = rename(in_way, parked)) {
      // Undone in reverse order. Results are ignored because the first error is the one to report.
      for (auto it = aside.rbegin(); it != aside.rend(); ++it) rename(it->second, it->first);
      remove_quietly(staged.staging);
      return fail(fmt::format("không ghi được tiện ích vào thư mục dữ liệu: {}", moved.message()));
    }
    aside.emplace_back(in_way, std::move(parked));
  }
  if (std::error_code moved = rename(staged.staging, target)) {
    for (auto it = aside.rbegin(); it != aside.rend(); ++it) rename(it->second, it->first);
    remove_quietly(staged.staging);
    return fail(fmt::format("không ghi được tiện ích vào thư mục dữ liệu: {}", moved.message()));
  }
  // The new folder is in place by now, so a parked folder that cannot be deleted does not fail the
  // install.
  for (const auto& [from, parked] : aside) remove_quietly(parked);
  return {};
}

// The first match in list order wins. The install functions return a record with an empty `dir`,
// so set it before calling, or the folder comparison has nothing to go by.
std::optional<std::size_t> replaced_record(const std::vector<Extension>& list, const Extension& record) {
  const bool keyed = is_extension_id(record.id);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Extension& old = list[i];
    const bool same = keyed ? (old.id == record.id || old.dir == record.dir)
                            : (old.dir == record.dir || (!is_extension_id(old.id) && old.name == record.name));
    if (same) return i;
  }
  return std::nullopt;
}

void sort_by_name(std::vector<Extension>& list) {
  std::vector<std::pair<std::string, Extension>> keyed;
  keyed.reserve(list.size());
  // The fold runs before the record is moved from: std::move is only a cast, and the pair is built
  // after both arguments are evaluated. Folding once per record also spares the comparator from
  // doing it on each comparison.
  for (Extension& e : list) keyed.emplace_back(folded(e.name), std::move(e));
  std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second.name < b.second.name;
  });
  list.clear();
  for (auto& [key, e] : keyed) list.push_back(std::move(e));
}

std::vector<std::pair<std::string, fs::path>> folders_to_load(const std::vector<Extension>& list,
                                                              const std::set<std::string, std::less<>>& loaded_ids,
                                                              const fs::path& profile_dir) {
  std::vector<std::pair<std::string, fs::path>> out;
  const fs::path root = extensions_dir(profile_dir);
  for (const Extension& e : list) {
    // A record without an id cannot be matched against the loaded ids, so it is listed each time
    // while enabled.
    if (!e.enabled || (!e.id.empty() && loaded_ids.contains(e.id))) continue;
    // A folder name that is not one path component never reaches the engine.
    if (!is_plain_folder_name(e.dir)) continue;
    out.emplace_back(e.dir, root / e.dir);
  }
  return out;
}

json::Value list_json(std::span<const Extension> list, std::string_view profile, const IconAddress& icon_address) {
  json::Value entries = json::Value::array();
  for (const Extension& e : list) {
    if (!e.enabled) continue;
    entries.push_back(json::Value{
        {"dir", e.dir},
        {"hasOptions", e.options.has_value() && !e.id.empty()},
        {"hasPopup", e.popup.has_value() && !e.id.empty()},
        {"icon", e.icon ? json::Value(icon_address(profile, e.dir, e.installed_at)) : json::Value(nullptr)},
        {"name", e.name},
    });
  }
  return entries;
}

}  // namespace talvo_browser::core::extensions
