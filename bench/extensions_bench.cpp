// Installing an extension package: the signature check of a 10 MB CRX3 with two proofs
// (RSA and ECDSA) beside one OpenSSL SHA-256 of the same bytes (the check hashes the
// archive once for both proofs, without copying it), and unpacking a 10 MB, 2,000-file
// extension beside Debian's unzip on the same archive.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/core/extensions/fixtures.h"
#include "core/extensions/package.h"

namespace fs = std::filesystem;
namespace ext = talvo_browser::core::extensions;
using namespace talvo_browser::testing::ext;

namespace {

// Text-like content that deflates the way scripts do, different in every file.
std::string content(std::size_t size, std::uint64_t seed) {
  std::string out;
  out.reserve(size);
  const char* words[] = {"function ", "return ", "const ", "this.", "=> ", "{", "}\n", "(", ")", "value", "node", ";"};
  while (out.size() < size) {
    // The multiplication wraps modulo 2^64, which is well defined for unsigned values. The picks
    // below use bits from 33 and 40 up because the low bits of such a generator repeat after short
    // periods. The same seed gives the same text, so runs can be compared.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    out += words[(seed >> 33) % 12];
    out += std::to_string((seed >> 40) % 1000);
  }
  // The last word and number may run past the requested size; this cuts the text to exactly that
  // many bytes.
  out.resize(size);
  return out;
}

const std::string& crx_bytes() {
  // Built on the first call and kept. The benchmarks fetch it before their loops, so making and
  // signing the archive is not timed.
  static const std::string bytes = [] {
    std::string archive = make_zip({{"manifest.json", R"({"name":"b","manifest_version":3})"},
                                    {"big.bin", content(10'000'000, 1)}},
                                   false);
    return Crx3{{TestKey::rsa_key(), TestKey::ec_key()}}.build(archive);
  }();
  return bytes;
}

const std::string& extension_zip() {
  static const std::string bytes = [] {
    std::vector<Entry> entries = {{"manifest.json", R"({"name":"b","manifest_version":3})"}};
    // 50 files in each of 40 directories, 5000 bytes each, 10,000,000 bytes before compression.
    // File 83 becomes js/d3/f83.js, and its index is also its seed.
    for (int i = 0; i < 2000; ++i) entries.push_back({"js/d" + std::to_string(i % 40) + "/f" + std::to_string(i) + ".js", content(5000, i)});
    return make_zip(entries);
  }();
  return bytes;
}

fs::path bench_dir() {
  static const fs::path dir = fs::temp_directory_path() / ("talvo-ext-bench-" + std::to_string(::getpid()));
  return dir;
}

void BM_VerifyCrx3TwoProofs(benchmark::State& state) {
  const std::string& bytes = crx_bytes();
  for (auto _ : state) {
    auto package = ext::read_package(bytes);
    // A package that is read but comes back without a key counts as a failure too, so a time is
    // not reported for a check that found no signer.
    if (!package || !package->key) state.SkipWithError("the package did not verify");
    benchmark::DoNotOptimize(package);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_VerifyCrx3TwoProofs)->Unit(benchmark::kMillisecond);

void BM_OpenSslSha256SameBytes(benchmark::State& state) {
  const std::string& bytes = crx_bytes();
  for (auto _ : state) benchmark::DoNotOptimize(sha256(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_OpenSslSha256SameBytes)->Unit(benchmark::kMillisecond);

void BM_UnpackExtension(benchmark::State& state) {
  const std::string& bytes = extension_zip();
  fs::path target = bench_dir() / "ours";
  for (auto _ : state) {
    // Deleting the 2,000 files of the round before is kept out of the time, and each round starts
    // with no target directory.
    state.PauseTiming();
    fs::remove_all(target);
    state.ResumeTiming();
    if (!ext::unpack_zip(bytes, target)) state.SkipWithError("unpack failed");
  }
  fs::remove_all(target);
}
BENCHMARK(BM_UnpackExtension)->Unit(benchmark::kMillisecond);

void BM_DebianUnzipSameArchive(benchmark::State& state) {
  // An ofstream does not create directories, so this one must exist before the archive is written
  // into it.
  fs::create_directories(bench_dir());
  fs::path archive = bench_dir() / "ext.zip";
  // The temporary stream is closed at the end of this statement, so the archive is fully written
  // before unzip opens it.
  std::ofstream(archive, std::ios::binary) << extension_zip();
  fs::path target = bench_dir() / "unzip";
  // -qq silences the listing, -o overwrites without asking, since a prompt would stall the run,
  // and -d names the target. The measured time includes starting the shell and the process.
  std::string command = "unzip -qq -o " + archive.string() + " -d " + target.string();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(target);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
  }
  fs::remove_all(bench_dir());
}
BENCHMARK(BM_DebianUnzipSameArchive)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
