#pragma once
// The bookmark files of a Chromium-family profile ("AccountBookmarks", then "Bookmarks"):
// their bar, other and synced roots, merged by role.

#include <filesystem>
#include <optional>
#include <vector>

#include "core/bookmarks/bookmarks.h"
#include "core/clock.h"
#include "core/importer/nodes.h"
#include "core/json/value.h"
#include "core/result.h"

namespace talvo_browser::core::importer {

namespace fs = std::filesystem;

inline constexpr std::string_view kNoBookmarkFile = "không tìm thấy tệp dấu trang";

// One node of a bookmark file: a folder (kept even when empty; its entries read at `level`,
// none past kMaxEntryLevel) or a link of an accepted URL; none for anything else, or when
// the budget is spent.
std::optional<bookmarks::Bookmark> convert_chromium_node(const json::Value& value, const Clock& clock,
                                                         NodeBudget& budget, int level = 0);

// The root folders of the profile's files that have entries, titled by role. The error of
// the last file that could not be read when none could, or "không tìm thấy tệp dấu trang"
// when neither is there.
Result<std::vector<bookmarks::Bookmark>> read_chromium_bookmarks(const fs::path& profile, const Clock& clock,
                                                                 NodeBudget& budget);

}  // namespace talvo_browser::core::importer
