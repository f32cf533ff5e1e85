#pragma once
// States for the shell page, made by the program's own builder from a tab list, profiles and
// settings, so the page is tested on the message the program really sends.
//
//   ShellState s;
//   auto a = s.open("https://example.com/", "Ví dụ");
//   page.deliver(s.build());
//   win::app::ShellSent sent;                         // or as a push sends it: whole, then deltas
//   page.deliver(s.next(sent));

#include <string>

#include "core/clock.h"
#include "core/json/value.h"
#include "core/settings/settings.h"
#include "win/app/chrome/ui_delta.h"
#include "win/app/chrome/ui_state.h"

namespace talvo_browser::testing::ui {

struct ShellState {
  core::ManualClock clock{1767603600000};
  core::tabs::TabList tabs{clock, 1, 1};
  core::profiles::ProfileStore profiles = core::profiles::ProfileStore::make_default();
  core::settings::Settings settings;
  win::app::UiInputs in;
  core::json::Value side = core::json::Value::object();

  ShellState() {
    settings.tab_previews = true;
    in.layout = {{6, 96, 1268, 698}, 96, {1280, 800}, 1.0};
  }

  std::uint64_t open(std::string url, std::string title = "", bool incognito = false, std::string profile = "default") {
    const std::uint64_t id = tabs.open(profile, incognito, url, std::nullopt, true);
    tabs.update_tab(id, [&](core::tabs::Tab& t) { t.title = std::move(title); });
    return id;
  }
  template <class Edit>
  void edit(std::uint64_t id, Edit&& e) {
    tabs.update_tab(id, std::forward<Edit>(e));
  }

  core::json::Value build() {
    inputs();
    return win::app::build_ui_state(in);
  }
  // The message a push sends after the ones `sent` records: the whole state or a delta.
  core::json::Value next(win::app::ShellSent& sent) {
    inputs();
    return win::app::next_ui_message(in, sent);
  }

 private:
  void inputs() {
    in.tabs = &tabs;
    in.profiles = &profiles;
    in.settings = &settings;
    in.side = side;
  }
};

}  // namespace talvo_browser::testing::ui
