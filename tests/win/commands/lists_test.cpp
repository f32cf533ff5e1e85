/*
 * Checks the functions that turn the built-in tables (news sources, accent colours, wallpapers,
 * search engines, side apps, filter lists) into JSON rows for the interface. Most rows are
 * compared as whole compact text, and the sizes pin the length of the tables, so adding or
 * reordering entries means updating the expectations here.
 */
#include "win/commands/lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.h"

namespace talvo_browser::win::commands {
namespace {

// Comparing text makes key order count as well; the expected rows have their keys in alphabetical
// order.
std::string text(const core::json::Value& v) { return core::json::to_compact(v).value(); }

TEST(CommandLists, NewsSourcesMarkTheEnabledOnesOnce) {
  // "dantri" is given twice but marks one row, and "VnExpress" marks none because ids are matched
  // with their case. The rows follow the table's order, not the order of this list.
  const std::vector<std::string> twice = {"dantri", "tuoitre", "dantri", "VnExpress"};
  EXPECT_EQ(text(news_sources_json(core::news::kSources, twice)),
            R"([{"id":"vnexpress","name":"VnExpress","on":false},{"id":"tuoitre","name":"Tuổi Trẻ","on":true},)"
            R"({"id":"thanhnien","name":"Thanh Niên","on":false},{"id":"dantri","name":"Dân trí","on":true},)"
            R"({"id":"vietnamnet","name":"VietnamNet","on":false}])");
  auto none = news_sources_json(core::news::kSources, {});
  // With nothing enabled the table is still listed in full, each row switched off.
  ASSERT_EQ(none.size(), 5u);
  for (const auto& row : none) EXPECT_EQ(row["on"], false);
}

TEST(CommandLists, FixedTables) {
  auto accents = accent_colors_json(kAccentColors);
  ASSERT_EQ(accents.size(), 7u);
  EXPECT_EQ(text(accents[0]), R"({"color":"#3A7BD5","name":"Mav xanh"})");
  EXPECT_EQ(text(accents[6]), R"({"color":"#5B6675","name":"Than chì"})");
  auto walls = wallpapers_json(kWallpapers);
  ASSERT_EQ(walls.size(), 6u);
  EXPECT_EQ(text(walls[5]), R"({"id":"rice-terraces","name":"Ruộng bậc thang"})");
  EXPECT_EQ(text(search_engines_json(core::omnibox::kSearchEngines)),
            R"([{"id":"google","name":"Google"},{"id":"bing","name":"Bing"},{"id":"duckduckgo","name":"DuckDuckGo"},)"
            R"({"id":"brave","name":"Brave Search"},{"id":"startpage","name":"Startpage"},{"id":"coccoc","name":"Cốc Cốc"}])");
  auto presets = side_presets_json(core::sideapps::kPresets);
  ASSERT_EQ(presets.size(), 16u);
  EXPECT_EQ(text(presets[14]), R"({"id":"calendar","kind":"work","name":"Lịch Google","url":"https://calendar.google.com/"})");
}

TEST(CommandLists, FilterListsKindWordsAndCachedCopies) {
  const core::filters::FilterList rows[] = {
      {"easylist", core::filters::ListKind::Ads, true, "EasyList", "https://lists.example/easylist.txt"},
      {"abpvn", core::filters::ListKind::Regional, true, "ABPVN", "https://lists.example/abpvn.txt"},
  };
  // The cached flag is true when the row's id is among the given ids. "other" belongs to no row
  // and adds none.
  EXPECT_EQ(text(filter_lists_json(rows, {"abpvn", "other"})),
            R"([{"cached":false,"id":"easylist","kind":"ads","name":"EasyList","url":"https://lists.example/easylist.txt"},)"
            R"({"cached":true,"id":"abpvn","kind":"regional","name":"ABPVN","url":"https://lists.example/abpvn.txt"}])");
  EXPECT_EQ(filter_lists_json(core::filters::kCatalogue, {}).size(), 8u);
  // The words stand in the order of the enum's values, since the loop casts the index to ListKind.
  const char* words[] = {"ads", "privacy", "cookies", "regional", "annoyances"};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(filter_kind_json(static_cast<core::filters::ListKind>(k)), words[k]);
}

}  // namespace
}  // namespace talvo_browser::win::commands
