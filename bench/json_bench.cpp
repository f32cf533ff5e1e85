// The strict reader against nlohmann's parser on one generated document of a few MB
// (objects, arrays, strings, numbers), plus the pull reader skipping it, buffering it as
// content, and both writers. Throughput is bytes of document text per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/json/json.h"

namespace json = talvo_browser::core::json;

namespace {

// A deterministic document shaped like the program's state: a list of records with
// strings (some escaped, some Vietnamese), integers, floats, flags and nested lists.
const std::string& document() {
  // Built on the first call and shared afterwards. The benchmarks fetch it before their loops, so
  // building it is never timed.
  static const std::string doc = [] {
    std::uint64_t seed = 42;
    auto next = [&] {
      // Unsigned arithmetic wraps modulo 2^64, which this generator relies on. The shift keeps the
      // upper 31 bits, as the low bits of such a generator repeat after short periods.
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      return seed >> 33;
    };
    // These are pasted between quotes as they stand, so each must already be valid inside a JSON
    // string. That is why the escapes are doubled: the document has to contain the backslash
    // itself. Entry 4 doubles as the base of every url.
    const char* words[] = {"tab", "Trang chủ", "history", "Tải xuống", "https://example.com/a/b?c=d",
                           "quote \\\" inside", "line\\nbreak", "bookmark", "\\u00e9t\\u00e9", "profile"};
    std::string out = "[";
    // The size is checked before each record, so the text ends a little above 4,000,000 bytes with
    // its last record complete.
    for (int i = 0; out.size() < 4'000'000; ++i) {
      if (i) out += ',';
      // The ratio is printed with six decimals, so 1 / 7.0 becomes 0.142857. The minus sign is
      // text in front of an unsigned number; a zero gives -0, which JSON allows.
      out += "{\"id\":" + std::to_string(next()) + ",\"title\":\"" + words[next() % 10] + ' ' +
             words[next() % 10] + "\",\"url\":\"" + words[4] + std::to_string(i) + "\",\"pinned\":" +
             (next() % 2 ? "true" : "false") + ",\"ratio\":" + std::to_string(static_cast<double>(next() % 10000) / 7.0) +
             ",\"delta\":-" + std::to_string(next() % 100000) + ",\"group\":null,\"tags\":[";
      // Zero to four tags; with none the list is an empty [].
      for (int t = 0, n = static_cast<int>(next() % 5); t < n; ++t) {
        if (t) out += ',';
        out += "\"" + std::string(words[next() % 10]) + "\"";
      }
      out += "],\"size\":{\"w\":" + std::to_string(next() % 4000) + ",\"h\":" + std::to_string(next() % 3000) + "}}";
    }
    out += "]";
    return out;
  }();
  return doc;
}

void ours_value(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    auto v = json::parse(doc);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void nlohmann_value(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    auto v = nlohmann::json::parse(doc);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void ours_skip(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    // A new reader each round, because a reader moves through its text and would have nothing left
    // to skip the second time.
    json::Reader reader(doc);
    auto ok = reader.skip_value();
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void ours_content(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    json::Reader reader(doc);
    auto c = json::read_content(reader);
    benchmark::DoNotOptimize(c);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void ours_compact(benchmark::State& state) {
  const std::string& doc = document();
  // Parsed once, outside the timing. value() throws if the parse failed, so the writer cannot be
  // timed on a missing document.
  const json::Value v = json::parse(doc).value();
  for (auto _ : state) {
    auto text = json::to_compact(v);
    benchmark::DoNotOptimize(text);
  }
  // Counts the bytes of the source document, not of the text written, so that both writers are
  // measured against the same amount.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void nlohmann_dump(benchmark::State& state) {
  const std::string& doc = document();
  // The same type and content as in ours_compact, so the two writers walk equal trees.
  const json::Value v = json::parse(doc).value();
  for (auto _ : state) {
    auto text = v.dump();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

}  // namespace

BENCHMARK(ours_value)->Unit(benchmark::kMillisecond);
BENCHMARK(nlohmann_value)->Unit(benchmark::kMillisecond);
BENCHMARK(ours_skip)->Unit(benchmark::kMillisecond);
BENCHMARK(ours_content)->Unit(benchmark::kMillisecond);
BENCHMARK(ours_compact)->Unit(benchmark::kMillisecond);
BENCHMARK(nlohmann_dump)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
