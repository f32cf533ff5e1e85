/*
 * Checks the glass effect behind the window and the light or dark look of the windows and pages.
 * The choice of effect is a pure function of the setting and the Windows generation. Applying it
 * goes through the fake platform, whose recorder notes each effect call as text, and leaves the
 * applied effect in the window's state; the next application and the shell's background both
 * depend on that value. Applying the theme sets the window theme and the accent tints, and passes
 * the scheme to the pages by script.
 */
#include "win/app/chrome/theme.h"

#include <gtest/gtest.h>

#include "app_state_fixture.h"
#include "platform/fake/fake_web.h"
#include "test_support.h"
#include "win/wiring/loop/loop.h"

namespace talvo_browser::win::app {
namespace {

using core::settings::GlassEffect;
using core::settings::Theme;

TEST(Glass, EffectChoice) {
  struct Case {
    GlassEffect setting;
    bool windows11;
    std::string_view want;
  };
  // Auto picks Acrylic on Windows 11 and Blur before it. Mica needs Windows 11 and becomes Blur
  // elsewhere, while Acrylic is kept on the older system too.
  const Case cases[] = {
      {GlassEffect::Auto, false, "Blur"},     {GlassEffect::Auto, true, "Acrylic"}, {GlassEffect::Mica, false, "Blur"},
      {GlassEffect::Mica, true, "Mica"},      {GlassEffect::Acrylic, false, "Acrylic"},
      {GlassEffect::Blur, true, "Blur"},      {GlassEffect::None, true, "None"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glass_name(glass_choice(c.setting, c.windows11)), c.want) << static_cast<int>(c.setting) << c.windows11;
  }
}

// Runs one glass or theme change at a time and returns what the recorder saw. The applied effect
// stays in the window between runs, so the expected calls of a step depend on the steps before it.
struct Themes : ::testing::Test {
  testing::AppStateFixture f;
  BrowserWindow& w = f.state.window;
  std::string main_id() { return std::to_string(w.main_window->id()); }
  std::vector<std::string> effects_of(const std::string& id) {
    std::vector<std::string> out;
    for (const std::string& line : f.platform.recorder().calls()) {
      // The space after the id keeps window 1 from matching window 12. The cut is 8 characters
      // plus the id: 7 for "effect " and 1 for the space behind the id, which leaves for instance
      // "clear blur".
      if (line.starts_with("effect " + id + " ")) out.push_back(line.substr(8 + id.size()));
    }
    return out;
  }
  std::vector<std::string> glass_run(GlassEffect glass, Theme theme, bool windows11) {
    f.state.settings.glass = glass;
    f.state.settings.theme = theme;
    f.state.windows11 = windows11;
    // Without this the result would also hold the effects of earlier runs.
    f.platform.recorder().clear_calls();
    apply_glass(f.state);
    return effects_of(main_id());
  }
};

TEST_F(Themes, GlassClearsThePreviousEffectBeforeEachApply) {
  using V = std::vector<std::string>;
  // Nothing is applied yet, so the first run has no clear in front. The tint follows the theme and
  // is the same for blur and acrylic; mica takes just the word light or dark.
  EXPECT_EQ(glass_run(GlassEffect::Auto, Theme::Light, false), V{"blur 238,242,246,140"});
  EXPECT_EQ(w.glass_applied, static_cast<std::uint8_t>(GlassEffect::Blur));
  // The same effect again is cleared first; the dark theme changes the tint.
  EXPECT_EQ(glass_run(GlassEffect::Blur, Theme::Dark, false), (V{"clear blur", "blur 16,20,25,140"}));
  EXPECT_EQ(glass_run(GlassEffect::Auto, Theme::Dark, true), (V{"clear blur", "acrylic 16,20,25,140"}));
  EXPECT_EQ(glass_run(GlassEffect::Mica, Theme::Light, true), (V{"clear acrylic", "mica light"}));
  EXPECT_EQ(glass_run(GlassEffect::Mica, Theme::Dark, true), (V{"clear mica", "mica dark"}));
  // Turning glass off clears the old effect and applies nothing, and the state must then say None,
  // or the next run would clear an effect that is gone.
  EXPECT_EQ(glass_run(GlassEffect::None, Theme::Dark, true), V{"clear mica"});
  EXPECT_EQ(w.glass_applied, static_cast<std::uint8_t>(GlassEffect::None));
  // "system" follows the window's own scheme.
  f.native(w).set_dark_theme(true);
  // The window was made dark just above, so the system theme gives the dark tint, with no clear
  // because None came before.
  EXPECT_EQ(glass_run(GlassEffect::Acrylic, Theme::System, false), V{"acrylic 16,20,25,140"});
}

TEST_F(Themes, AFailedApplyWarnsAndCountsAsNone) {
  talvo_browser::testing::LogCapture log;
  f.platform.recorder().fail("apply_blur", "không có nền");
  // Auto on the older system chooses Blur, which is the call set to fail.
  glass_run(GlassEffect::Auto, Theme::Light, false);
  EXPECT_EQ(w.glass_applied, static_cast<std::uint8_t>(GlassEffect::None));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, core::log::Level::Warn);
  EXPECT_EQ(lines[0].target, kLogTarget);
  // The message names the effect that was chosen, Blur, and not the setting, Auto.
  EXPECT_EQ(lines[0].message, "không áp dụng được hiệu ứng kính Blur: không có nền");
  // Nothing counts as applied: the next call clears nothing.
  EXPECT_EQ(glass_run(GlassEffect::Mica, Theme::Light, false), std::vector<std::string>{"blur 238,242,246,140"});
}

// A see-through shell would be drawn over the page views in its window.
TEST_F(Themes, TheShellIsSeeThroughOnlyWhileGlassShowsThroughIt) {
  // Reads the shell view's colour as red, green, blue and alpha; an alpha of 0 lets the glass
  // through, 255 hides it.
  auto background = [&] {
    const platform::Colour c = static_cast<platform::fake::FakeWebView&>(*w.shell_view).background();
    return std::vector<int>{c.r, c.g, c.b, c.a};
  };
  using V = std::vector<int>;
  f.state.settings.theme = Theme::Dark;
  apply_theme(f.state);
  EXPECT_EQ(background(), (V{19, 23, 28, 255}));  // no glass applied yet
  glass_run(GlassEffect::Blur, Theme::Dark, false);
  // Applying glass must refresh the shell's background itself, as the theme is not applied again
  // after this point.
  EXPECT_EQ(background(), (V{0, 0, 0, 0}));
  f.platform.recorder().fail("apply_blur", "không có nền");
  glass_run(GlassEffect::Blur, Theme::Light, false);
  // The failed blur replaced one that had worked, so the shell has to turn opaque again, now in
  // the light colour. Staying transparent would leave it see-through with no glass behind it.
  EXPECT_EQ(background(), (V{244, 246, 248, 255}));
  glass_run(GlassEffect::None, Theme::Dark, false);
  EXPECT_EQ(background(), (V{19, 23, 28, 255}));
}

TEST_F(Themes, ThemeTintsAndPageSchemes) {
  w.float_window = f.platform.windows().create_window({.owner = w.main_window.get()}).value();
  f.state.mini_player.window = f.platform.windows().create_window({}).value();
  const auto internal = w.tabs.open("default", false, "https://talvo.localhost/settings", std::nullopt, true);
  const auto web = w.tabs.open("default", false, "https://a.example/", std::nullopt, false);
  for (auto tab : {internal, web}) {
    // One internal page and one web page, each with a view, to show that they are treated
    // differently below.
    w.views[tab] = content::ContentView{
        tab, f.state.environment->create_view(*w.main_window, {.url = w.tabs.find(tab)->url}).value()};
  }
  struct Case {
    Theme theme;
    bool windows11;
    const char* window_theme;
    const char* popup;
    const char* floating;
    const char* scheme;
  };
  // The popup's tint depends on the theme alone, while the first number of the floating window's
  // is 3 before Windows 11 and 4 on it. The system row expects light because this window was not
  // made dark.
  const Case cases[] = {
      {Theme::Dark, false, "dark", "4 2 4c261a12", "3 2 661e1812", "dark"},
      {Theme::Light, true, "light", "4 2 40fbf8f6", "4 2 55faf8f6", "light"},
      {Theme::System, false, "system", "4 2 40fbf8f6", "3 2 55faf8f6", "light"},
  };
  auto id = [](const std::unique_ptr<platform::Window>& x) { return std::to_string(x->id()); };
  auto last_script = [](platform::WebView& v) { return static_cast<platform::fake::FakeWebView&>(v).scripts_run().back(); };
  for (const Case& c : cases) {
    f.state.settings.theme = c.theme;
    f.state.windows11 = c.windows11;
    // Emptied in each round, so a matching call must come from this theme and not from an earlier
    // one.
    f.platform.recorder().clear_calls();
    apply_theme(f.state);
    const auto& rec = f.platform.recorder();
    EXPECT_TRUE(rec.called("window theme " + main_id() + " " + c.window_theme));
    EXPECT_TRUE(rec.called("accent " + id(w.popup_window) + " " + c.popup));
    EXPECT_TRUE(rec.called("accent " + id(w.float_window) + " " + c.floating));
    // The mini player shares the popup's tint.
    EXPECT_TRUE(rec.called("accent " + id(f.state.mini_player.window) + " " + c.popup));
    const std::string scheme = std::string("document.documentElement.dataset.scheme='") + c.scheme + "';";
    EXPECT_EQ(last_script(*w.shell_view), scheme);
    EXPECT_EQ(last_script(*w.popup_view), scheme);
    // Pages already open are switched by running a script at once; this is done for the shell, the
    // popup and the internal tab.
    EXPECT_EQ(last_script(*w.views.at(internal).web), scheme);
    // The pages each view shows next get it from their start, in place of the old look.
    for (auto tab : {internal, web}) {
      std::vector<std::string> marks;
      for (const auto& d : static_cast<platform::fake::FakeWebView&>(*w.views.at(tab).web).document_scripts()) {
        if (d.source.find("dataset.scheme") != std::string::npos) marks.push_back(d.source);
      }
      // Exactly one such script may be registered. The rounds reuse the same views, so if the old
      // one were not removed, the second round would find two, and a new page would run both.
      EXPECT_EQ(marks, std::vector<std::string>{new_page_scheme_script(std::string_view(c.scheme) == "dark")});
    }
  }
  // A web page is never told the program's scheme.
  EXPECT_TRUE(static_cast<platform::fake::FakeWebView&>(*w.views.at(web).web).scripts_run().empty());
  // Without the accent facility the tints are skipped and the rest goes on.
  f.platform.recorder().fail("set_accent", "không có", 0);
  apply_theme(f.state);
  EXPECT_EQ(last_script(*w.shell_view), "document.documentElement.dataset.scheme='light';");
}

}  // namespace
}  // namespace talvo_browser::win::app
