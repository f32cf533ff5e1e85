// The page context menu's builder over a large engine menu: 64 items, 8 of them submenus of 8.

#include <benchmark/benchmark.h>

#include "win/menu/context.h"

namespace {

using talvo_browser::win::menu::EngineMenuItem;

// Builds one fixed menu and times build_context_menu over it. The items, target and context are
// made before the loop, so their cost is left out, and the target has a link, an image and a
// selection together.
std::vector<EngineMenuItem> engine_menu() {
  std::vector<EngineMenuItem> items;
  for (int i = 0; i < 64; ++i) {
    EngineMenuItem item{"item" + std::to_string(i), "&Mục " + std::to_string(i), {}, i, true, false, i % 9 == 8};
    if (i % 8 == 0) {
      for (int j = 0; j < 8; ++j) {
        // Indexes 0, 8 up to 56 get children. Their numbers run from 1000 (i = 0, j = 0) to 1455
        // (i = 56, j = 7), clear of the 0 to 63 used at the top level.
        item.children.push_back(
            EngineMenuItem{j == 0 ? "saveimage" : "child" + std::to_string(j), "Con", {}, 1000 + i * 8 + j, true, false, false});
      }
    }
    items.push_back(std::move(item));
  }
  items[3].name = "custom";
  items[5].name = "copy";
  return items;
}

void BM_BuildContextMenu(benchmark::State& state) {
  const std::vector<EngineMenuItem> items = engine_menu();
  talvo_browser::win::menu::ContextTarget target{.page_url = "https://a.example/",
                                                 .link = "https://b.example/x",
                                                 .image = "https://a.example/p.png",
                                                 .selection = "một đoạn chữ được chọn khá dài để cắt"};
  const talvo_browser::win::menu::MenuContext context{.search_engine = "Google", .split_offered = true};
  for (auto _ : state) benchmark::DoNotOptimize(talvo_browser::win::menu::build_context_menu(target, items, context));
}
BENCHMARK(BM_BuildContextMenu);

}  // namespace

BENCHMARK_MAIN();
