#pragma once
// The application state of the fake platform with the default profile and a ready shell.

#include <string>

#include "app_state_fixture.h"
#include "platform/fake/fake_web.h"
#include "win/app/tabs/tabs.h"

namespace talvo_browser::win::testing {

struct TabsFixture : AppStateFixture {
  explicit TabsFixture(std::filesystem::path data_dir = {}) : AppStateFixture(std::move(data_dir)) {
    state.profiles = core::profiles::ProfileStore::make_default();
    state.window.shell_ready = true;
  }

  static platform::fake::FakeWebView& fake(platform::WebView& v) { return static_cast<platform::fake::FakeWebView&>(v); }
  platform::fake::FakeWebView& view(std::uint64_t tab) { return fake(*state.window.views.at(tab).web); }
  std::uint64_t open(std::string url, bool activate = true, bool incognito = false) {
    return app::open_tab(state, std::move(url), std::nullopt, incognito, std::nullopt, activate).value();
  }
  // The shell's messages, as the guarded call wraps them, in order.
  std::vector<std::string> shell_messages() {
    std::vector<std::string> out;
    for (const std::string& s : fake(*state.window.shell_view).scripts_run()) {
      constexpr std::string_view kCall = "__talvoReceive(";
      const auto start = s.find(kCall);
      const auto end = s.find(");}catch");
      if (start == std::string::npos || end == std::string::npos) continue;
      out.push_back(s.substr(start + kCall.size(), end - start - kCall.size()));
    }
    return out;
  }
};

}  // namespace talvo_browser::win::testing
