/*
 * Turns what reaches the event loop into installer actions and sends the answers back to the page.
 * A page message that passes the check in on_page_message is posted through the proxy and returns
 * in handle_event, which hands its text to on_command. The worker's reports come through the same
 * queue and are forwarded to the page. SetupState carries no lock, so other threads go through the
 * proxy instead of touching it. Its installing flag decides which commands count: start_install
 * raises it, and a "done" or "error" report lowers it.
 */
#include "setup/ui/handler.h"

#include <system_error>

#include "platform/posix/registration.h"
#include "setup/folder.h"
#include "setup/ui/cmd.h"
#include "setup/ui/page.h"

namespace talvo_browser::setup::ui {

namespace {

// A report that is no object, or has no string "type", counts as progress and leaves the install
// marked as running.
bool ends_install(const core::json::Value& report) {
  if (!report.is_object()) return false;
  auto type = report.find("type");
  return type != report.end() && type->is_string() && (*type == "done" || *type == "error");
}

// Needs state.dialogs to be set. With /opt/app chosen, the dialog starts in /opt if that is a
// directory, otherwise in the default folder.
void pick_dir(SetupState& state) {
  std::error_code ec;
  fs::path parent = state.chosen_dir.parent_path();
  // The error_code overload makes an unreadable parent read as "not there" instead of throwing out
  // of the event handler.
  bool parent_exists = !parent.empty() && fs::is_directory(parent, ec);
  platform::FolderPickRequest request;
  request.owner = state.window;
  request.title = std::string(kPickTitle);
  request.start_folder = (parent_exists ? parent : state.default_dir).string();
  auto picked = state.dialogs->pick_folder(request);
  // Without a pick, chosen_dir stays as it was and the page is told nothing.
  if (!picked) return;
  auto accepted = validate_dir(*picked, state.data_dir);
  if (!accepted) {
    send_to_page(state, dir_error_message(accepted.error()));
    return;
  }
  // What is kept is the path validate_dir returned, not the raw pick; a refused folder never gets
  // this far.
  state.chosen_dir = *accepted;
  send_to_page(state, dir_message(state.installed_dir, state.chosen_dir, state.default_dir));
}

// Launches from chosen_dir as it stands at this moment. The result of the launch is discarded, so
// the loop ends whether or not the program started.
void finish(SetupState& state, const cmd::Finish& c, platform::LoopControl& control) {
  if (c.launch) {
    (void)state.processes->spawn_detached({(state.chosen_dir / install::kProgramFileName).string()});
  }
  if (c.default_browser) open_default_apps(*state.processes);
  control.exit(0);
}

// Text that does not decode is dropped without an answer. The order of the branches is a rule:
// those above the installing test work during an install, those below it are ignored until the
// install ends.
void on_command(SetupState& state, std::string_view text, platform::LoopControl& control) {
  auto decoded = decode_cmd(text);
  if (!decoded) return;
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, cmd::Ready>) {
          // Calling an empty std::function throws, so an unset callback is tested first and counts
          // as "not the default".
          bool is_default = state.is_default_browser && state.is_default_browser();
          send_to_page(state, init_message(state.installed, state.size_mb, is_default));
          send_to_page(state, dir_message(state.installed_dir, state.chosen_dir, state.default_dir));
        } else if constexpr (std::is_same_v<C, cmd::Drag>) {
          if (state.window != nullptr) (void)state.window->start_drag_move();
        } else if constexpr (std::is_same_v<C, cmd::Minimize>) {
          if (state.window != nullptr) state.window->set_minimized(true);
        } else if constexpr (std::is_same_v<C, cmd::Install>) {
          // This stands above the installing test because start_install itself refuses a second
          // run.
          start_install(state, state.chosen_dir, !state.installed.has_value(),
                        moved_from_dir(state.installed_dir, state.chosen_dir));
        } else if (state.installing) {
          return;  // the rest waits for the install's outcome
        } else if constexpr (std::is_same_v<C, cmd::Close>) {
          control.exit(0);
        } else if constexpr (std::is_same_v<C, cmd::PickDir>) {
          pick_dir(state);
        } else if constexpr (std::is_same_v<C, cmd::DefaultDir>) {
          state.chosen_dir = state.default_dir;
          send_to_page(state, dir_message(state.installed_dir, state.chosen_dir, state.default_dir));
        } else {
          // This branch is compiled for whatever alternative is left, so a new command without a
          // branch of its own fails to compile unless it converts to cmd::Finish.
          finish(state, c, control);
        }
      },
      decoded->value);
}

}  // namespace

// Touches only the proxy, never SetupState; the text is decoded later, when handle_event receives
// it.
void on_page_message(const platform::EventProxy<SetupEvent>& proxy, const platform::PageMessage& message) {
  if (message.origin != platform::kInternalOrigin || !is_setup_page(message.source)) return;
  (void)proxy.send(setup_event::Page{message.text});
}

void handle_event(platform::Event<SetupEvent> event, platform::LoopControl& control, SetupState& state) {
  // Set before the branches, so that an exit(0) further down comes after it.
  control.wait();
  if (auto* window = std::get_if<platform::WindowEvent>(&event)) {
    bool ours = state.window != nullptr && window->window == state.window->id();
    // A close request during an install is swallowed, so the loop keeps running to receive the
    // worker's last report.
    if (ours && std::holds_alternative<platform::window_event::CloseRequested>(window->kind) && !state.installing) {
      control.exit(0);
    }
    return;
  }
  auto* setup = std::get_if<SetupEvent>(&event);
  if (setup == nullptr) return;
  if (auto* report = std::get_if<setup_event::Report>(setup)) {
    // Lowered before the page hears of the end, so a command it sends in reply is no longer held
    // back.
    if (ends_install(report->value)) state.installing = false;
    send_to_page(state, report->value);
    return;
  }
  // SetupEvent has two alternatives and Report was handled above, so this std::get cannot throw.
  on_command(state, std::get<setup_event::Page>(*setup).text, control);
}

void send_to_page(SetupState& state, const core::json::Value& message) {
  if (state.webview != nullptr) state.webview->execute_script(page_script(message));
}

// With /opt/a installed, choosing /opt/b gives /opt/a; choosing /opt/a again, or having no
// install, gives nothing.
std::optional<fs::path> moved_from_dir(const std::optional<fs::path>& installed_dir, const fs::path& chosen) {
  if (installed_dir && !same_path(*installed_dir, chosen)) return installed_dir;
  return std::nullopt;
}

void start_install(SetupState& state, const fs::path& chosen, bool first_install, std::optional<fs::path> previous) {
  if (state.installing) return;
  // From here a finishing report or the failure path below must lower the flag, or further
  // installs stay refused.
  state.installing = true;
  std::error_code ec;
  // An update therefore does not bring back a desktop entry that is gone. A failing exists()
  // counts as gone too.
  bool desktop = first_install || (state.desktop_entry && fs::exists(*state.desktop_entry, ec));
  InstallJob job{chosen, desktop, std::move(previous)};
  // The reporter holds its own copy of the proxy, so the worker thread needs no reference to
  // state.
  auto proxy = state.proxy;
  Reporter reporter = [proxy](core::json::Value report) { return proxy.send(setup_event::Report{std::move(report)}); };
  if (state.start_worker && state.start_worker(std::move(job), std::move(reporter))) return;
  // The window stays: the page shows the failure and the user may try again.
  core::json::Value error = core::json::Value::object();
  // Has the form of a worker's "error" report but goes straight to the page, past handle_event,
  // which is why installing is lowered by hand below.
  error["type"] = "error";
  error["message"] = std::string(kWorkerFailed);
  state.installing = false;
  send_to_page(state, error);
}

void open_default_apps(platform::Processes& processes) {
  (void)processes.spawn_detached({"xdg-settings", "set", "default-web-browser", std::string(platform::posix::kDesktopEntryName)});
}

// SetupWindow::open leaves webview_data_dir unset, so this returns at once unless other code
// filled it in.
void end_loop(SetupState& state) {
  if (!state.webview_data_dir) return;
  std::error_code ec;
  fs::remove_all(*state.webview_data_dir, ec);
}

}  // namespace talvo_browser::setup::ui
