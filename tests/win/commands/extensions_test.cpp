/*
 * Runs the extension commands of the settings page against fake dialogs, threads and web views,
 * with real files in a temporary folder. An install goes from the command to the picker, then to a
 * worker that runs when the test calls run_all, and its result reaches the state when the loop is
 * pumped. The tests then look at the extension list, the files on disk and the messages sent to
 * the page. Refusals must show up as a message and start no worker.
 */
#include "win/commands/extensions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app_loop.h"
#include "app_state_fixture.h"
#include "core/extensions/download.h"
#include "core/extensions/records.h"
#include "core/ipc/scripts.h"
#include "core/paths/paths.h"
#include "test_support.h"
#include "win/app/extensions/extensions.h"
#include "win/wiring/loop/worker_results.h"

namespace talvo_browser::win::commands {
namespace {

namespace ext = core::extensions;
namespace fs = std::filesystem;
using core::json::Value;
using C = core::ipc::SettingsCmdTypes;
using platform::fake::FakeEnvironment;
using platform::fake::FakeWebView;

// Has the form of a Chrome extension id: 32 letters from a to p.
constexpr std::string_view kId = "abcdefghijklmnopabcdefghijklmnop";

// The settings page of the default profile and a private tab, with worker results handled
// as the loop delivers them.
struct ExtensionCommands : ::testing::Test {
  talvo_browser::testing::TempDir data;
  testing::AppStateFixture f{data.path()};
  app::AppState& app = f.state;
  // Registers the environment under the default profile's name, so the commands find this one and
  // the tests can switch its extension support on. The map's copy keeps it alive once the lambda
  // returns. It uses f and app, and so must be declared after them.
  FakeEnvironment& profile_env = [this]() -> FakeEnvironment& {
    auto made = f.platform.web().environment({"talvo-default", data.path() / "wv", false}).value();
    app.profile_environments["talvo-default"] = made;
    return static_cast<FakeEnvironment&>(*made);
  }();
  // Only app events are handled; other loop events are ignored.
  talvo_browser::testing::AppLoop loop{f.platform.loop(), [this](platform::Event<app::AppEvent> e, platform::LoopControl&) {
                                         if (auto* event = std::get_if<app::AppEvent>(&e)) app::handle_worker_result(app, *event);
                                       }};
  // Both tabs are made through profile_env, so these members have to stay below it.
  std::uint64_t page = add_tab("https://talvo.localhost/settings");
  std::uint64_t priv = add_tab("https://a.example/", true);

  std::uint64_t add_tab(const std::string& url, bool incognito = false) {
    const std::uint64_t tab = app.window.tabs.open("default", incognito, url, std::nullopt, false);
    auto view = profile_env.create_view(*app.window.main_window, {.url = url}).value();
    // A private tab's view is given no profile environment.
    app.window.views[tab] = content::ContentView{tab, std::move(view), incognito ? nullptr : &profile_env};
    return tab;
  }
  std::vector<std::string> messages_of(std::uint64_t tab) {
    std::vector<std::string> out;
    for (const auto& s : static_cast<FakeWebView&>(*app.window.views.at(tab).web).scripts_run()) out.push_back(s);
    return out;
  }
  static std::string to_page(const Value& v) { return core::ipc::page_call_script<core::ipc::PageFunction::Receive>(v); }
  fs::path extension_dir(const std::string& dir) {
    return ext::extensions_dir(core::paths::profile_dir(data.path(), "default")) / dir;
  }
};

TEST_F(ExtensionCommands, InstallFromAFolderThenSwitchOffAndRemove) {
  const fs::path source = data.path() / "src";
  fs::create_directories(source);
  talvo_browser::testing::write_file(
      source / "manifest.json",
      R"({"name":"Ghi chú","manifest_version":3,"version":"1.0","options_page":"options.html"})");
  f.dialogs.pick_answer = source.string();
  ext_install_folder(app, CmdSource::page(page));
  ASSERT_EQ(f.dialogs.folder_picks.size(), 1u);
  EXPECT_EQ(f.dialogs.folder_picks[0].title, "Chọn thư mục tiện ích (chứa manifest.json)");
  // The order matters: run_all does the worker's job, and pump then delivers its result to
  // handle_worker_result. The extension is listed only after both.
  f.threads.run_all();
  loop.pump();
  ASSERT_EQ(app::extensions_of(app, "default").size(), 1u);
  // A copy, because the list entry it comes from is removed further down while dir is still
  // needed.
  const std::string dir = app::extensions_of(app, "default")[0].dir;
  EXPECT_TRUE(fs::exists(extension_dir(dir) / "manifest.json"));
  // No extension interface: the switch-on at install shows why it does not run.
  EXPECT_EQ(app.extension_errors.at(dir), app::kExtensionsNotYet);
  const auto sent = messages_of(page);
  // Searched for among all the messages, as its position is not part of the promise.
  EXPECT_NE(std::ranges::find(sent, to_page(Value{{"name", "Ghi chú"}, {"profile", "default"}, {"type", "extensionInstalled"}})),
            sent.end());

  ext_set_enabled(app, C::ExtSetEnabled{dir, false}, CmdSource::page(page));
  EXPECT_FALSE(app::extensions_of(app, "default")[0].enabled);
  // The file is read straight after the command, so the change must be saved at once and not only
  // held in memory.
  EXPECT_NE(talvo_browser::testing::read_file(ext::extensions_file(core::paths::profile_dir(data.path(), "default"))).find("\"enabled\": false"),
            std::string::npos);

  // extOpen on an engine without extensions: the reason, as a toast to the page.
  ext_open(app, C::ExtOpen{dir, "options"}, CmdSource::page(page));
  EXPECT_EQ(messages_of(page).back(), to_page(Value{{"text", app::kExtensionsNotYet}, {"type", "toast"}}));

  // A private tab's command has no profile.
  ext_remove(app, C::ExtRemove{dir}, CmdSource::page(priv));
  // The removal sent from the private tab left the list alone.
  EXPECT_EQ(app::extensions_of(app, "default").size(), 1u);
  ext_remove(app, C::ExtRemove{dir}, CmdSource::page(page));
  // Removal clears three places: the list, the folder on disk and the recorded error.
  EXPECT_TRUE(app::extensions_of(app, "default").empty());
  EXPECT_FALSE(fs::exists(extension_dir(dir)));
  EXPECT_FALSE(app.extension_errors.contains(dir));
}

TEST_F(ExtensionCommands, StoreInputWithoutAnIdAndAFileTooLarge) {
  ext_install_store(app, C::ExtInstallStore{"https://example.com/not-a-store-page"}, CmdSource::page(page));
  EXPECT_EQ(messages_of(page).back(), to_page(Value{{"message", kNoStoreId}, {"profile", "default"}, {"type", "extensionError"}}));
  // The refusal must not leave the busy flag raised.
  EXPECT_FALSE(app.extension_busy);
  EXPECT_TRUE(f.threads.started.empty());

  const fs::path big = data.path() / "big.crx";
  {
    // The inner scope closes the stream, so the file has its full size before the command looks at
    // it.
    std::ofstream out(big, std::ios::binary);
    // Seeking to the limit and writing one byte gives a file of kMaxStoreDownload + 1 bytes, the
    // smallest size over the limit, without writing its contents.
    out.seekp(static_cast<std::streamoff>(ext::kMaxStoreDownload));
    out.put('x');
  }
  f.dialogs.pick_answer = big.string();
  ext_install_file(app, CmdSource::page(page));
  ASSERT_EQ(f.dialogs.open_picks.size(), 1u);
  EXPECT_EQ(f.dialogs.open_picks[0].title, "Chọn gói tiện ích Chrome");
  EXPECT_EQ(f.dialogs.open_picks[0].filters.at(0), (platform::FileFilter{"Gói tiện ích Chrome (.crx, .zip)", "*.crx;*.zip"}));
  EXPECT_EQ(messages_of(page).back(),
            to_page(Value{{"message", kPackageTooLarge}, {"profile", "default"}, {"type", "extensionError"}}));
  // The size is checked before a worker starts.
  EXPECT_TRUE(f.threads.started.empty());
}

TEST_F(ExtensionCommands, OpenOnlyASafePageOfAKnownExtension) {
  // Without this, ext_open would answer with the toast seen in the first test and open nothing.
  profile_env.enable_extensions();
  ext::Extension e;
  e.id = std::string(kId);
  e.dir = std::string(kId);
  e.name = "Chặn";
  e.enabled = true;
  e.options = "opt/options.html";
  e.popup = "popup.html";
  app::extensions_of(app, "default") = {e};
  const std::size_t tabs = app.window.tabs.tabs().size();
  // A folder name that is not in the list opens no tab.
  ext_open(app, C::ExtOpen{"missing", "options"}, CmdSource::page(page));
  EXPECT_EQ(app.window.tabs.tabs().size(), tabs);
  // The second field picks the page: "popup" leads to popup.html, although the extension has an
  // options page too.
  ext_open(app, C::ExtOpen{std::string(kId), "popup"}, CmdSource::page(page));
  ASSERT_EQ(app.window.tabs.tabs().size(), tabs + 1);
  const std::string want = "chrome-extension://" + std::string(kId) + "/popup.html";
  // Counts by address, so it does not matter where in the strip the new tab was placed.
  EXPECT_EQ(std::ranges::count(app.window.tabs.tabs(), want, &core::tabs::Tab::url), 1);
}

}  // namespace
}  // namespace talvo_browser::win::commands
