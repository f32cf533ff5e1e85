#pragma once
// The uninstaller's own window: a small frameless window with one web view showing the
// uninstall page, an event loop of its own and two workers (one measures the data
// directory, one removes the registration). Nothing of the browser's core, settings or
// state files is loaded.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/json/json.h"
#include "core/result.h"
#include "platform/event_loop.h"
#include "platform/platform.h"
#include "platform/registration.h"
#include "platform/web_view.h"
#include "platform/web_view_events.h"

namespace talvo_browser::win::uninstall {

namespace fs = std::filesystem;

namespace uninstall_event {
// The text of one message the page posted.
struct Page {
  std::string text;
};
// A message a worker built for the page.
struct Report {
  core::json::Value value;
};
}  // namespace uninstall_event

using UninstallEvent = std::variant<uninstall_event::Page, uninstall_event::Report>;

// What the uninstaller needs of the rest of the program.
struct UninstallContext {
  platform::SystemRegistration* system = nullptr;
  fs::path data_dir;
  // True while a browser instance of this user holds its single-instance lock; otherwise
  // the uninstaller may take the lock itself for the rest of its run.
  std::function<bool()> is_browser_running;
  // Runs one worker's job on a thread of its own that nobody waits for (tests run it in
  // place). Empty: a detached std::thread.
  std::function<void(std::function<void()>)> start_worker;
  // The window's picture when the program has one; otherwise the embedded logo.
  std::optional<platform::RgbaImage> icon;
};

// The web view's message handler: hands a message of the uninstall page itself to the loop;
// any other sender's is dropped.
void on_page_message(const platform::EventProxy<UninstallEvent>& proxy, const platform::PageMessage& message);

// The workers, each run once on a thread of its own: the data directory's size, and the
// removal, which reports whether the data really went.
void measure_data_thread(platform::EventProxy<UninstallEvent> proxy, fs::path data_dir);
void uninstall_thread(platform::EventProxy<UninstallEvent> proxy, platform::SystemRegistration& system,
                      bool remove_data, fs::path data_dir);

// The window's size in logical pixels.
inline constexpr double kWindowWidth = 520;
inline constexpr double kWindowHeight = 400;

class UninstallWindow final : public platform::LoopHandler {
 public:
  // Makes the window and its page and shows them: an error when the web engine cannot run
  // here, or the window or the view cannot be made (nothing is shown then).
  static Result<std::unique_ptr<UninstallWindow>> open(platform::Platform& platform, UninstallContext context);
  ~UninstallWindow() override;

  void handle(platform::LoopEvent event, platform::LoopControl& control) override;
  // After the loop: once the removal is done, schedules the install folder's deletion.
  void finish();

  bool busy() const { return busy_; }
  bool done() const { return done_; }
  const std::optional<fs::path>& install_dir() const { return install_dir_; }
  platform::WebView& view_for_testing() { return *view_; }

 private:
  UninstallWindow(platform::Platform& platform, UninstallContext context);
  void handle_event(UninstallEvent event, platform::LoopControl& control);
  void on_command(std::string_view text, platform::LoopControl& control);
  void send_to_page(const core::json::Value& message);
  void start_worker(std::function<void()> job);

  UninstallContext context_;
  platform::EventProxy<UninstallEvent> proxy_;
  std::shared_ptr<platform::WebEnvironment> environment_;
  std::unique_ptr<platform::Window> window_;
  std::unique_ptr<platform::WebView> view_;
  std::string version_;
  std::optional<fs::path> install_dir_;
  bool busy_ = false;
  bool done_ = false;
};

// Shows the window and runs its loop to the end: true once the window was shown (the
// process then ends), false when it could not be shown.
bool run_window(platform::Platform& platform, UninstallContext context);

}  // namespace talvo_browser::win::uninstall
