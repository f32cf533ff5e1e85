#pragma once
// A generated history shaped like a real profile, for the benchmarks that need one: a few
// popular sites visited often, a long tail of hosts, paths of words and numbers, Vietnamese and
// English titles, visits spread over a year before kNow. The same seed gives the same rows.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/history/operations.h"

namespace talvo_browser::bench {

inline constexpr std::int64_t kNow = 1'760'000'000'000;
inline constexpr std::int64_t kDay = 86'400'000;

struct HistoryProfile {
  std::vector<core::history::ImportedVisit> rows;
  // Rows of an import: half of them already in `rows` (with more visits), half new.
  std::vector<core::history::ImportedVisit> merge;
};

inline HistoryProfile generate_history(int visits, int merged = 0, int host_count = 3'000) {
  static const char* syllables[] = {"ba", "ko", "ti", "nu", "ma", "ve", "lo", "si", "ra", "do",
                                    "en", "qu", "an", "tr", "ph", "ng", "ho", "xe", "mi", "ca"};
  static const char* words[] = {"tin tức",  "thời sự",  "bóng đá", "kinh tế", "công nghệ", "du lịch",
                                "sức khoẻ", "giáo dục", "review",  "how to",  "download",  "news",
                                "video",    "music",    "weather", "recipe",  "python",    "github",
                                "login",    "search",   "map",     "shop",    "sale",      "docs"};
  static const char* tlds[] = {".com", ".vn", ".com.vn", ".org", ".net", ".io", ".edu.vn"};
  std::mt19937_64 rng(42);
  auto pick = [&](auto& table) { return table[rng() % std::size(table)]; };

  std::vector<std::string> hosts;
  for (int i = 0; i < host_count; ++i) {
    std::string name;
    for (int s = 0, n = 2 + static_cast<int>(rng() % 3); s < n; ++s) name += pick(syllables);
    hosts.push_back((rng() % 3 == 0 ? "www." : "") + name + std::to_string(i % 97) + pick(tlds));
  }
  std::geometric_distribution<int> popular(0.002);
  std::geometric_distribution<int> visit_count(0.15);
  auto make = [&](int i) {
    const std::string& host = hosts[std::min(popular(rng), host_count - 1)];
    std::string path = "/" + std::string(pick(words)) + "/" + std::to_string(i);
    std::replace(path.begin(), path.end(), ' ', '-');
    std::string title = std::string(pick(words)) + " " + pick(words) + " - " + host;
    return core::history::ImportedVisit{(rng() % 5 ? "https://" : "http://") + host + path, title,
                                        1 + visit_count(rng), kNow - static_cast<std::int64_t>(rng() % (365 * kDay))};
  };
  HistoryProfile p;
  for (int i = 0; i < visits; ++i) p.rows.push_back(make(i));
  for (int i = 0; i < merged; ++i) {
    p.merge.push_back(i % 2 ? p.rows[rng() % p.rows.size()] : make(visits + i));
    p.merge.back().visit_count += 3;
  }
  return p;
}

}  // namespace talvo_browser::bench
