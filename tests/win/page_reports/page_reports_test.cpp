/*
 * Sends JSON messages the way a page's scripts do, through handle_content_message, and checks what
 * each may change: the tab's reader flags and colour, the kept reading and hidden-element
 * settings, the shell, or an open context menu. Reports that alter the tab count only if their
 * source matches the page its view shows. Reading preferences and zapped elements also need an
 * earlier step, a readerState report or the zapStart command, so the order of messages matters.
 * Commands from the shell take the other path, through decode_cmd and handle_cmd, and end as
 * scripts run in the fake view.
 */
#include "win/page_reports/page_reports.h"

#include <gtest/gtest.h>

#include "tabs_fixture.h"
#include "core/ipc/cmd.h"
#include "core/settings/site_lists.h"
#include "test_support.h"
#include "win/commands/commands.h"
#include "win/wiring/loop/content_messages.h"

namespace talvo_browser::win::content {
namespace {

// The capital letter is deliberate: the view shows the address in lower case, and the two must
// still count as the same page.
constexpr std::string_view kShop = "https://www.Shop.example/a";

// A window with a web page tab (active) and the program's settings page, each in a fake view
// showing its address.
struct PageReports : ::testing::Test {
  testing::TabsFixture f;
  std::uint64_t tab = 0;
  std::uint64_t settings_tab = 0;

  void SetUp() override {
    tab = add("https://www.shop.example/a", true);
    settings_tab = add("https://talvo.localhost/settings", false);
  }

  std::uint64_t add(std::string url, bool active) {
    app::BrowserWindow& w = f.state.window;
    const std::uint64_t id = w.tabs.open("default", false, url, std::nullopt, active);
    w.views[id] = {id, f.state.environment->create_view(*w.main_window, {.url = url}).value()};
    // The fake view's shown address is set by hand, to agree with the tab's own url.
    w.views[id].state->document = url;
    return id;
  }
  void page(std::string_view message, std::string_view source = kShop) {
    app::handle_content_message(f.state, tab, source, message);
  }
  // Starts from the JSON text, so the command's wire names are tested along with its effect.
  void command(std::string_view json) {
    commands::handle_cmd(f.state, core::ipc::decode_cmd(json).value(), commands::CmdSource::Shell);
  }
  const core::tabs::Tab& shown() { return *f.state.window.tabs.find(tab); }
  // Holds the scripts run in the view so far, oldest first; back() is the latest.
  std::vector<std::string> scripts() { return f.view(tab).scripts_run(); }
  const std::vector<std::string>& hidden() { return f.state.settings.hidden_elements["shop.example"]; }
};

TEST_F(PageReports, TheTabFollowsWhatItsShownPageSays) {
  // The messages are sent in turn from one source; the other fields are the tab's state after the
  // last of them.
  struct Case {
    std::vector<std::string_view> messages;
    std::string_view source;
    bool reader;
    bool reader_open;
    std::optional<std::string> theme;
  };
  const Case cases[] = {
      {{R"({"t":"reader","available":true})"}, kShop, true, false, std::nullopt},
      {{R"({"t":"readerState","open":true})"}, kShop, false, true, std::nullopt},
      {{R"({"t":"theme","color":"#1a2b3c"})"}, kShop, false, false, "#1a2b3c"},
      {{R"({"t":"theme","color":"#1a2b3c"})", R"({"t":"theme","color":""})"}, kShop, false, false, std::nullopt},
      // Colours the shell could not use change nothing.
      {{R"({"t":"theme","color":"#1a2b3c"})", R"({"t":"theme","color":"#1A2B3C"})",
        R"({"t":"theme","color":"red"})", R"({"t":"theme","color":"#1a2b3c;x"})"},
       kShop, false, false, "#1a2b3c"},
      // A page the tab has left, another site, another scheme, the program's own origin.
      {{R"({"t":"reader","available":true})", R"({"t":"theme","color":"#1a2b3c"})"}, "https://evil.example/", false,
       false, std::nullopt},
      {{R"({"t":"readerState","open":true})"}, "http://www.shop.example/a", false, false, std::nullopt},
      {{R"({"t":"reader","available":true})"}, "https://talvo.localhost/settings", false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    // The cases share one tab, so what the previous one reported has to be wiped first.
    f.state.window.tabs.update_tab(tab, [](core::tabs::Tab& t) {
      t.reader = false;
      t.reader_open = false;
      t.theme.reset();
    });
    f.state.window.ui_dirty = false;
    for (std::string_view m : c.messages) page(m, c.source);
    EXPECT_EQ(shown().reader, c.reader) << c.messages.front() << " from " << c.source;
    EXPECT_EQ(shown().reader_open, c.reader_open) << c.messages.front() << " from " << c.source;
    EXPECT_EQ(shown().theme, c.theme) << c.messages.back() << " from " << c.source;
    // A colour that is set and then cleared ends where it began, but the shell had to be redrawn
    // on the way. The count of messages covers that case, which the final state alone would miss.
    const bool changed = c.reader || c.reader_open || c.theme || c.messages.size() > 1;
    EXPECT_EQ(f.state.window.ui_dirty, changed && c.source == kShop) << c.messages.front();
  }
  // A side-app view or a tab without a view is not a tab's page.
  app::handle_content_message(f.state, side::kSideViewIdBase + 1, kShop, R"({"t":"reader","available":true})");
  EXPECT_FALSE(shown().reader);
}

TEST_F(PageReports, TheReadingViewOpensInTheKeptLookAndKeepsItsChanges) {
  f.state.settings.reader_size = 22;
  f.state.settings.reader_theme = "dark";
  command(R"({"cmd":"toggleReader"})");
  // Stops the test here if nothing ran, since back() on an empty vector is undefined.
  ASSERT_FALSE(scripts().empty());
  EXPECT_NE(scripts().back().find(R"(window.__talvoReader({"font":"serif","size":22,"theme":"dark"});)"),
            std::string::npos);

  page(R"({"t":"readerPrefs","size":30,"theme":"sepia","font":"sans"})");
  // The reading view has not reported itself open yet, so the size stays at 22.
  EXPECT_EQ(f.state.settings.reader_size, 22u) << "only while the reading view is open";
  page(R"({"t":"readerState","open":true})");
  // Cleared so that the flag seen below can come only from the preferences message.
  f.state.settings_dirty = false;
  // Values out of bounds are brought back as the settings reader does.
  page(R"({"t":"readerPrefs","size":40,"theme":"neon","font":"sans"})");
  // A size too large is brought to the upper bound, 40 to 32, while an unknown theme becomes
  // "auto". The valid font in the same message is kept.
  EXPECT_EQ(f.state.settings.reader_size, 32u);
  EXPECT_EQ(f.state.settings.reader_theme, "auto");
  EXPECT_EQ(f.state.settings.reader_font, "sans");
  EXPECT_TRUE(f.state.settings_dirty);
  // An open settings page is told of the change too, or it would go on showing the old values.
  const auto to_settings = f.view(settings_tab).scripts_run();
  EXPECT_TRUE(std::ranges::any_of(to_settings, [](const std::string& s) {
    return s.find(R"("readerFont":"sans")") != std::string::npos && s.find(R"("type":"settings")") != std::string::npos;
  }));

  // The same command now closes the view, because the page's readerState report marked it open.
  command(R"({"cmd":"toggleReader"})");
  EXPECT_NE(scripts().back().find("window.__talvoReader.close();"), std::string::npos);

  // Only a web page gets either script.
  f.state.window.tabs.activate(settings_tab);
  command(R"({"cmd":"toggleReader"})");
  command(R"({"cmd":"zapStart"})");
  for (const std::string& s : f.view(settings_tab).scripts_run()) {
    EXPECT_EQ(s.find("__talvoReader"), std::string::npos);
    EXPECT_EQ(s.find("__talvoZapper"), std::string::npos);
  }
}

TEST_F(PageReports, ZappedElementsAreKeptForTheSiteWhileTheZapperRuns) {
  page(R"({"t":"zap","selector":"div.ad"})");
  EXPECT_TRUE(f.state.settings.hidden_elements.empty()) << "no zapper was started";

  command(R"({"cmd":"zapStart"})");
  EXPECT_NE(scripts().back().find("window.__talvoZapper.start();"), std::string::npos);
  talvo_browser::testing::LogCapture log;
  // Selectors are trimmed before they are compared, so this one and the next are a single entry
  // and three messages leave two.
  page(R"({"t":"zap","selector":" div.ad "})");
  page(R"({"t":"zap","selector":"div.ad"})");
  page(R"({"t":"zap","selector":"#top"})");
  EXPECT_EQ(hidden(), (std::vector<std::string>{"div.ad", "#top"}));
  EXPECT_TRUE(f.state.settings_dirty);
  page(R"({"t":"zapUndo","selector":"div.ad"})");
  EXPECT_EQ(hidden(), (std::vector<std::string>{"#top"}));
  page(R"({"t":"zapUndo","selector":"#top"})");
  // Undoing the site's last element removes its key as well, leaving no empty list behind.
  EXPECT_FALSE(f.state.settings.hidden_elements.contains("shop.example"));

  // What is over the bounds is dropped, with a warning.
  page(R"({"t":"zap","selector":")" + std::string(1001, 'a') + "\"}");
  // The list is empty again here, so selectors 1 to 200 fill it and the 201st is dropped. The
  // numbers keep them distinct; repeats would not be added.
  for (int i = 1; i <= 201; ++i) page("{\"t\":\"zap\",\"selector\":\"p:nth-of-type(" + std::to_string(i) + ")\"}");
  EXPECT_EQ(hidden().size(), core::settings::kMaxHiddenPerHost);
  EXPECT_EQ(hidden().back(), "p:nth-of-type(200)");
  int warnings = 0;
  for (const auto& l : log.lines()) {
    warnings += l.level == core::log::Level::Warn && l.message.starts_with("bỏ phần tử ẩn") ? 1 : 0;
  }
  // One for the selector of 1001 characters and one for the 201st entry.
  EXPECT_EQ(warnings, 2);

  page(R"({"t":"zapDone"})");
  // The selector contains a bracket followed by a quote, which would end a plain raw string, hence
  // the x delimiter.
  page(R"x({"t":"zapUndo","selector":"p:nth-of-type(1)"})x");
  EXPECT_EQ(hidden().size(), core::settings::kMaxHiddenPerHost) << "the zapper has ended";
}

TEST_F(PageReports, TheStorePromptReachesTheShellFromTheActiveStorePage) {
  const std::string store = "https://chromewebstore.google.com/detail/ten/abcdefghijklmnopabcdefghijklmnop";
  f.state.window.views[tab].state->document = store;
  // The tab's url is changed along with the view's document, so both name the store page.
  f.state.window.tabs.update_tab(tab, [&](core::tabs::Tab& t) { t.url = store; });
  page(R"({"t":"extStorePrompt"})", store);
  EXPECT_EQ(f.shell_messages(), std::vector<std::string>{R"({"type":"extStorePrompt"})"});

  // The same message from the same page is ignored while another tab is active.
  f.state.window.tabs.activate(settings_tab);
  page(R"({"t":"extStorePrompt"})", store);
  f.state.window.tabs.activate(tab);
  // The store's front page names no extension, so it may not raise the prompt either. The count of
  // 1 below covers both refusals.
  f.state.window.views[tab].state->document = "https://chromewebstore.google.com/";
  page(R"({"t":"extStorePrompt"})", "https://chromewebstore.google.com/");
  EXPECT_EQ(f.shell_messages().size(), 1u);
}

TEST_F(PageReports, ScrollingThePageDismissesItsContextMenu) {
  f.state.window.popup.open = true;
  // The pending menu is filled in by hand with what a dismissal compares: its view, its window and
  // the time it opened.
  f.state.context_menu = app::PendingContextMenu{};
  f.state.context_menu->view = tab;
  f.state.context_menu->window = f.state.window.window_id;
  f.state.context_menu->opened = f.clock.monotonic();
  // Well past the short time after opening in which a menu ignores the page.
  f.clock.advance(1000);
  // The source is another address than the one shown, and the scroll still counts: closing a menu
  // depends on the tab, not on the sender's address.
  page(R"({"t":"scroll"})", "https://other.example/");
  EXPECT_FALSE(f.state.window.popup.open);
}

}  // namespace
}  // namespace talvo_browser::win::content
