/*
 * Checks how a held sign-in pop-up gets its own window. A page's new-window request is deferred
 * and filed under a number in the shared content state, and open_sign_in_window then takes that
 * number. It either adopts the pop-up into a window owned by the main one, or lets the engine open
 * it by default. In both cases the number leaves the held list. The size and centring rules are
 * checked apart, as plain functions.
 */
#include "win/app/popups/sign_in.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_web.h"
#include "tabs_fixture.h"
#include "test_support.h"
#include "win/content/new_window.h"

namespace talvo_browser::win::app {
namespace {

TEST(SignInWindow, SizeAndCentring) {
  auto request = [](std::optional<std::pair<std::uint32_t, std::uint32_t>> size) {
    SignInRequest r;
    r.size = size;
    return r;
  };
  EXPECT_EQ(sign_in_size(request(std::nullopt)), (platform::LogicalSize{520, 680}));
  // A zero on one side makes the whole request void: the good 500 is not kept either.
  EXPECT_EQ(sign_in_size(request(std::pair{0u, 500u})), (platform::LogicalSize{520, 680}));
  // Each side is clamped by itself: 300 is raised to 360 and 2000 is cut to 1000.
  EXPECT_EQ(sign_in_size(request(std::pair{300u, 2000u})), (platform::LogicalSize{360, 1000}));
  EXPECT_EQ(sign_in_size(request(std::pair{400u, 500u})), (platform::LogicalSize{400, 500}));
  // 120 wider than the main window: 60 out on each side; 100 taller: level with its top.
  EXPECT_EQ(centre_over({100, 100, 800, 600}, {920, 500}), (platform::PhysicalPoint{40, 150}));
  // Plain centring would give y = 100 + (600 - 700) / 2 = 50, which is above the main window, so y
  // is held at 100; x is 100 + (800 - 500) / 2 = 250.
  EXPECT_EQ(centre_over({100, 100, 800, 600}, {500, 700}), (platform::PhysicalPoint{250, 100}));
}

class SignInTest : public ::testing::Test {
 protected:
  SignInTest() {
    f_.state.window.main_window->show();
    // Held pop-ups are filed in this shared state, so it must exist before a tab's page asks for a
    // new window.
    f_.state.content = std::make_shared<content::ContentShared>();
  }

  // A tab whose page opened a sign-in pop-up that is now held: the request number.
  std::uint64_t held_popup(std::uint64_t tab, const std::string& url = "https://accounts.google.com/o/oauth2") {
    // The outcome is kept in the fixture, so a test can later see how the deferred request was
    // settled.
    outcome_ = f_.view(tab).fire_new_window(url, true, platform::LogicalSize{400, 500});
    EXPECT_TRUE(outcome_->deferred);
    EXPECT_FALSE(f_.state.content->sign_ins.empty());
    return f_.state.content->sign_ins.last();
  }

  // Declared before `f_`, which is built on its path and must be destroyed before the directory
  // goes.
  talvo_browser::testing::TempDir data_;
  testing::TabsFixture f_{data_.path()};
  talvo_browser::testing::LogCapture log_;
  std::shared_ptr<platform::fake::NewWindowOutcome> outcome_;
};

TEST_F(SignInTest, TheHeldPopUpOpensInAnOwnedWindowAndClosesWithThePage) {
  const std::uint64_t tab = f_.open("https://shop.example/");
  const std::uint64_t number = held_popup(tab);
  open_sign_in_window(f_.state, f_.platform, {tab, number, std::pair{400u, 500u}});
  ASSERT_EQ(f_.state.sign_in_windows.size(), 1u);
  EXPECT_TRUE(outcome_->adopted);
  EXPECT_FALSE(outcome_->opened_default);
  EXPECT_FALSE(f_.state.content->sign_ins.contains(number));
  const SignInWindowRecord& r = f_.state.sign_in_windows[0];
  auto* native = f_.platform.windows().window(r.window->id());
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(native->owner_id(), f_.state.window.main_window->id());
  EXPECT_EQ(native->options().inner_size, (platform::LogicalSize{400, 500}));
  EXPECT_TRUE(native->visible());
  auto& view = testing::TabsFixture::fake(*r.view);
  // The title follows the host of the page now shown, so the user can see who is asking for the
  // sign-in.
  view.fire_source_changed("https://accounts.google.com/signin");
  EXPECT_EQ(native->title(), "accounts.google.com — Talvo");
  remove_sign_in_window(f_.state, number);
  EXPECT_TRUE(f_.state.sign_in_windows.empty());
}

TEST_F(SignInTest, EveryOtherPathLeavesThePopUpToTheEngine) {
  struct Case {
    const char* what;
    bool tab_gone;
    std::string failing;
    bool warns;
  };
  const Case cases[] = {
      {"the tab closed meanwhile", true, "", false},
      {"the window cannot be made", false, "create_window", true},
      {"the view cannot be made", false, "create_view", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    const std::uint64_t tab = f_.open("https://shop.example/");
    const std::uint64_t number = held_popup(tab);
    // The tab closes after its pop-up was held, so the number is still passed in but the tab can
    // no longer be found.
    if (c.tab_gone) close_tab(f_.state, tab);
    if (!c.failing.empty()) f_.platform.recorder().fail(c.failing);
    // Counted before the attempt: when only the view fails, the window already made for it must be
    // gone again.
    const std::size_t windows = f_.platform.windows().windows().size();
    open_sign_in_window(f_.state, f_.platform, {tab, number, std::nullopt});
    EXPECT_TRUE(f_.state.sign_in_windows.empty());
    EXPECT_TRUE(outcome_->opened_default);
    EXPECT_FALSE(outcome_->adopted);
    EXPECT_FALSE(f_.state.content->sign_ins.contains(number));
    EXPECT_EQ(f_.platform.windows().windows().size(), windows);
    bool warned = false;
    for (const auto& l : log_.lines()) warned |= l.message.starts_with("không tạo được cửa sổ đăng nhập: ");
    EXPECT_EQ(warned, c.warns);
  }
}

TEST_F(SignInTest, APrivateTabsSignInUsesTheOffTheRecordEnvironment) {
  const std::uint64_t tab = f_.open("https://shop.example/", true, true);
  const std::uint64_t number = held_popup(tab);
  // Cleared after the tab is open, so that the creation of the tab's own view cannot satisfy the
  // check below.
  f_.platform.recorder().clear_calls();
  open_sign_in_window(f_.state, f_.platform, {tab, number, std::nullopt});
  ASSERT_EQ(f_.state.sign_in_windows.size(), 1u);
  EXPECT_TRUE(outcome_->adopted);  // a pop-up is adopted only in its own environment
  const auto& calls = f_.platform.recorder().calls();
  EXPECT_TRUE(std::ranges::any_of(calls, [](const std::string& c) {
    return c.starts_with("create view talvo-private ");
  }));
}

}  // namespace
}  // namespace talvo_browser::win::app
