// The self-updater's heavy steps: hashing a release file beside sha256sum on the same file,
// and staging a large file over loopback HTTPS, with the memory it takes.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/update/manifest.h"
#include "core/update/staging.h"
#include "loopback_server.h"

namespace fs = std::filesystem;
using namespace talvo_browser;

namespace {

fs::path bench_dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("talvo-update-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// A file of `size` bytes, made once.
fs::path big_file(std::uint64_t size) {
  fs::path path = bench_dir() / ("file-" + std::to_string(size));
  if (!fs::exists(path)) {
    std::ofstream out(path, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
    for (std::uint64_t done = 0; done < size; done += block.size()) out.write(block.data(), block.size());
  }
  return path;
}

long peak_rss_kib() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

constexpr std::uint64_t kHashSize = 512ull << 20;
constexpr std::uint64_t kStageSize = 256ull << 20;

void FileSha256(benchmark::State& state) {
  fs::path file = big_file(kHashSize);
  for (auto _ : state) benchmark::DoNotOptimize(core::update::file_sha256(file));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kHashSize));
}
BENCHMARK(FileSha256)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same file through the system's tool, as the yardstick.
void Sha256sum(benchmark::State& state) {
  fs::path file = big_file(kHashSize);
  std::string command = "sha256sum '" + file.string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sha256sum failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kHashSize));
}
BENCHMARK(Sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();

void StageOverHttps(benchmark::State& state) {
  std::string block(1 << 20, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
  testing::LoopbackServer server({}, {.tls = true});
  testing::LoopbackServer::Reply reply{"application/octet-stream", block};
  reply.repeat = kStageSize / block.size();
  server.set("/big.dll", reply);
  fs::path expected_file = big_file(kStageSize);
  core::update::Manifest m;
  m.version = "9.9.9";
  m.files = {{"big.dll", server.url("/big.dll"), kStageSize, core::update::file_sha256(expected_file).value()}};
  core::http::Client client = core::update::http_agent(1800);
  client.options().ca_pem_for_testing = testing::LoopbackServer::ca_pem();
  fs::path root = bench_dir() / "Updates";
  long before = peak_rss_kib();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(root);
    state.ResumeTiming();
    auto staged = core::update::download_files(client, m, root, {});
    if (!staged) state.SkipWithError(staged.error().chain_form().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStageSize));
  // Growth of the peak resident memory over the whole run, server included.
  state.counters["peak_growth_MiB"] = static_cast<double>(peak_rss_kib() - before) / 1024.0;
}
BENCHMARK(StageOverHttps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Holds its own copy of the folder: the static inside bench_dir() may be gone by the time
// this one is destroyed.
struct Cleanup {
  fs::path dir = bench_dir();
  ~Cleanup() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
} cleanup_at_exit;

}  // namespace

BENCHMARK_MAIN();
