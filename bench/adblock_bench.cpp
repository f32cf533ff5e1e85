// The filter engine timed the way the peer engines are (bench/adblock/run.sh runs all
// three and prints the table): build from the list texts, save, load the saved file,
// then every request matched (address splitting included) and timed on its own.
//
// Usage: adblock_bench --lists FILE... --requests FILE.tsv [--verdicts OUT] [--saved PATH]
// Prints one JSON object.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "adblock/engine.h"

using namespace talvo_browser::adblock;
using Clock = std::chrono::steady_clock;

namespace {

// main turns the request file into Line records before any timing starts, so parsing costs nothing
// in the figures. The list texts go through Engine::build three times; the last engine built is
// the one saved, matched and reported, while the reloaded copies are timed and dropped. Matching
// runs in four passes over the records: the first gives the verdicts, the other three give the
// samples, split in two by the set letter. percentile and median_of reduce the samples to the
// printed numbers.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The second field of statm counts resident pages, taken here as 4096 bytes each: 25600 pages give
// 100.0. If the file can't be read, the result is 0.
double resident_mb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * 4096 / (1024.0 * 1024.0);
}

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

struct Line {
  std::string url, source;
  RequestType type;
  char set;
};

// Works on a copy, so the caller's samples keep their order. The index is p times the count,
// rounded down and capped at the last element: 3 builds at 0.5 give index 1, the middle one, and
// 10 loads give index 5, the upper of the two middle ones. Without the cap, a p of 1 would read
// past the end.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

double median_of(std::vector<double> v) { return percentile(std::move(v), 0.5); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> list_paths;
  std::string requests_path, verdicts_path, saved_path = "/tmp/talvo-adblock-bench.dat";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--lists") {
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) list_paths.push_back(argv[++i]);
    } else if (a == "--requests" && i + 1 < argc) {
      requests_path = argv[++i];
    } else if (a == "--verdicts" && i + 1 < argc) {
      verdicts_path = argv[++i];
    } else if (a == "--saved" && i + 1 < argc) {
      saved_path = argv[++i];
    }
  }
  if (list_paths.empty() || requests_path.empty()) {
    std::fprintf(stderr, "usage: adblock_bench --lists FILE... --requests FILE.tsv [--verdicts OUT] [--saved PATH]\n");
    return 2;
  }
  std::vector<std::string> texts;
  for (const auto& p : list_paths) texts.push_back(read_all(p));
  // These views point into texts, which must stay alive and unchanged until the last build is
  // done.
  std::vector<std::string_view> lists(texts.begin(), texts.end());
  std::vector<Line> requests;
  {
    std::string all = read_all(requests_path);
    size_t pos = 0;
    while (pos < all.size()) {
      size_t end = all.find('\n', pos);
      if (end == std::string::npos) end = all.size();
      std::string line = all.substr(pos, end - pos);
      pos = end + 1;
      // For "u", "s", "image" and "L" joined by tabs, the tabs sit at 1, 3 and 9, so the type is
      // the 5 characters from 4 and the set letter is at 10.
      size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
      if (t3 == std::string::npos) continue;
      requests.push_back({line.substr(0, t1), line.substr(t1 + 1, t2 - t1 - 1),
                          request_type_from_text(line.substr(t2 + 1, t3 - t2 - 1)), line[t3 + 1]});
    }
  }

  double rss_before = resident_mb();
  double rss_after = 0;
  std::vector<double> builds;
  Engine engine;
  for (int i = 0; i < 3; ++i) {
    auto t = Clock::now();
    engine = Engine::build(lists);
    builds.push_back(ms_since(t));
    // Read after the first build only: in later rounds the old engine is still alive while the new
    // one is built, which would raise the figure.
    if (i == 0) rss_after = resident_mb();
  }
  if (!engine.save_file(saved_path)) return 1;
  std::vector<double> loads;
  for (int i = 0; i < 10; ++i) {
    auto t = Clock::now();
    auto loaded = Engine::load_file(saved_path);
    loads.push_back(ms_since(t));
    if (!loaded) return 1;
  }

  std::string verdicts(requests.size(), '0');
  std::vector<double> labelled, generated;
  // Three of the four passes are recorded and either group may hold every request, so this much
  // room keeps the vectors from reallocating between timed calls.
  labelled.reserve(requests.size() * 3);
  generated.reserve(requests.size() * 3);
  for (int pass = 0; pass < 4; ++pass) {
    for (size_t i = 0; i < requests.size(); ++i) {
      const Line& r = requests[i];
      auto t = Clock::now();
      Verdict v = engine.match(Request{r.url, r.source, r.type});
      auto d = std::chrono::duration<double, std::nano>(Clock::now() - t).count();
      if (pass == 0) {
        verdicts[i] = v.blocked() ? '1' : '0';
        continue;  // the first pass warms up
      }
      (r.set == 'L' ? labelled : generated).push_back(d);
    }
  }
  if (!verdicts_path.empty()) std::ofstream(verdicts_path, std::ios::binary) << verdicts;
  BuildStats s = engine.stats();
  std::printf(
      "{\"engine\":\"talvo\",\"rules\":%llu,\"skipped\":%llu,\"build_ms\":%.1f,\"load_ms\":%.2f,\"size_bytes\":%zu,"
      "\"rss_mb\":%.1f,\"rss_delta_mb\":%.1f,\"labelled\":{\"median_ns\":%.0f,\"p99_ns\":%.0f},"
      "\"generated\":{\"median_ns\":%.0f,\"p99_ns\":%.0f},\"blocked\":%zu,\"requests\":%zu}\n",
      static_cast<unsigned long long>(s.rules), static_cast<unsigned long long>(s.skipped), median_of(builds),
      median_of(loads), engine.bytes().size(), rss_after, rss_after - rss_before, median_of(labelled),
      percentile(labelled, 0.99), median_of(generated), percentile(generated, 0.99),
      static_cast<size_t>(std::count(verdicts.begin(), verdicts.end(), '1')), requests.size());
  return 0;
}
