/*
 * Drives the extension synchronisation, enabling and install code against a fake engine and checks
 * its effects on records, errors, log lines and page scripts. The fixture joins a fake platform,
 * the application state and a message loop, so an engine answer reaches the core only when a test
 * pumps that loop. A test sets up records and tabs, calls a core function, then settles the engine
 * until no answer is left before it checks the outcome. Extension records live per profile in the
 * application state, and a profile must have its environment registered there before a tab is
 * opened in it.
 */
#include "win/app/extensions/extensions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "app_loop.h"
#include "app_state_fixture.h"
#include "core/extensions/records.h"
#include "core/ipc/scripts.h"
#include "core/paths/paths.h"
#include "test_support.h"
#include "win/app/extensions/extension_install.h"
#include "win/wiring/loop/worker_results.h"
#include "win/content/extensions.h"

namespace talvo_browser::win::app {
namespace {

namespace ext = core::extensions;
namespace fs = std::filesystem;
using core::json::Value;
using platform::fake::FakeEnvironment;
using platform::fake::FakeWebView;

constexpr std::string_view kA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
constexpr std::string_view kB = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
constexpr std::string_view kC = "cccccccccccccccccccccccccccccccc";

// An empty id stands for a folder the engine has not loaded yet. The name is built before dir is
// moved from; the other way round it could lose the folder part.
ext::Extension record(std::string dir, std::string id, bool enabled = true) {
  ext::Extension e;
  e.name = "Tên " + dir;
  e.dir = std::move(dir);
  e.id = std::move(id);
  e.version = "1.0";
  e.enabled = enabled;
  return e;
}

// The state with a profile environment that may run extensions, tabs added by hand with
// their views, and the engine's answers handed to the core as the loop delivers them.
struct Extensions : ::testing::Test {
  talvo_browser::testing::TempDir data;
  talvo_browser::testing::LogCapture log;
  testing::AppStateFixture f{data.path()};
  AppState& app = f.state;
  // Initialised by calling environment(), which uses data, f and app, so it has to stay declared
  // below them.
  FakeEnvironment& profile_env = environment("default");
  talvo_browser::testing::AppLoop loop{f.platform.loop(), [this](platform::Event<AppEvent> e, platform::LoopControl&) {
                                         if (auto* event = std::get_if<AppEvent>(&e)) handle_worker_result(app, *event);
                                       }};

  // The map in the state keeps a reference to the environment, so the returned one stays valid
  // after the local goes. The cast holds because the fixture's platform is the fake one.
  FakeEnvironment& environment(const std::string& profile) {
    auto made = f.platform.web().environment({"talvo-" + profile, data.path() / profile, false}).value();
    app.profile_environments[made->options().name] = made;
    return static_cast<FakeEnvironment&>(*made);
  }
  // For a profile other than the default, pass its environment in `on` as well; without it the
  // view is made in the default profile's environment whatever the profile name says.
  std::uint64_t add_tab(std::string url, std::string profile = "default", bool incognito = false,
                        FakeEnvironment* on = nullptr) {
    FakeEnvironment& e = on != nullptr ? *on : profile_env;
    const std::uint64_t tab = app.window.tabs.open(profile, incognito, url, std::nullopt, false);
    auto view = e.create_view(*app.window.main_window, {.url = url}).value();
    // A private tab's view is off the record: it never reaches the profile's extensions.
    app.window.views[tab] = content::ContentView{tab, std::move(view), incognito ? nullptr : &e};
    return tab;
  }
  FakeWebView& view(std::uint64_t tab) { return static_cast<FakeWebView&>(*app.window.views.at(tab).web); }
  // Counts over the whole recording by the view's own number, which is not the tab id, and the
  // line must match exactly.
  int reloads(std::uint64_t tab) {
    const std::string line = "view " + std::to_string(view(tab).number()) + " reload";
    return static_cast<int>(std::ranges::count(f.platform.recorder().calls(), line));
  }
  // Engine answers and the events they post, until both are quiet.
  void settle(platform::fake::FakeExtensions& rt) {
    // One pass is not enough: delivering the list answer makes the core ask for adds, which need
    // answers of their own. The loop ends once a pass finds nothing to answer.
    do loop.pump();
    while (rt.settle() != 0);
    loop.pump();
  }
  std::vector<std::string> log_lines(std::string_view starting) const {
    std::vector<std::string> out;
    for (const auto& l : log.lines()) {
      if (l.message.starts_with(starting)) out.push_back(l.message);
    }
    return out;
  }
};

TEST_F(Extensions, OneSyncThroughTheFirstLiveViewBringsTheEngineInLine) {
  auto& rt = profile_env.enable_extensions();
  // Three cases against the records below: A is loaded and switched on, so it stays; B is loaded
  // but switched off; C is loaded but no record carries its id. Folder c has no id and must be
  // added.
  rt.loaded = {{std::string(kA), "A"}, {std::string(kB), "B"}, {std::string(kC), "Lạ"}};
  app.extensions["default"] = {record("a", std::string(kA)), record("b", std::string(kB), false), record("c", "")};
  add_tab("https://p.example/", "default", true);  // private first: not a live view
  add_tab("https://a.example/");
  add_tab("https://b.example/");

  sync_extensions(app, "default");
  // The second call comes before any answer and must not ask the engine for its list again.
  sync_extensions(app, "default");
  EXPECT_EQ(rt.list_calls, 1u);
  settle(rt);

  EXPECT_EQ(rt.removed, (std::vector<std::string>{std::string(kB), std::string(kC)}));
  EXPECT_EQ(rt.added, std::vector<fs::path>{ext::extensions_dir(core::paths::profile_dir(data.path(), "default")) / "c"});
  // The counts are taken before any removal: 3 loaded, 1 to add. The private tab took id 1, so the
  // reloads name tabs 2 and 3 only.
  EXPECT_EQ(log_lines("tiện ích"),
            (std::vector<std::string>{"tiện ích (default): WebView2 đang có 3, cần nạp thêm 1",
                                      "tiện ích: gỡ khỏi WebView2 B (" + std::string(kB) + ")",
                                      "tiện ích: gỡ khỏi WebView2 Lạ (" + std::string(kC) + ")",
                                      "tiện ích: đã nạp Tên c 1.0 (" + rt.loaded.back().id + ")",
                                      "tiện ích: tải lại tab 2 để tiện ích có hiệu lực",
                                      "tiện ích: tải lại tab 3 để tiện ích có hiệu lực"}));
  // The new id is kept and saved.
  const std::string saved = talvo_browser::testing::read_file(ext::extensions_file(core::paths::profile_dir(data.path(), "default")));
  EXPECT_NE(saved.find(rt.loaded.back().id), std::string::npos);
  // After the last add is answered the profile's entry is gone, not left at zero.
  EXPECT_FALSE(app.extension_pending.contains("default"));
}

TEST_F(Extensions, ReloadOnlyAfterTheLastAnswerAndWithinThirtySeconds) {
  FakeEnvironment& work_env = environment("work");
  for (bool late : {false, true}) {
    SCOPED_TRACE(late ? "late" : "early");
    // A profile already marked as synchronised is skipped, so without this the second round would
    // ask the engine for nothing.
    app.extension_synced.clear();
    app.window.views.clear();
    auto& rt = profile_env.enable_extensions();
    rt.loaded.clear();
    app.extensions["default"] = {record("a", ""), record("b", ""), record("c", "")};
    const std::uint64_t web = add_tab("https://a.example/");
    const std::uint64_t page = add_tab("https://talvo.localhost/settings");
    const std::uint64_t priv = add_tab("https://p.example/", "default", true);
    const std::uint64_t other = add_tab("https://o.example/", "work", false, &work_env);
    // One second on either side of the limit: 29 s after the start still reloads, 31 s does not.
    app.started_at = app.clock.monotonic() - (late ? std::chrono::seconds(31) : std::chrono::seconds(29));

    sync_extensions(app, "default");
    // A single settle answers only the list. The full helper would answer the adds too, and the
    // pending count of 3 could not be seen.
    rt.settle();
    loop.pump();  // the list: three adds asked for
    ASSERT_EQ(rt.waiting(), 3u);
    EXPECT_EQ(app.extension_pending.at("default"), 3u);
    settle(rt);
    // Three adds give one reload, not three.
    EXPECT_EQ(reloads(web), late ? 0 : 1);
    // The program's own page, the private tab and the tab of another profile stay as they are.
    EXPECT_EQ(reloads(page) + reloads(priv) + reloads(other), 0);
    EXPECT_EQ(app.window.views.at(web).state->user_navigation, !late);
  }
}

TEST_F(Extensions, WithoutAnEngineInterfaceOneWarningAndTheErrorShown) {
  app.extensions["default"] = {record("a", "")};
  app.extensions["empty"] = {};
  FakeEnvironment& empty_env = environment("empty");
  add_tab("https://a.example/");
  add_tab("https://b.example/");
  add_tab("https://c.example/", "empty", false, &empty_env);
  for (int i = 0; i < 2; ++i) {
    sync_extensions(app, "default");
    sync_extensions(app, "empty");
  }
  // Extensions were never enabled on these environments. Four calls over two profiles leave a
  // single warning.
  EXPECT_EQ(log_lines("WebView2"), std::vector<std::string>{std::string(kNoExtensionSupport)});

  enable_extension(app, "default", "a");
  // The whole message is compared as text, so a field added to or renamed in it has to be changed
  // here too. The error sits on the item while enabled stays true.
  EXPECT_EQ(core::json::to_compact(extensions_message(app, "default")).value(),
            R"({"busy":false,"items":[{"description":"","dir":"a","enabled":true,"error":")" +
                std::string(kExtensionsNotYet) +
                R"(","fromStore":false,"hasOptions":false,"hasPopup":false,"icon":null,"id":"","name":"Tên a","version":"1.0"}],"profile":"default","safeMode":false,"type":"extensions"})");
}

TEST_F(Extensions, EngineFailuresBecomeTheFoldersError) {
  auto& rt = profile_env.enable_extensions();
  app.extensions["default"] = {record("a", ""), record("b", ""), record("c", "")};
  add_tab("https://a.example/");
  // Pointers to the fake's switches, each paired with the error text expected: the call refused at
  // once, the add answered with a failure, and an add that succeeds but hands back no extension.
  const std::pair<bool platform::fake::FakeExtensions::*, std::string> cases[] = {
      {&platform::fake::FakeExtensions::refuse_add, "lệnh nạp tiện ích bị từ chối"},
      {&platform::fake::FakeExtensions::fail_add, "tiện ích hỏng"},
      {&platform::fake::FakeExtensions::add_gives_nothing, std::string(content::kNoExtensionBack)},
  };
  const char* dirs[] = {"a", "b", "c"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Exactly one switch is on in each pass, and each pass uses its own folder, so an error can
    // only come from its own case.
    rt.refuse_add = rt.fail_add = rt.add_gives_nothing = false;
    rt.*cases[i].first = true;
    enable_extension(app, "default", dirs[i]);
    settle(rt);
    EXPECT_EQ(app.extension_errors[dirs[i]], cases[i].second);
  }
  // An answer for a folder with no record changes only the errors.
  rt.refuse_add = rt.fail_add = rt.add_gives_nothing = false;
  extension_loaded(app, "default", "gone", std::string(kA));
  // Folder a still holds the refusal from the first pass; a successful answer clears it and stores
  // the engine's id in the record.
  extension_loaded(app, "default", "a", std::string(kA));
  EXPECT_FALSE(app.extension_errors.contains("a"));
  EXPECT_EQ(app.extensions["default"][0].id, kA);
}

TEST_F(Extensions, AFolderInstalledTwiceReplacesItsRecord) {
  auto& rt = profile_env.enable_extensions();
  const std::uint64_t page = add_tab("https://talvo.localhost/settings");
  add_tab("https://a.example/");
  const fs::path source = data.path() / "src";
  fs::create_directories(source);
  talvo_browser::testing::write_file(source / "manifest.json",
                                     R"({"name":"Ghi chú","manifest_version":3,"version":"1.0"})");

  // An engine id in the store's form would make the record keyed, and a keyed record is never
  // replaced by name.
  rt.next_id = "engine-id-1";
  start_extension_install(app, "default", ext::UnpackedFolder{source}, ExtensionOrigin::Folder);
  // The UI thread is free while the package unpacks: nothing is recorded yet.
  EXPECT_TRUE(extensions_of(app, "default").empty());
  // The unpacking waits in the fake threads until it is run here; its result then still has to go
  // through the loop.
  f.threads.run_all();
  settle(rt);
  ASSERT_EQ(extensions_of(app, "default").size(), 1u);
  // A copy, because the second install changes the record in place of which it is compared.
  const ext::Extension first = extensions_of(app, "default")[0];
  EXPECT_EQ(first.id, "engine-id-1");
  // Switched off by hand so the second install can show that it keeps the user's choice.
  extensions_of(app, "default")[0].enabled = false;

  f.clock.advance(1000);
  talvo_browser::testing::write_file(source / "manifest.json",
                                     R"({"name":"Ghi chú","manifest_version":3,"version":"2.0"})");
  // Only scripts sent after this point are examined; the first install has already sent its own
  // messages to the page.
  const std::size_t seen = view(page).scripts_run().size();
  start_extension_install(app, "default", ext::UnpackedFolder{source}, ExtensionOrigin::Folder);
  f.threads.run_all();
  settle(rt);
  const auto& list = extensions_of(app, "default");
  ASSERT_EQ(list.size(), 1u);
  // Folder, id and the switched-off state carry over from the old record; only the version comes
  // from the new manifest.
  EXPECT_EQ(list[0].dir, first.dir);
  EXPECT_EQ(list[0].id, first.id);
  EXPECT_EQ(list[0].version, "2.0");
  EXPECT_FALSE(list[0].enabled);
  EXPECT_EQ(rt.added.size(), 1u);  // switched off: not loaded again
  const std::vector<std::string> sent(view(page).scripts_run().begin() + static_cast<std::ptrdiff_t>(seen),
                                      view(page).scripts_run().end());
  EXPECT_EQ(std::ranges::count(sent, core::ipc::page_call_script<core::ipc::PageFunction::Receive>(Value{
                                         {"name", "Ghi chú"}, {"profile", "default"}, {"type", "extensionInstalled"}})),
            1);
  EXPECT_EQ(std::ranges::count_if(sent, [](const std::string& s) { return s.find(R"("type":"extensions")") != std::string::npos; }),
            1);
  EXPECT_EQ(log_lines("tiện ích: đã cài").back(), "tiện ích: đã cài Ghi chú 2.0 vào hồ sơ default");
}

}  // namespace
}  // namespace talvo_browser::win::app
