#pragma once
// The installer's one event handler: the page's commands, the install worker's reports and
// the window's close request, all on the UI thread, with the state they share.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "core/json/json.h"
#include "install/registration.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/processes.h"
#include "platform/web_view.h"
#include "platform/web_view_events.h"
#include "platform/window.h"
#include "setup/install.h"

namespace talvo_browser::setup::ui {

namespace fs = std::filesystem;

inline constexpr std::string_view kPickTitle = "Chọn nơi cài Talvo Browser";
// The "error" report when no thread could be started for the install.
inline constexpr std::string_view kWorkerFailed = "Không khởi động được tiến trình cài đặt. Hãy thử lại.";

namespace setup_event {
// The text the page passed to window.ipc.postMessage, unchanged.
struct Page {
  std::string text;
};
// One report of the install worker (an object with a "type").
struct Report {
  core::json::Value value;
};
}  // namespace setup_event

using SetupEvent = std::variant<setup_event::Page, setup_event::Report>;

// Starts the install worker on a thread of its own that nobody waits for, with its own copies
// of what it needs; false when the thread could not be started.
using StartWorker = std::function<bool(InstallJob job, Reporter reporter)>;

struct SetupState {
  platform::EventProxy<SetupEvent> proxy;
  std::optional<fs::path> webview_data_dir;  // none: the view keeps nothing on disk
  platform::WebView* webview = nullptr;
  fs::path chosen_dir;
  fs::path default_dir;
  fs::path data_dir;  // the browser's, where no install may go
  std::optional<install::InstallInfo> installed;
  std::optional<fs::path> installed_dir;  // for the "moving" flag
  platform::Window* window = nullptr;
  double size_mb = 0;
  bool installing = false;

  // What the handler uses of the system.
  platform::Dialogs* dialogs = nullptr;
  platform::Processes* processes = nullptr;
  std::function<bool()> is_default_browser;
  std::optional<fs::path> desktop_entry;  // the desktop copy of the menu entry, when known
  StartWorker start_worker;
};

// The web view's message callback: a message of the installer's page itself goes to the loop
// unchanged; any other sender's is dropped.
void on_page_message(const platform::EventProxy<SetupEvent>& proxy, const platform::PageMessage& message);

void handle_event(platform::Event<SetupEvent> event, platform::LoopControl& control, SetupState& state);

// Runs the page's script for the message; a page without window.__setup yet ignores it.
void send_to_page(SetupState& state, const core::json::Value& message);

// The installed folder when the chosen one is another: the folder a move leaves behind.
std::optional<fs::path> moved_from_dir(const std::optional<fs::path>& installed_dir, const fs::path& chosen);

// Starts the worker unless one runs. The desktop copy of the entry is made on a first install,
// or when the desktop already has one.
void start_install(SetupState& state, const fs::path& chosen, bool first_install, std::optional<fs::path> previous);

// Asks the desktop to make the installed browser the default one; the outcome is not awaited.
void open_default_apps(platform::Processes& processes);

// After the loop: the view's data folder goes, whatever is left in it.
void end_loop(SetupState& state);

}  // namespace talvo_browser::setup::ui
