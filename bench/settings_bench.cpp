// settings.json at a size a heavy user reaches: hundreds of style boosts with their own
// style sheets, hidden-element lists on hundreds of sites, hundreds of time limits. Each
// step of load and save is timed on its own, then load and save as wholes, then the
// single-setting change (value out, one key replaced, read back, sanitized).

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "core/files.h"
#include "core/json/json.h"
#include "core/settings/change.h"
#include "core/settings/reader.h"
#include "core/settings/sanitize.h"
#include "core/settings/store.h"
#include "core/settings/value.h"
#include "core/settings/writer.h"
#include "core/vault/vault.h"

namespace {

using namespace talvo_browser::core;
namespace fs = std::filesystem;

// Every value is computed from loop counters, so each run measures the same data: 300 style sheets
// of 20 rules, 400 hosts with 40 selectors each (16,000 in all), 300 time limits and some shorter
// lists.
settings::Settings large_settings() {
  settings::Settings s;
  for (int i = 0; i < 300; ++i) {
    std::string css;
    // Doubled braces print as single ones in fmt. The colour is padded to six hex digits: i = 1
    // gives 977, written 0003d1, and the largest, 299 * 977 = 292123, still fits.
    for (int r = 0; r < 20; ++r) css += fmt::format(".c{}-{} {{ color: #{:06x}; margin: {}px; }}\n", i, r, i * 977, r);
    s.boosts[fmt::format("site{:03}.example.com", i)] = settings::Boost{i % 2 == 0, "sans", "warm", css};
  }
  for (int h = 0; h < 400; ++h) {
    auto& list = s.hidden_elements[fmt::format("news{:03}.example.org", h)];
    // h * 40 + k never repeats across hosts: host 2, slot 3 gives 83, and the last is 15999.
    for (int k = 0; k < 40; ++k) list.push_back(fmt::format("div.ad-slot-{} > .banner[data-id=\"{}\"]", k, h * 40 + k));
  }
  for (int t = 0; t < 300; ++t) s.time_limits.push_back({fmt::format("Video{:03}.Example.net", t), 30u + t});
  for (int p = 0; p < 200; ++p) s.popup_allow.push_back(fmt::format("popup{:03}.example", p));
  for (int p = 0; p < 200; ++p) s.shield_exceptions.push_back(fmt::format("shield{:03}.example", p));
  for (std::uint32_t id = 0; id < 9; ++id) s.spaces.push_back({id, "default", fmt::format("Space {}", id), "#5291DE"});
  return s;
}

// Holds the same settings in each form the steps start from: the record, its text, the encrypted
// text, and a file with the encrypted text.
struct Fixture {
  fs::path dir;
  settings::Settings record = large_settings();
  // Initialized from record, which must stay declared above it because members are initialized in
  // declaration order.
  std::string text = *settings::serialize_settings(record);
  std::string encrypted;

  Fixture() {
    vault::Key key;
    key.fill(42);
    // The key has to be in place before vault::encrypt is called below.
    vault::VaultKey::set_for_testing(key);
    // mkdtemp writes the chosen name over the X characters, so it needs a buffer of its own that
    // can be modified.
    std::string pattern = (fs::temp_directory_path() / "talvo-settings-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    encrypted = vault::encrypt(text);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a benchmark reads it.
    std::ofstream(file(), std::ios::binary) << encrypted;
    std::fprintf(stderr, "settings.json: %zu bytes of text, %zu boosts, %zu hosts of hidden elements, %zu time limits\n",
                 text.size(), record.boosts.size(), record.hidden_elements.size(), record.time_limits.size());
  }
  ~Fixture() { fs::remove_all(dir); }
  fs::path file() const { return dir / "settings.json"; }
};

// Built on the first call and shared by all the benchmarks; being static, it removes its directory
// when the process exits.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Counts the size of the plain text even for steps that handle encrypted data, so the throughput
// figures of the steps can be compared with each other.
void report_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fixture().text.size()));
}

void BM_LoadStep1_ReadFile(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(files::read_all(fixture().file()));
}
// Works from the copy in memory, which keeps the disk out of this figure.
void BM_LoadStep2_Decrypt(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vault::decrypt(fixture().encrypted));
  report_bytes(state);
}
void BM_LoadStep3_Parse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(settings::parse_settings(fixture().text));
  report_bytes(state);
}
// Times settings::sanitize alone. It works on the record it is given, so each iteration starts
// from a new copy of the fixture's record, made while the timer is paused.
void BM_LoadStep4_MigrateAndSanitize(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    settings::Settings copy = fixture().record;
    state.ResumeTiming();
    settings::sanitize(copy);
    benchmark::DoNotOptimize(copy);
  }
}
void BM_Load_Whole(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(settings::load_from(fixture().file()));
  report_bytes(state);
}

void BM_SaveStep1_Serialize(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(settings::serialize_settings(fixture().record));
  report_bytes(state);
}
void BM_SaveStep2_Encrypt(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vault::encrypt(fixture().text));
  report_bytes(state);
}
// Both paths lie in the same directory, since a rename cannot cross file systems. The temporary
// stream closes at its semicolon, so the data has been handed over before the rename; from the
// second iteration on, the rename replaces an existing step.json.
void BM_SaveStep3_WriteAndRename(benchmark::State& state) {
  fs::path tmp = fixture().dir / "step.tmp", target = fixture().dir / "step.json";
  for (auto _ : state) {
    std::ofstream(tmp, std::ios::binary | std::ios::trunc) << fixture().encrypted;
    fs::rename(tmp, target);
  }
}
// Saves under another name, so the settings.json that the load benchmarks read stays as the
// fixture wrote it.
void BM_Save_Whole(benchmark::State& state) {
  fs::path target = fixture().dir / "saved.json";
  for (auto _ : state) benchmark::DoNotOptimize(settings::save_to(fixture().record, target));
  report_bytes(state);
}

void BM_Value_ToValue(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(settings::settings_to_value(fixture().record));
}
// The value is moved into the call and cannot be reused, so each iteration builds a new one with
// the timer paused.
void BM_Value_FromValue(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    json::Value value = settings::settings_to_value(fixture().record);
    state.ResumeTiming();
    benchmark::DoNotOptimize(settings::settings_from_value(std::move(value)));
  }
}
void BM_Value_ChangeSetting(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(settings::change_setting(fixture().record, "theme", json::Value("dark")));
}

// The benchmarks do not depend on each other's results: each takes its input from the fixture, so
// any of them can be run alone with a filter.
BENCHMARK(BM_LoadStep1_ReadFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadStep2_Decrypt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadStep3_Parse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadStep4_MigrateAndSanitize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load_Whole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveStep1_Serialize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveStep2_Encrypt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveStep3_WriteAndRename)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save_Whole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Value_ToValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Value_FromValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Value_ChangeSetting)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
