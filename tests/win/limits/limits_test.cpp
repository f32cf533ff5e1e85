/*
 * Adds usage by hand, runs a check, a push or a command, and reads the effect from the scripts the
 * fake views ran and the messages sent to the shell. Limits are set in minutes and usage is
 * counted in seconds per host and day, with the day taken from the fake clock. The set
 * usage.veiled remembers which tabs already carry a veil: a push for such a tab sends nothing
 * until reset_view forgets it. Commands go through the dispatcher, so the rules on who may send
 * them are covered as well.
 */
#include "win/limits/limits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tabs_fixture.h"
#include "core/ipc/cmd.h"
#include "core/json/json.h"
#include "test_support.h"
#include "win/limits/limit_report.h"
#include "win/commands/commands.h"
#include "win/limits/tick.h"

namespace talvo_browser::win::limits {
namespace {

using namespace std::chrono_literals;
using commands::CmdSource;
using core::json::Value;
using C = core::ipc::Cmd;

// The guarded call every veil script starts with. It must match the sent script byte for byte, or
// veils() finds nothing.
constexpr std::string_view kVeilStart = "window.__talvoLimit && window.__talvoLimit(";

// The tabs fixture is a base, so it is built before data; that is why the constructor body hands
// over the folder.
struct Limits : ::testing::Test, testing::TabsFixture {
  talvo_browser::testing::TempDir data;

  Limits() {
    state.data_dir = data.path();
    // The two sites the tests count on: 5 minutes, or 300 s, for facebook.com at index 0 and 30
    // minutes for b.vn at index 1.
    state.settings.time_limits = {{"facebook.com", 5}, {"b.vn", 30}};
    desktop.foreground = 1;
  }
  std::string day() { return today(state); }
  // Writes straight into the counters and leaves usage.dirty alone, which PopupActions needs when
  // it checks that refused actions leave the mark clear.
  void use(std::string_view host, std::uint64_t seconds) { state.usage.usage.add_seconds(day(), host, seconds); }
  // The veil arguments the tab's page was given, in order.
  std::vector<std::string> veils(std::uint64_t tab) {
    std::vector<std::string> out;
    for (const std::string& s : view(tab).scripts_run()) {
      // Cuts off the call's opening and its last two characters, which leaves the bare argument,
      // such as {"over":false}.
      if (s.starts_with(kVeilStart)) out.push_back(s.substr(kVeilStart.size(), s.size() - kVeilStart.size() - 2));
    }
    return out;
  }
  std::size_t pauses(std::uint64_t tab) {
    std::size_t n = 0;
    // Adds 1 for each script that asks the page's media to pause; the comparison yields 0 or 1.
    for (const std::string& s : view(tab).scripts_run()) n += s.find("__talvoMedia(\"pause\"") != std::string::npos;
    return n;
  }
  std::vector<std::string> page_messages(std::uint64_t tab, std::string_view type) {
    std::vector<std::string> out;
    for (const std::string& s : view(tab).scripts_run()) {
      // The type is matched with both quotes, so a type that merely begins with the same word is
      // not counted.
      if (s.find("\"type\":\"" + std::string(type) + "\"") != std::string::npos) out.push_back(s);
    }
    return out;
  }
  std::vector<std::string> limit_menus() {
    std::vector<std::string> out;
    for (const std::string& m : shell_messages()) {
      if (m.find("\"limitMenu\"") != std::string::npos) out.push_back(m);
    }
    return out;
  }
  void cmd(C command, CmdSource source) { commands::handle_cmd(state, std::move(command), source); }
};

// What a page receives at 301 s against 300 s: 301 s is 5 min 1 s, which is shown as 6 minutes.
constexpr std::string_view kOverArgs = R"({"host":"facebook.com","limit":"5 phút","over":true,"used":"6 phút"})";

TEST_F(Limits, VeilFollowsTheSiteState) {
  // The active tab, since the others are opened in the background. Being on another site, it must
  // get no veil.
  const std::uint64_t other = open("https://news.example/");
  const std::uint64_t sub = open("https://m.facebook.com/feed", false);
  // The trailing dot makes this the fully qualified form of the same host, so it falls under the
  // same limit as the subdomain above.
  const std::uint64_t dotted = open("https://facebook.com./", false);
  use("facebook.com", 301);  // 5 min 1 s: over, "used" rounds up
  // Only this tab plays sound, so only this one is sent a pause along with the veil.
  state.window.tabs.update_tab(sub, [](core::tabs::Tab& t) { t.audible = true; });

  check(state, "facebook.com", true);
  EXPECT_EQ(veils(sub), std::vector<std::string>{std::string(kOverArgs)});
  EXPECT_EQ(veils(dotted), std::vector<std::string>{std::string(kOverArgs)});
  EXPECT_EQ(pauses(sub), 1u);
  EXPECT_EQ(pauses(dotted), 0u);
  EXPECT_TRUE(veils(other).empty());
  // "reached" opens the menu only when the active tab is on the site.
  EXPECT_TRUE(limit_menus().empty());

  // Pushing again changes nothing; a load resets the view and veils the new page again.
  push_state(state, sub);
  // Still one: the tab is in usage.veiled, so the second push has nothing new to tell the page.
  EXPECT_EQ(veils(sub).size(), 1u);
  reset_view(state, sub);
  push_state(state, sub);
  EXPECT_EQ(veils(sub).size(), 2u);

  // A page of the site opening in a new tab is veiled once its navigation completes.
  clock.advance(16);  // the next frame's share of background views
  const std::uint64_t fresh = open("https://facebook.com/x", false);
  reset_view(state, fresh);
  push_state(state, fresh);
  EXPECT_EQ(veils(fresh), std::vector<std::string>{std::string(kOverArgs)});
  app::activate_tab(state, fresh);
  // Switching to a tab that is already veiled sends no second script.
  EXPECT_EQ(veils(fresh).size(), 1u);
  // The same call as at the start, but now the active tab is on the site, so the menu opens.
  check(state, "facebook.com", true);
  ASSERT_EQ(limit_menus().size(), 1u);
  // Units differ inside the message: "limit" is in minutes, "allowed" and "used" are in seconds.
  // "reached" is there because the check asked for it; a menu opened by hand lacks it.
  EXPECT_EQ(limit_menus()[0],
            R"({"limit":{"allowed":300,"host":"facebook.com","limit":5,"state":"over","used":301},"reached":true,"type":"limitMenu"})");

  // Limits off lift every veil; on again, the pages of a site that is over are veiled again.
  state.settings.time_limits_on = false;
  apply_settings(state, "");
  EXPECT_EQ(veils(sub).back(), R"({"over":false})");
  EXPECT_TRUE(state.usage.veiled.empty());
  // The page of the unlimited site receives nothing at all, not even a call that lifts a veil.
  EXPECT_TRUE(veils(other).empty());
  state.settings.time_limits_on = true;
  apply_settings(state, "");
  EXPECT_EQ(veils(sub).back(), kOverArgs);
  // The three tabs of the site: sub, dotted and fresh.
  EXPECT_EQ(state.usage.veiled.size(), 3u);
}

TEST_F(Limits, ViewWithoutWebViewKeepsItsState) {
  const std::uint64_t tab = open("https://facebook.com/");
  use("facebook.com", 400);
  // The tab stays in the list while its view is gone. Were it recorded as veiled now, a later push
  // would skip a page that never got the script.
  state.window.views.erase(tab);  // asleep
  push_state(state, tab);
  EXPECT_TRUE(state.usage.veiled.empty());
}

TEST_F(Limits, LimitMenuOnlyForTheActiveTab) {
  const std::uint64_t limited = open("https://facebook.com/");
  const std::uint64_t background = open("https://b.vn/", false);
  const std::uint64_t plain = open("https://news.example/", false);
  // This tab's site has a limit, but the tab is not the active one, so no menu opens.
  on_limit_menu(state, background);
  on_limit_menu(state, plain);
  EXPECT_TRUE(limit_menus().empty());
  on_limit_menu(state, limited);
  EXPECT_EQ(limit_menus(),
            std::vector<std::string>{
                R"({"limit":{"allowed":300,"host":"facebook.com","limit":5,"state":"within","used":0},"type":"limitMenu"})"});
  // Seconds still left: 300 allowed minus 0 used.
  EXPECT_EQ(active_limit_json(state)["left"], 300);
}

TEST_F(Limits, SetAndRemoveFromThePage) {
  const std::uint64_t settings = open("https://talvo.localhost/settings");
  const std::uint64_t privacy = open("https://talvo.localhost/privacy", false);
  const std::uint64_t history = open("https://talvo.localhost/history", false);
  const CmdSource page = CmdSource::page(settings);

  cmd(C::LimitSet{" HTTPS://WWW.Example.COM:8080/p?q ", 3}, page);
  EXPECT_EQ(state.settings.time_limits.back(), (core::settings::TimeLimit{"example.com", 5}));
  EXPECT_TRUE(state.settings_dirty);
  cmd(C::LimitSet{"b.vn", 1000}, page);
  // 1000 minutes are cut to 720, and the existing entry is changed in place, so the order of the
  // sites stays.
  EXPECT_EQ(state.settings.time_limits[1], (core::settings::TimeLimit{"b.vn", 720}));
  // One message for each of the two changes. Settings and privacy pages both receive them, the
  // history page does not.
  EXPECT_EQ(page_messages(settings, "usage").size(), 2u);
  EXPECT_EQ(page_messages(privacy, "usage").size(), 2u);
  EXPECT_TRUE(page_messages(history, "usage").empty());

  // Refusals: no key, a 41st site. A site already limited still changes with 40.
  while (state.settings.time_limits.size() < 40) {
    // The list holds three sites here, so this adds s3.vn to s39.vn and stops at 40.
    state.settings.time_limits.push_back({"s" + std::to_string(state.settings.time_limits.size()) + ".vn", 5});
  }
  const auto forty = state.settings.time_limits;
  cmd(C::LimitSet{"localhost", 10}, page);
  cmd(C::LimitSet{"one-more.vn", 10}, page);
  EXPECT_EQ(state.settings.time_limits, forty);
  const auto toasts = page_messages(settings, "toast");
  // Each refusal is told to the page that sent the command, the unusable address first.
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_NE(toasts[0].find(R"({"text":"Địa chỉ trang web chưa đúng — ví dụ: facebook.com","type":"toast"})"),
            std::string::npos);
  cmd(C::LimitSet{"b.vn", 60}, page);
  EXPECT_EQ(state.settings.time_limits[1], (core::settings::TimeLimit{"b.vn", 60}));

  // Removing compares byte for byte and always sends the usage.
  const std::size_t sent = page_messages(settings, "usage").size();
  cmd(C::LimitRemove{"B.VN"}, page);
  EXPECT_EQ(state.settings.time_limits.size(), 40u);
  cmd(C::LimitRemove{"b.vn"}, page);
  EXPECT_EQ(state.settings.time_limits.size(), 39u);
  // Two more, although only the second removal matched: the miss sends the usage as well.
  EXPECT_EQ(page_messages(settings, "usage").size(), sent + 2);

  // The usage request is answered to the page that asked, rows in setting order.
  state.settings.time_limits.resize(1);
  use("facebook.com", 60);
  // The history page gets no usage unasked, but its own request is answered.
  cmd(C::UsageRequest{}, CmdSource::page(history));
  const auto answer = page_messages(history, "usage");
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_NE(answer[0].find(R"({"day":")" + day() + R"(","on":true,"presets":[{"host":"facebook.com","name":"Facebook"},)"),
            std::string::npos);
  EXPECT_NE(answer[0].find(R"("rows":[{"allowed":300,"host":"facebook.com","minutes":5,"state":"within","used":60}],"type":"usage"})"),
            std::string::npos);
}

TEST_F(Limits, PopupActions) {
  const std::uint64_t a = open("https://facebook.com/");
  const std::uint64_t b = open("https://www.facebook.com/x", false);
  const std::uint64_t settings = open("https://talvo.localhost/settings", false);
  use("facebook.com", 400);
  // A check that does not say "reached" still veils the pages of a site that is over.
  check(state, "facebook.com", false);
  ASSERT_EQ(state.usage.veiled.size(), 2u);
  // Put there by hand, so the check below can show that an extension discards the old count of
  // minutes left.
  state.usage.minutes_left["facebook.com"] = 0;

  // Only the popup layer may send it, and only for a host with a limit, byte for byte.
  cmd(C::LimitAction{"extend5", "facebook.com"}, CmdSource::page(settings));
  cmd(C::LimitAction{"extend5", "FACEBOOK.COM"}, CmdSource::Popup);
  cmd(C::LimitAction{"later", "facebook.com"}, CmdSource::Popup);
  EXPECT_TRUE(state.usage.usage.extra.empty());
  EXPECT_FALSE(state.usage.dirty);

  cmd(C::LimitAction{"extend5", "facebook.com"}, CmdSource::Popup);
  // The extension counts from the present usage, not from the limit: 400 used + 300 granted - 300
  // limit = 400 extra. That allows 700 s, so 300 s remain. Adding a flat 300 would leave only 200.
  EXPECT_EQ(state.usage.usage.extra.at("facebook.com"), 400u + 300u - 300u);
  EXPECT_TRUE(state.usage.dirty);
  EXPECT_TRUE(state.usage.veiled.empty());
  EXPECT_EQ(veils(a).back(), R"({"over":false})");
  EXPECT_EQ(veils(b).back(), R"({"over":false})");
  EXPECT_FALSE(state.usage.minutes_left.contains("facebook.com"));
  // A single message for the accepted action; the three refused ones sent none.
  EXPECT_EQ(page_messages(settings, "usage").size(), 1u);

  // A skip holds for the rest of the day only.
  cmd(C::LimitAction{"skip", "facebook.com"}, CmdSource::Popup);
  EXPECT_EQ(app::limit_status_for_url(state, "https://facebook.com/")->status, LimitStatus::Skipped);
  // One full day in milliseconds. The 400 s used belong to the day before as well, so the site is
  // within its limit and not over it.
  clock.advance(86'400'000);
  EXPECT_EQ(app::limit_status_for_url(state, "https://facebook.com/")->status, LimitStatus::Within);
}

TEST_F(Limits, UsageFileSetAsideWhenUnreadableAndSaveFailureLogged) {
  // A key given twice makes the file unreadable, even though many JSON parsers would accept it and
  // keep one value.
  talvo_browser::testing::write_file(usage_path(state.data_dir), R"({"today": "a", "today": "b"})");
  EXPECT_EQ(load_usage_file(state.data_dir), Usage{});
  EXPECT_EQ(talvo_browser::testing::read_file(data / "usage.bad"), R"({"today": "a", "today": "b"})");
  talvo_browser::testing::write_file(usage_path(state.data_dir), "not json");
  EXPECT_EQ(load_usage_file(state.data_dir), Usage{});
  // The second bad file gets a numbered name, so the first one set aside is not overwritten.
  EXPECT_EQ(talvo_browser::testing::read_file(data / "usage.2.bad"), "not json");

  // Plain JSON loads as it is.
  Usage usage;
  usage.add_seconds("2024-05-01", "b.vn", 9);
  talvo_browser::testing::write_file(usage_path(state.data_dir), usage.to_text());
  EXPECT_EQ(load_usage_file(state.data_dir), usage);

  // Saves: only when changed, at most every 30 s unless forced.
  state.usage.usage = usage;
  save_usage(state, true);
  EXPECT_EQ(load_usage_file(state.data_dir), usage);
  // Memory now has 10 s and the file 9 s, so loading the file tells whether a save took place.
  state.usage.usage.add_seconds("2024-05-01", "b.vn", 1);
  state.usage.dirty = true;
  save_usage(state, false);
  EXPECT_EQ(load_usage_file(state.data_dir), usage);
  // Exactly 30 s is enough for an unforced save.
  clock.advance(30'000);
  save_usage(state, false);
  EXPECT_EQ(load_usage_file(state.data_dir), state.usage.usage);
  EXPECT_FALSE(state.usage.dirty);

  // A folder where the file should be: logged, and the mark stays clear.
  std::filesystem::remove(usage_path(state.data_dir));
  // The entry inside keeps the folder from being empty, so it cannot simply be replaced by the new
  // file.
  std::filesystem::create_directories(usage_path(state.data_dir) / "x");
  talvo_browser::testing::LogCapture log;
  state.usage.dirty = true;
  save_usage(state, true);
  EXPECT_FALSE(state.usage.dirty);
  bool warned = false;
  for (const auto& line : log.lines()) {
    // Only the start of the message is compared, because the rest is the reason for the failure
    // and varies with the system.
    warned |= line.target == "talvo_browser::win::limits" && line.message.starts_with("không lưu được thời gian sử dụng: ");
  }
  EXPECT_TRUE(warned);
}

}  // namespace
}  // namespace talvo_browser::win::limits
