// URL parsing speed: our parser against curl's URL API, in one process, over generated
// real-looking addresses and over every input of the public conformance suite. Reports
// URLs per second (items_per_second) and, for ours, heap allocations per URL.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "url/url.h"

namespace {

// Measures two URL parsers over the same address lists and registers a pair of runs for each list.
// The replaced operator new adds one to a shared counter, and ours takes the difference across its
// timed loop to get allocations per URL. Both runs fetch their list from inputs and prepare the
// base addresses before timing starts, so only work on the inputs themselves is measured.
std::atomic<std::size_t> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  // Relaxed order is enough because the counter is only a tally; no other data is published
  // through it.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a failure here, so a request for zero bytes
  // asks for one.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Must stay paired with operator new above: its memory comes from malloc, so it has to go back
// through free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using talvo_browser::url::Url;

struct Input {
  std::string text;
  std::string base;  // empty: parsed on its own
};

// Addresses as a page's requests look: mostly canonical https, some with upper case,
// ports, dot segments, spaces or non-ASCII to encode, IDN and IPv4 hosts.
std::vector<Input> generated_inputs() {
  // The fixed seed gives both parsers, and repeated runs, the same list.
  std::mt19937 rng(20240611);
  auto pick = [&rng](const auto& list) { return list[rng() % std::size(list)]; };
  const char* words[] = {"static", "cdn", "api",   "www", "img",   "assets", "news", "shop",
                         "video",  "ads", "track", "m",   "media", "v1",     "js",   "fonts"};
  const char* tlds[] = {"com", "net", "org", "io", "co.uk", "de", "vn", "com.vn"};
  const char* exts[] = {".js", ".css", ".png", ".jpg", ".woff2", ".json", "", ".html", ".svg"};
  std::vector<Input> out;
  for (int i = 0; i < 20000; ++i) {
    // One roll from 0 to 99 picks the scheme and at most one special form, so the ranges below
    // must not overlap. All special forms start at 81 and therefore use http; 82, for example,
    // gives a non-ASCII host.
    unsigned roll = rng() % 100;
    std::string u = roll < 80 ? "https://" : "http://";
    if (roll == 81) {
      u += "192.168." + std::to_string(rng() % 256) + "." + std::to_string(rng() % 256);
    } else {
      for (unsigned n = rng() % 3; n > 0; --n) u += std::string(pick(words)) + ".";
      u += (roll == 82 ? "b\u00fccher" : "site") + std::to_string(rng() % 5000) + "." + pick(tlds);
    }
    // Runs before the path is added, so only the scheme and host change case. The letter test
    // leaves digits, punctuation and the bytes of non-ASCII characters as they are.
    if (roll >= 83 && roll < 88) {
      for (char& c : u)
        c = (rng() % 3 == 0 && c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    if (roll >= 88 && roll < 91) u += ":8080";
    for (unsigned n = 1 + rng() % 5; n > 0; --n) {
      u += "/" + std::string(pick(words));
      if (rng() % 4 == 0) u += "_" + std::to_string(rng());
    }
    // With "/img/js" before it, this resolves to "/img/x/y"; the extension then lands on the "y".
    if (roll >= 91 && roll < 94) u += "/../x/./y";
    if (roll >= 94 && roll < 96) u += "/file name \u00e9t\u00e9";
    u += pick(exts);
    if (rng() % 2 == 0) {
      u += "?v=" + std::to_string(rng()) + "&utm_source=" + pick(words) +
           "&id=" + std::to_string(rng() % 100000);
    }
    if (rng() % 20 == 0) u += "#section-" + std::to_string(rng() % 50);
    out.push_back({u, ""});
  }
  return out;
}

std::filesystem::path testdata_dir() {
  const char* env = std::getenv("TALVO_TESTDATA_DIR");
  return std::filesystem::path(env != nullptr ? env : TALVO_TESTDATA_DIR) / "url";
}

// Every input of the conformance suite with its base. Lone surrogate escapes, which the JSON
// reader refuses, become U+FFFD (as the URL API reads them).
std::vector<Input> suite_inputs() {
  std::ifstream in(testdata_dir() / "urltestdata.json", std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  std::string fixed =
      std::regex_replace(text.str(), std::regex(R"(\\u[dD][89a-fA-F][0-9a-fA-F]{2})"), "\\uFFFD");
  std::vector<Input> out;
  for (const auto& t : nlohmann::json::parse(fixed)) {
    // Entries of the array that are not objects hold no input and are passed over.
    if (!t.is_object()) continue;
    // A base that is not a string, such as null, becomes the empty text that marks an input parsed
    // on its own.
    out.push_back({t["input"], t["base"].is_string() ? t["base"].get<std::string>() : ""});
  }
  return out;
}

const std::vector<Input>& inputs(int set) {
  // The first call builds both lists, whichever set is asked for. Callers do this before their
  // timed loop, and the references stay valid until the program ends.
  static const std::vector<Input> generated = generated_inputs();
  static const std::vector<Input> suite = suite_inputs();
  return set == 0 ? generated : suite;
}

// Parse, then read the href and the host: what the request filter does with each address.
void ours(benchmark::State& state) {
  const auto& list = inputs(static_cast<int>(state.range(0)));
  if (list.empty()) {
    state.SkipWithError("no inputs (TALVO_TESTDATA_DIR)");
    return;
  }
  // Runs parallel to list: bases[i] belongs to list[i]. An entry without a value, from an empty or
  // refused base, leads to a null base pointer in the loop.
  std::vector<std::optional<Url>> bases;
  for (const auto& in : list) bases.push_back(in.base.empty() ? std::nullopt : Url::parse(in.base));
  // Read after the bases are built, so their allocations stay out of the result.
  std::size_t before = g_allocations.load();
  for (auto _ : state) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      auto u = Url::parse(list[i].text, bases[i] ? &*bases[i] : nullptr);
      if (u) {
        benchmark::DoNotOptimize(u->href().data());
        benchmark::DoNotOptimize(u->hostname().data());
      }
    }
  }
  // Refused inputs count as well. Three iterations over 20000 addresses make 60000 URLs, and
  // 120000 allocations would then report 2 per URL.
  double urls = static_cast<double>(state.iterations() * list.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(urls));
  state.counters["allocs/url"] = static_cast<double>(g_allocations.load() - before) / urls;
}

void curl(benchmark::State& state) {
  const auto& list = inputs(static_cast<int>(state.range(0)));
  if (list.empty()) {
    state.SkipWithError("no inputs (TALVO_TESTDATA_DIR)");
    return;
  }
  std::vector<CURLU*> bases;
  for (const auto& in : list) {
    CURLU* b = nullptr;
    if (!in.base.empty()) {
      b = curl_url();
      curl_url_set(b, CURLUPART_URL, in.base.c_str(), CURLU_NON_SUPPORT_SCHEME);
    }
    bases.push_back(b);
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Setting a URL on a handle overwrites what it holds, so each input works on its own copy of
      // the base. The copy and its clean-up are part of the measured time.
      CURLU* h = bases[i] != nullptr ? curl_url_dup(bases[i]) : curl_url();
      if (curl_url_set(h, CURLUPART_URL, list[i].text.c_str(), CURLU_NON_SUPPORT_SCHEME) ==
          CURLUE_OK) {
        char* href = nullptr;
        char* host = nullptr;
        // curl allocates both strings for the caller, so each needs curl_free. They start as null
        // because a part may be absent.
        curl_url_get(h, CURLUPART_URL, &href, 0);
        curl_url_get(h, CURLUPART_HOST, &host, 0);
        benchmark::DoNotOptimize(href);
        benchmark::DoNotOptimize(host);
        curl_free(href);
        curl_free(host);
      }
      curl_url_cleanup(h);
    }
  }
  for (CURLU* b : bases) curl_url_cleanup(b);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}

// Arg arrives as state.range(0) and selects the list: 0 is the generated one, 1 the suite.
BENCHMARK(ours)->Name("generated/ours")->Arg(0);
BENCHMARK(curl)->Name("generated/curl")->Arg(0);
BENCHMARK(ours)->Name("suite/ours")->Arg(1);
BENCHMARK(curl)->Name("suite/curl")->Arg(1);

}  // namespace

BENCHMARK_MAIN();
