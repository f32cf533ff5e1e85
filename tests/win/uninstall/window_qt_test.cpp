// The uninstaller on the real engine, offscreen, over a test install: the page shows, the
// steps run, the registration and the chosen data go and nothing else. With
// TALVO_SCREENSHOT_DIR set, the page is captured there at each step.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

#include "core/clock.h"
#include "core/json/json.h"
#include "install/registration.h"
#include "platform/fake/fake_registration.h"
#include "platform/posix/file_registry.h"
#include "qt_test_support.h"
#include "uninstall_test_install.h"
#include "win/uninstall/window.h"

namespace talvo_browser::win::uninstall {
namespace {

using testing::qt::real_platform;
using testing::TestInstall;

// The test install's side of the system: a registry file of its own and its own shortcuts;
// the program runs from the install folder; helpers are only recorded.
class TestRegistration final : public platform::SystemRegistration {
 public:
  // Keeps references only, so the install and the registry must be declared before this object and
  // outlive it.
  TestRegistration(const TestInstall& install, platform::Registry& registry) : install_(install), registry_(registry) {}
  platform::Registry& registry() override { return registry_; }
  std::optional<fs::path> program_file() const override { return install_.program; }
  fs::path home_dir() const override { return install_.home; }
  std::vector<fs::path> shortcut_files() const override { return {install_.menu_entry, install_.desktop_entry}; }
  void notify_associations_changed() override {}
  // Records the arguments and reports success without starting anything. The install folder
  // therefore stays on disk, and the test can check both what would have been removed and that the
  // uninstaller itself left the program alone.
  Result<void> start_helper(const std::vector<std::string>& arguments) override {
    helpers.push_back(arguments);
    return {};
  }
  bool wait_for_starter_exit() override { return false; }
  std::vector<std::vector<std::string>> helpers;

 private:
  const TestInstall& install_;
  platform::Registry& registry_;
};

// Runs the uninstaller's loop until a script's value satisfies the test (asked again after
// every event and every 20 ms), or the loop ends.
class Driver final : public platform::LoopHandler {
 public:
  Driver(UninstallWindow& window) : window_(window) {}

  // Clears last_ and met_ first, so that the result of an earlier probe cannot satisfy this one.
  // The call blocks in the loop until handle() makes it exit, and returns true only if the
  // predicate accepted an answer. A timeout, or the window closing, gives false.
  bool run_until(std::string probe, std::function<bool(const std::string&)> ok, int timeout_ms = 20000) {
    probe_ = std::move(probe);
    ok_ = std::move(ok);
    last_.clear();
    met_ = false;
    end_ = core::system_clock().monotonic_ms() + timeout_ms;
    real_platform().loop().run(*this);
    return met_;
  }
  // The predicate never accepts, so the loop can end only through the window or the timeout. The
  // result is ended_, which is set in the first case only.
  bool run_to_end(int timeout_ms = 20000) {
    run_until("0", [](const std::string&) { return false; }, timeout_ms);
    return ended_;
  }
  const std::string& last() const { return last_; }

  // The window sees each event before the driver does. If it asks to exit, the driver returns at
  // once, so that neither its own exit code nor the wait at the end replaces the window's
  // decision.
  void handle(platform::LoopEvent event, platform::LoopControl& control) override {
    window_.handle(std::move(event), control);
    if (control.mode() == platform::LoopControl::Mode::Exit) {
      ended_ = true;
      return;
    }
    // last_ is empty until the first answer arrives, so a predicate must reject the empty string
    // or the wait ends before the page was asked.
    if (ok_(last_)) {
      met_ = true;
      control.exit(0);
      return;
    }
    std::int64_t now = core::system_clock().monotonic_ms();
    // Leaves met_ false, which is how run_until() tells a timeout from success.
    if (now >= end_) {
      control.exit(1);
      return;
    }
    // One question at a time: handle() runs on every event, and without this flag unanswered
    // scripts would pile up in the view.
    if (!asking_) {
      asking_ = true;
      // The callback holds its own copy of the shared flag, because an answer may come after the
      // driver is gone. The destructor turns the flag false, and the callback then returns before
      // it touches this.
      auto alive = alive_;
      window_.view_for_testing().evaluate_script(probe_, [this, alive](Result<std::string> r) {
        if (!*alive) return;
        asking_ = false;
        // A failed evaluation leaves last_ as it was. Since asking_ is already cleared, the next
        // turn simply asks again.
        if (r) last_ = *r;
      });
    }
    // Wakes the loop even when no event comes. Otherwise a quiet page would be neither probed
    // again nor timed out.
    control.wait_until(now + 20);
  }

  ~Driver() override { *alive_ = false; }

 private:
  UninstallWindow& window_;
  std::string probe_;
  std::function<bool(const std::string&)> ok_;
  std::string last_;
  std::int64_t end_ = 0;
  bool met_ = false;
  bool ended_ = false;
  bool asking_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Does nothing when the variable is unset or empty. The capture answers later, so the loop is run
// until shot is filled; the JPEG it delivers is then decoded and saved as PNG. A failed ASSERT
// leaves only this helper, and the calling test goes on.
void screenshot(platform::WebView& view, const std::string& name) {
  const char* dir = std::getenv("TALVO_SCREENSHOT_DIR");
  if (dir == nullptr || *dir == '\0') return;
  std::optional<Result<std::vector<std::uint8_t>>> shot;
  view.capture_preview([&](Result<std::vector<std::uint8_t>> r) { shot = std::move(r); });
  ASSERT_TRUE(testing::qt::run_until([&] { return shot.has_value(); }));
  ASSERT_TRUE(*shot) << shot->error().message();
  QImage image = QImage::fromData((*shot)->data(), static_cast<int>((*shot)->size()), "JPEG");
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image.save(QString::fromStdString((fs::path(dir) / (name + ".png")).string()), "PNG"));
}

// Script results arrive as JSON, so a string still has its quotes and escapes; that is why a
// predicate below looks for a closing quote after "|true". Anything that is not a JSON string
// becomes an empty string.
std::string text(const std::string& json) {
  auto v = core::json::parse(json);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

TEST(UninstallWindowQt, ATestInstallIsRemovedThroughThePage) {
  TestInstall install;
  platform::posix::FileRegistry registry(install.root / "cfg/TalvoBrowser/registry.json");
  install.register_in(registry);
  TestRegistration system(install, registry);
  // A file that is not the browser's, put inside the data folder. It must survive the removal of
  // the data, which shows that the folder is not deleted wholesale.
  testing::write_file(install.data_dir / "notes-of-mine.txt", "mine");

  UninstallContext context;
  context.system = &system;
  context.data_dir = install.data_dir;
  context.is_browser_running = [] { return false; };
  auto opened = UninstallWindow::open(real_platform(), context);
  ASSERT_TRUE(opened) << opened.error().message();
  UninstallWindow& window = **opened;
  Driver driver(window);

  // The page asks, with the folder, the version and the size of the data.
  ASSERT_TRUE(driver.run_until("document.getElementById('a-sub').textContent + '|' + "
                               "document.getElementById('a-size').textContent",
                               [](const std::string& s) { return s.find("(3 KB)") != std::string::npos; }))
      << driver.last();
  EXPECT_EQ(text(driver.last()),
            "Talvo Browser 0.1.29 sẽ được gỡ khỏi " + install.install_dir.string() + ".|(3 KB)");
  screenshot(window.view_for_testing(), "uninstall-ask");

  window.view_for_testing().execute_script(
      "document.getElementById('a-data').click(); document.getElementById('b-go').click();");
  // The removal runs while the loop turns, so the test waits for the final section to lose its
  // hidden state instead of checking right after the click.
  ASSERT_TRUE(driver.run_until("document.getElementById('d-sub').textContent + '|' + "
                               "!document.getElementById('s-done').hidden",
                               [](const std::string& s) { return s.ends_with("|true\""); }))
      << driver.last();
  EXPECT_EQ(text(driver.last()), "Ứng dụng và dữ liệu duyệt web đã được xoá. Cảm ơn bạn đã dùng Talvo.|true");
  screenshot(window.view_for_testing(), "uninstall-done");

  // Gone: the registration, the shortcuts, the browser's data. Kept: everything else.
  auto tree = platform::RegistryTree::from_text(testing::read_file(registry.file()));
  // The registry is parsed again from its file, so the comparison covers what was written to disk
  // and not just the object in memory.
  ASSERT_TRUE(tree);
  EXPECT_EQ(*tree, TestInstall::foreign_keys());
  EXPECT_FALSE(fs::exists(install.menu_entry));
  EXPECT_FALSE(fs::exists(install.desktop_entry));
  EXPECT_EQ(testing::tree_of(install.data_dir), std::vector<std::string>{"notes-of-mine.txt"});
  EXPECT_TRUE(fs::exists(install.program));

  window.view_for_testing().execute_script("document.getElementById('b-close').click();");
  ASSERT_TRUE(driver.run_to_end());
  // The helper that removes the folder is started here, after the loop has ended. Its arguments
  // name the folder and then the files in it that belong to the program.
  window.finish();
  ASSERT_EQ(system.helpers.size(), 1u);
  EXPECT_EQ(system.helpers[0],
            (std::vector<std::string>{"--uninstall-remove-install-dir", install.install_dir.string(),
                                      "Talvo Browser.exe", "LICENSE.txt", "install.json"}));
  // Destroys the window while the driver still exists, so a late script answer finds a live
  // object. After this the driver may only be destroyed, since its window_ reference dangles.
  opened->reset();
}

}  // namespace
}  // namespace talvo_browser::win::uninstall
