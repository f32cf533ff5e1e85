#pragma once
// News sources of the new-tab feed, as far as the settings need them.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace talvo_browser::core::news {

// A source of the new-tab feed (its feed address comes with the news fetch).
struct NewsSource {
  std::string_view id;
  std::string_view name;  // as the new-tab page shows it
};

// Every source, in the order the page lists them.
inline constexpr std::array<NewsSource, 5> kSources = {{
    {"vnexpress", "VnExpress"},
    {"tuoitre", "Tuổi Trẻ"},
    {"thanhnien", "Thanh Niên"},
    {"dantri", "Dân trí"},
    {"vietnamnet", "VietnamNet"},
}};

// "vnexpress", "tuoitre", "thanhnien", "dantri", in this order.
std::vector<std::string> default_sources();

}  // namespace talvo_browser::core::news
