// Decoding the commands the shell posts while it is used: a stream of typical messages
// (insets, typing in the address bar, hovering tabs, popup sizes and actions, settings),
// reported as messages per second.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/ipc/cmd.h"
#include "core/json/json.h"

namespace {
using namespace talvo_browser::core;

const std::vector<std::string>& shell_stream() {
  static const std::vector<std::string> stream = {
      R"({"cmd":"contentInsets","left":0,"top":84,"right":0,"bottom":0,"dpr":1.25,"vw":1536})",
      R"({"cmd":"omniboxInput","text":"thời tiết hà nội"})",
      R"({"cmd":"hoverTab","id":12,"anchor":{"x":231.5,"y":6,"w":180,"h":34}})",
      R"({"cmd":"popup","kind":"suggest","anchor":{"x":120,"y":44,"w":640,"h":36},"data":{"items":[{"kind":"search","text":"thời tiết hà nội","url":"https://www.google.com/search?q=th%E1%BB%9Di"},{"kind":"history","title":"Dự báo thời tiết","url":"https://nchmf.gov.vn/"}],"sel":0,"width":640},"focus":false,"placement":"below"})",
      R"({"cmd":"popupSize","seq":41,"width":640,"height":212,"dpr":1.25})",
      R"({"cmd":"popupAction","action":{"cmd":"openUrl","url":"https://nchmf.gov.vn/","newTab":false},"keepOpen":false})",
      R"({"cmd":"activateTab","id":7})",
      R"({"cmd":"setSetting","key":"sidebarWidth","value":264})",
      R"({"cmd":"uiSlow","ms":312})",
      R"({"cmd":"media","action":"seek","id":7,"value":83.4})",
      R"({"cmd":"hoverEnd"})",
      R"(["moveTab",7,12,true])",
  };
  return stream;
}

void BM_ParseShellStream(benchmark::State& state) {
  const auto& stream = shell_stream();
  std::size_t bytes = 0;
  for (const auto& m : stream) bytes += m.size();
  for (auto _ : state) {
    for (const auto& m : stream) {
      auto cmd = ipc::parse_cmd(m);
      benchmark::DoNotOptimize(cmd);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ParseShellStream);

// The action of a popup entry, read again from its parsed value when the entry runs.
void BM_NestedActionFromValue(benchmark::State& state) {
  const json::Value action = json::parse(R"({"cmd":"openUrl","url":"https://nchmf.gov.vn/","newTab":true})").value();
  for (auto _ : state) {
    auto cmd = ipc::cmd_from_value(action);
    benchmark::DoNotOptimize(cmd);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_NestedActionFromValue);

// A refused command costs its WARN line (here with no sink installed, as in a quiet run).
void BM_RefusedCommand(benchmark::State& state) {
  const std::string text = R"({"cmd":"closeTab","id":"7"})";
  for (auto _ : state) {
    auto cmd = ipc::parse_cmd(text);
    benchmark::DoNotOptimize(cmd);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_RefusedCommand);

}  // namespace

BENCHMARK_MAIN();
