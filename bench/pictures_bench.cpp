// The picture stores: a thumbnail write with its pruning in a full folder (the writer
// thread's whole job), and the load of an encrypted site icon, which the new-tab page asks for
// many times over.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/siteicons/icons.h"
#include "core/thumbnails/thumbnails.h"
#include "core/vault/vault.h"

using namespace talvo_browser::core;
namespace fs = std::filesystem;

namespace {

struct Folder {
  Folder() : path(fs::temp_directory_path() / ("talvo-pictures-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(path);
    vault::Key key;
    key.fill(3);
    vault::VaultKey::set_for_testing(key);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

}  // namespace

static void ThumbnailWriteAndPrune(benchmark::State& state) {
  Folder folder;
  auto jpeg = std::make_shared<const std::vector<std::uint8_t>>(40 << 10, 0xD8);
  for (int i = 0; i < 150; ++i) {
    thumbnails::writer_thread({folder.path, "default", "https://s" + std::to_string(i) + ".example/", jpeg});
  }
  std::uint64_t n = 0;
  for (auto _ : state) {
    thumbnails::writer_thread({folder.path, "default", "https://new" + std::to_string(n++) + ".example/", jpeg});
  }
}
BENCHMARK(ThumbnailWriteAndPrune)->Unit(benchmark::kMillisecond);

static void SiteIconLoad(benchmark::State& state) {
  Folder folder;
  std::string png(4 << 10, 'p');
  png.replace(0, 4, "\x89PNG");
  siteicons::store(folder.path, "example.com", png);
  for (auto _ : state) benchmark::DoNotOptimize(siteicons::load(folder.path, "example.com"));
}
BENCHMARK(SiteIconLoad)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
