// A profile's bookmarks of 10,000 links in folders three and four levels deep: the file read
// (read, decrypt, parse, nextId) and written (serialise, encrypt, write and rename), beside
// nlohmann's parse and dump of the same text; and the walks every shell push makes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "core/bookmarks/bookmarks.h"
#include "core/vault/vault.h"

namespace fs = std::filesystem;
using namespace talvo_browser::core;

namespace {

// Builds one bookmark tree in memory, saves it to a temporary file and keeps its plain text, then
// times work on these three forms of the same data. The tree has 20 top folders of 5 folders of 5
// more, and each of those 500 holds 10 links and a deeper folder with another 10, which makes the
// 10,000. Each benchmark reaches the data through setup(), which creates it once. The file
// benchmarks use the path stored in the tree, the nlohmann ones use the text, and the walks use
// the items.
bookmarks::Bookmarks generate() {
  ManualClock clock(1'750'000'000'000);
  bookmarks::Bookmarks tree;
  auto folder = [](std::string title) {
    bookmarks::Bookmark f;
    f.title = std::move(title);
    return f;
  };
  auto links = [&](bookmarks::Bookmark& into, const std::string& stem) {
    for (int i = 0; i < 10; ++i)
      into.children.push_back(
          bookmarks::Bookmark::create("Trang tin số " + std::to_string(i) + " — " + stem,
                                      "https://tin-" + stem + ".example.vn/bai/" + std::to_string(i), clock));
  };
  for (int a = 0; a < 20; ++a) {
    bookmarks::Bookmark top = folder("Thư mục " + std::to_string(a));
    for (int b = 0; b < 5; ++b) {
      bookmarks::Bookmark mid = folder("Nhóm " + std::to_string(b));
      for (int c = 0; c < 5; ++c) {
        std::string stem = std::to_string(a) + "-" + std::to_string(b) + "-" + std::to_string(c);
        bookmarks::Bookmark third = folder("Mục " + stem);
        links(third, stem);
        bookmarks::Bookmark fourth = folder("Sâu hơn " + stem);
        links(fourth, stem + "-d");
        // Children are moved into their parent, so a folder has to be filled before this point;
        // adding to the local variable afterwards would not reach the tree.
        third.children.push_back(std::move(fourth));
        mid.children.push_back(std::move(third));
      }
      top.children.push_back(std::move(mid));
    }
    // Has to come before the move below, which leaves top without its contents. It runs once per
    // top folder, on a finished subtree.
    bookmarks::assign_ids(tree, top);
    tree.items.push_back(std::move(top));
  }
  return tree;
}

struct Setup {
  // The order matters: the key is set before the save, which encrypts, and the path is set before
  // it because save takes only the tree. The process id in the directory name keeps two runs at
  // the same time apart.
  Setup() {
    fs::path dir = fs::temp_directory_path() / ("talvo-bookmarks-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    vault::Key key;
    key.fill(0x42);
    vault::VaultKey::set_for_testing(key);
    tree = generate();
    tree.path = dir / "bookmarks.json";
    bookmarks::save(tree);
    json::Writer out(json::Style::Pretty);
    (void)bookmarks::serialize_bookmarks(out, tree);
    text = std::move(out).finish().value_or("");
  }
  // Runs at program exit, when the static in setup() is destroyed, and removes the directory along
  // with the saved file.
  ~Setup() { fs::remove_all(tree.path->parent_path()); }
  bookmarks::Bookmarks tree;
  std::string text;
};

Setup& setup() {
  static Setup s;
  return s;
}

void ReadFile(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bookmarks::load(*setup().tree.path));
  // Counts the plain text, not the encrypted file, so the rate can be set beside nlohmann's for
  // the same text.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * setup().text.size()));
}

void WriteFile(benchmark::State& state) {
  for (auto _ : state) bookmarks::save(setup().tree);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * setup().text.size()));
}

void NlohmannParse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(setup().text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * setup().text.size()));
}

void NlohmannDump(benchmark::State& state) {
  // Parsed once outside the loop, so that only the dump is timed.
  nlohmann::json value = nlohmann::json::parse(setup().text);
  for (auto _ : state) benchmark::DoNotOptimize(value.dump(2));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * setup().text.size()));
}

// A URL that is not there: the whole tree is walked.
void FindByUrl(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bookmarks::find_by_url(setup().tree.items, "https://absent.example/"));
}

void Flatten(benchmark::State& state) {
  for (auto _ : state) {
    // A new vector in each round, so its growth is part of the measured cost.
    std::vector<bookmarks::FlatBookmark> flat;
    bookmarks::flatten(setup().tree.items, "", flat);
    benchmark::DoNotOptimize(flat);
  }
}

void CloneForBar(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<bookmarks::Bookmark> bar;
    for (const bookmarks::Bookmark& node : setup().tree.items) bar.push_back(bookmarks::clone_for_bar(node));
    benchmark::DoNotOptimize(bar);
  }
}

}  // namespace

BENCHMARK(ReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteFile)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannDump)->Unit(benchmark::kMillisecond);
BENCHMARK(FindByUrl)->Unit(benchmark::kMicrosecond);
BENCHMARK(Flatten)->Unit(benchmark::kMicrosecond);
BENCHMARK(CloneForBar)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
