// The costs paid on the UI thread for every command and state save: a recent-action note, a
// log line, and the vault's encryption of a state file.

#include <benchmark/benchmark.h>

#include <string>

#include "core/log/log_file.h"
#include "core/log/recent_actions.h"
#include "core/vault/vault.h"

using namespace talvo_browser::core;

static void RecordAction(benchmark::State& state) {
  // The ring is made once, outside the loop, so after the first iteration the note goes into a
  // ring that has already been used.
  ipc::RecentActions ring;
  for (auto _ : state) ring.record("Cmd::Navigate từ shell");
}
BENCHMARK(RecordAction);

static void FormatLogLine(benchmark::State& state) {
  std::string message = "không đọc được /home/u/.local/share/TalvoBrowser/profiles.json: expected value at line 1 column 1";
  for (auto _ : state) {
    // DoNotOptimize keeps the compiler from dropping a line nobody reads.
    benchmark::DoNotOptimize(ipc::FileLogger::format_line(1750000000000, log::Level::Warn, "talvo_browser::core::paths", message));
  }
}
BENCHMARK(FormatLogLine);

static void Encrypt(benchmark::State& state) {
  vault::Key key;
  key.fill(1);
  std::string plain(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(vault::encrypt_with(key, plain));
  // Iterations times the plain text's length, which lets the library report a rate in bytes per
  // second.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
// Plain texts of 1 KiB, 64 KiB and 4 MiB.
BENCHMARK(Encrypt)->Arg(1 << 10)->Arg(64 << 10)->Arg(4 << 20);

static void Decrypt(benchmark::State& state) {
  vault::Key key;
  key.fill(1);
  // Sealed once, before timing starts, and under the key the loop opens it with, so the loop times
  // decryption alone.
  std::string sealed = vault::encrypt_with(key, std::string(static_cast<std::size_t>(state.range(0)), 'x'));
  for (auto _ : state) benchmark::DoNotOptimize(vault::decrypt_with(key, sealed));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Decrypt)->Arg(1 << 10)->Arg(64 << 10)->Arg(4 << 20);

BENCHMARK_MAIN();
