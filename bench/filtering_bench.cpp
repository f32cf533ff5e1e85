// The content views' request filter timed per request, engine and glue together (type
// mapping, shield check, match, counting, headers), over the requests of the adblock bench;
// and the start-up load of the cached engine for the same lists.
//
// Usage: filtering_bench --lists FILE... --requests FILE.tsv
// (bench/adblock/run.sh makes the requests file and names the lists it uses.)
// Prints one JSON object.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/filters/filters.h"
#include "core/paths/paths.h"
#include "core/settings/settings.h"
#include "win/content/request_filter.h"

using namespace talvo_browser;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// Writes the given lists into a temporary directory under the names the filter code looks for,
// then has load_or_build produce the engine and its cached image. That first call must come before
// both load loops, which time reading back what it left on disk. The engine it returns is then
// wrapped in a request filter, and the parsed requests go through the filter four times. The first
// pass counts the blocked ones and the later passes give the samples.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Maps the type text of the requests file, with several spellings for some types. The comparison
// is exact and case-sensitive, so "Script", like any unlisted word, becomes Other.
platform::ResourceType resource_type(std::string_view t) {
  using R = platform::ResourceType;
  if (t == "script") return R::Script;
  if (t == "image" || t == "img") return R::Image;
  if (t == "stylesheet" || t == "css") return R::Stylesheet;
  if (t == "xhr" || t == "xmlhttprequest" || t == "fetch") return R::Xhr;
  if (t == "sub_frame" || t == "subdocument") return R::SubDocument;
  if (t == "font") return R::Font;
  if (t == "media") return R::Media;
  if (t == "ping" || t == "beacon") return R::Ping;
  if (t == "websocket") return R::WebSocket;
  if (t == "main_frame" || t == "document") return R::Document;
  return R::Other;
}

struct Line {
  std::string url, source;
  platform::ResourceType type;
  char set;
};

// Sorts its own copy. With an even count it takes the upper of the two middle values: 10 loads
// give index 5. No samples give 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> list_paths;
  std::string requests_path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--lists") {
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) list_paths.push_back(argv[++i]);
    } else if (a == "--requests" && i + 1 < argc) {
      requests_path = argv[++i];
    }
  }
  if (list_paths.empty() || requests_path.empty()) {
    std::fprintf(stderr, "usage: filtering_bench --lists FILE... --requests FILE.tsv\n");
    return 2;
  }

  // The lists as the filter thread keeps them, then the cached engine loaded as at start-up.
  const fs::path dir = fs::temp_directory_path() / "talvo-filtering-bench";
  fs::create_directories(dir);
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < list_paths.size(); ++i) {
    // The id goes by position on the command line: the first path is stored as easylist, the
    // second as easyprivacy, the third as ublock. The order after --lists therefore matters.
    const std::string id = i == 0 ? "easylist" : i == 1 ? "easyprivacy" : "ublock";
    std::ofstream(core::paths::filter_file(dir, id), std::ios::binary) << read_all(list_paths[i]);
    ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  // Ensures that a cached engine exists for the timed loads below. The result also supplies the
  // engine for the filter and the rule count for the output.
  auto built = core::filters::load_or_build(dir, ids, true, true);
  if (!built) return 1;
  std::vector<double> loads;
  for (int i = 0; i < 10; ++i) {
    auto t = Clock::now();
    auto again = core::filters::load_or_build(dir, ids, true, true);
    loads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    // A load that did not come from the cache would have timed a build, so the run ends here
    // without printing figures.
    if (!again || !again->from_cache) return 1;
  }
  // The image alone, without reading and hashing the lists for the key.
  std::vector<double> image_loads;
  for (int i = 0; i < 10; ++i) {
    auto t = Clock::now();
    auto e = adblock::Engine::load_file(dir / core::filters::kEngineFile);
    image_loads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    if (!e) return 1;
  }

  std::vector<Line> requests;
  {
    std::string all = read_all(requests_path);
    std::size_t pos = 0;
    while (pos < all.size()) {
      std::size_t end = all.find('\n', pos);
      if (end == std::string::npos) end = all.size();
      std::string line = all.substr(pos, end - pos);
      pos = end + 1;
      // For "a", "b", "font" and "L" joined by tabs, the tabs are at 1, 3 and 8: the type is the 4
      // characters from 4, and the set letter is at 9.
      std::size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
      if (t3 == std::string::npos) continue;
      requests.push_back({line.substr(0, t1), line.substr(t1 + 1, t2 - t1 - 1),
                          resource_type(line.substr(t2 + 1, t3 - t2 - 1)), line[t3 + 1]});
    }
  }

  core::settings::Settings settings = core::settings::Settings::defaults();
  // Two exceptions, so the shield check does not run against an empty list.
  settings.shield_exceptions = {"calm.example", "quiet.example"};
  auto shared = win::content::make_content_shared(settings, nullptr, built->engine, "102");
  auto state = std::make_shared<win::content::ContentViewState>();
  auto filter = win::content::request_filter(state, shared);

  std::vector<double> labelled;
  std::size_t blocked = 0;
  for (int pass = 0; pass < 4; ++pass) {
    for (const Line& r : requests) {
      // A new request for each call, because the filter writes its decision into it and a reused
      // one could carry the last result over. It is filled before the clock starts, so copying the
      // strings is not timed.
      platform::InterceptedRequest request;
      request.url = r.url;
      request.first_party_url = r.source;
      request.method = "GET";
      request.resource_type = r.type;
      auto t = Clock::now();
      filter(request);
      const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t).count();
      if (pass == 0) {
        // Counted in the first pass only; otherwise each blocked request would be counted four
        // times.
        blocked += request.blocked ? 1 : 0;
        continue;  // the first pass warms up
      }
      // The other requests still pass through the filter and count towards blocked and requests,
      // but the median covers the L set alone, with three samples for each of its requests.
      if (r.set == 'L') labelled.push_back(ns);
    }
  }
  std::printf(
      "{\"rules\":%llu,\"cache_load_ms\":%.2f,\"image_load_ms\":%.2f,\"filter_median_ns\":%.0f,"
      "\"requests\":%zu,\"blocked\":%zu}\n",
      static_cast<unsigned long long>(built->rules), median(loads), median(image_loads), median(labelled),
      requests.size(), blocked);
  // Removes the copied lists and the engine image, so the next run starts by building again.
  fs::remove_all(dir);
  return 0;
}
