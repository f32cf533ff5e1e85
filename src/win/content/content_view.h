#pragma once
// The content web view of one tab, as the application state holds it.

#include <cstdint>
#include <memory>

#include "platform/web_view.h"

namespace talvo_browser::win::content {

// What every content web view shares with the application core (filter engine, shield
// configuration, switches).
struct ContentShared;

struct ContentView {
  std::uint64_t id = 0;  // the tab's id
  std::unique_ptr<platform::WebView> web;
};

}  // namespace talvo_browser::win::content
