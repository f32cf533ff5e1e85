// The tick saves the download list on the UI thread every 3 s, and pages report media often:
// a full list of 400 records written and read back, and one report merged into a tab that
// already holds 8 offers of 8 variants.

#include <benchmark/benchmark.h>

#include <string>

#include "core/downloads/list.h"
#include "core/mediafile/merge.h"

using namespace talvo_browser::core;

namespace {

downloads::DownloadList full_list() {
  downloads::DownloadList list;
  for (std::uint64_t id = 1; id <= downloads::kMaxRecords; ++id) {
    std::string n = std::to_string(id);
    list.add(id, "https://cdn.example.com/releases/v" + n + "/bộ-cài-đặt-" + n + ".zip?token=abcdef" + n,
             "/home/người-dùng/Tải về/bộ-cài-đặt-" + n + ".zip", 1 << 20, 1'750'000'000'000 + id);
    list.set_progress(id, 1 << 20, 1 << 20, 1'750'000'001'000 + id);
    if (id % 3 != 0) list.set_state(id, downloads::kDone, 0, {}, 1'750'000'002'000 + id);
  }
  return list;
}

std::vector<mediafile::MediaOffer> full_offers() {
  std::vector<mediafile::MediaOffer> offers;
  for (int o = 0; o < 8; ++o) {
    std::string base = "https://media" + std::to_string(o) + ".example/show-" + std::to_string(o);
    offers.push_back(mediafile::MediaOffer::create(base + "_144p.mp4", "video", 60, "", 0));
    const int heights[] = {240, 360, 480, 540, 720, 1080, 2160};
    for (int h : heights) offers.back().add_variant(base + "_" + std::to_string(h) + "p.mp4", "", 0);
  }
  return offers;
}

}  // namespace

static void SaveDownloadList(benchmark::State& state) {
  downloads::DownloadList list = full_list();
  for (auto _ : state) benchmark::DoNotOptimize(list.saved_records());
}
BENCHMARK(SaveDownloadList)->Unit(benchmark::kMicrosecond);

static void LoadDownloadList(benchmark::State& state) {
  std::string text = full_list().saved_records();
  for (auto _ : state) benchmark::DoNotOptimize(downloads::DownloadList::load(text));
}
BENCHMARK(LoadDownloadList)->Unit(benchmark::kMicrosecond);

static void merge(benchmark::State& state, const ipc::ContentMsg::MediaFound& report) {
  std::vector<mediafile::MediaOffer> offers = full_offers();
  for (auto _ : state) benchmark::DoNotOptimize(mediafile::merge_media_report(offers, report, "https://page.example/"));
}

// A repeated report of a known quality: the common case.
static void MergeKnownReport(benchmark::State& state) {
  ipc::ContentMsg::MediaFound report{"https://media7.example/show-7_1080p.mp4", "video", {}, {}, 1080, {}};
  merge(state, report);
}
BENCHMARK(MergeKnownReport);

// A new address of known quality that matches no offer: every rule is tried on every offer.
static void MergeNewReport(benchmark::State& state) {
  ipc::ContentMsg::MediaFound report{"https://other.example/unrelated_720p.mp4", "video", {}, {}, 720,
                                     std::vector<ipc::MediaVariantIn>{{"https://other.example/unrelated_480p.mp4", ""}}};
  merge(state, report);
}
BENCHMARK(MergeNewReport);

BENCHMARK_MAIN();
