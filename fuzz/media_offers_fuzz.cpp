// A page's reports in any sequence: the offers keep their limits and order, and a report
// merged twice changes nothing the second time. One report per line, its fields split by tabs:
// url, kind, label, height, then the addresses of its variants; a line "page<TAB>address"
// changes the page.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/mediafile/merge.h"

using namespace talvo_browser::core;

namespace {

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0;;) {
    std::size_t end = s.find(sep, at);
    out.push_back(s.substr(at, end == s.npos ? s.npos : end - at));
    if (end == s.npos) return out;
    at = end + 1;
  }
}

void check(const std::vector<mediafile::MediaOffer>& offers) {
  if (offers.size() > mediafile::kMaxOffers) std::abort();
  for (const mediafile::MediaOffer& o : offers) {
    if (o.variants.empty() || o.variants.size() > mediafile::kMaxVariants) std::abort();
    if (std::none_of(o.variants.begin(), o.variants.end(), [&](const auto& v) { return v.url == o.url; })) std::abort();
    if (!std::is_sorted(o.variants.begin(), o.variants.end(),
                        [](const auto& a, const auto& b) { return a.height > b.height; })) {
      std::abort();
    }
    if (o.kind != "audio" && o.kind != "video") std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string page = "https://page.example/watch";
  std::vector<mediafile::MediaOffer> offers;
  for (std::string_view line : split(input, '\n')) {
    std::vector<std::string_view> f = split(line, '\t');
    if (f[0] == "page" && f.size() > 1) {
      page = std::string(f[1]);
      continue;
    }
    ipc::ContentMsg::MediaFound report;
    report.url = std::string(f[0]);
    if (f.size() > 1) report.kind = std::string(f[1]);
    if (f.size() > 2) report.label = std::string(f[2]);
    if (f.size() > 3) {
      std::uint32_t h = 0;
      for (char c : f[3].substr(0, 9))
        if (c >= '0' && c <= '9') h = h * 10 + static_cast<std::uint32_t>(c - '0');
      report.height = h;
    }
    if (f.size() > 4) {
      report.variants.emplace();
      for (std::size_t i = 4; i < f.size(); ++i) report.variants->push_back({std::string(f[i]), ""});
    }
    mediafile::merge_media_report(offers, report, page);
    check(offers);
    std::vector<mediafile::MediaOffer> before = offers;
    if (mediafile::merge_media_report(offers, report, page) || offers != before) std::abort();
  }
  return 0;
}
