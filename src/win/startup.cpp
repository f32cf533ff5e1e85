/*
 * Takes the process from its command line to a running event loop, or ends it early. start()
 * strips the program's own switches, waits for a process it replaces, then either uninstalls or
 * settles which process is the one instance. Only a process that holds the instance claim goes on
 * to pin the image, repair the open commands and call run_app. app::run then builds the platform,
 * the pipe server and the application state in that order, and releases the state before the
 * platform.
 */
#include "win/startup.h"

#include <algorithm>
#include <limits>

#include "core/log/log.h"
#include "core/runstate.h"
#include "core/text.h"
#include "core/version.h"
#include "platform/event_loop.h"
#include "win/wiring/loop/loop.h"
#include "win/wiring/start/app.h"
#include "win/wiring/start/command_line.h"
#include "install/registration.h"
#include "win/image_pinning.h"
#include "win/single.h"
#include "win/sys/sys.h"

namespace talvo_browser::win {
namespace {

constexpr std::string_view kTarget = "talvo_browser";
constexpr std::string_view kRestartedPrefix = "--restarted=";

constexpr std::string_view kAskUninstall = "Gỡ cài đặt Talvo Browser khỏi máy tính này?";
constexpr std::string_view kAskRemoveData =
    "Xoá luôn dữ liệu duyệt web của bạn (lịch sử, dấu trang, cookie, cài đặt)?\n\nChọn \"No\" để giữ lại cho lần cài sau.";
constexpr std::string_view kUninstalled = "Đã gỡ cài đặt Talvo Browser. Cảm ơn bạn đã dùng thử!";
constexpr std::string_view kStillRunning =
    "Talvo Browser đang mở. Hãy đóng tất cả cửa sổ Talvo rồi gỡ cài đặt lần nữa.";
constexpr std::string_view kAskKillHung =
    "Talvo đang chạy nhưng không phản hồi.\n\nĐóng phiên bị treo và mở lại Talvo? Các tab của bạn sẽ được mở lại.";
constexpr std::string_view kCannotKillHung =
    "Không đóng được phiên Talvo bị treo. Hãy đóng nó trong Task Manager rồi mở lại.";
constexpr std::string_view kNoSecondInstance =
    "Talvo đang chạy nhưng không nhận lời mở mới. Hãy đóng Talvo rồi mở lại.";

// The elements before the first "--".
std::size_t end_of_switches(const std::vector<std::string>& args) {
  // Without a "--" the result is args.size(), so the whole list is searched for switches.
  return static_cast<std::size_t>(std::find(args.begin(), args.end(), "--") - args.begin());
}

// Has to run before the instance is settled, since a predecessor that is still closing may hold
// the lock. A missing, malformed or zero pid, or a process that cannot be opened, means no wait.
// The wait is bounded and its outcome ignored, so start-up goes on either way.
void wait_for_predecessor(const Switches& switches, EntryServices& s) {
  if (!switches.restarted) return;
  std::optional<std::uint32_t> pid = parse_restarted_pid(*switches.restarted);
  if (!pid || *pid == 0) return;
  if (std::unique_ptr<platform::ProcessHandle> old = s.processes.open(*pid)) old->wait_for_exit(kRestartedWaitMs);
}

void run_uninstall(UninstallMode mode, EntryServices& s) {
  bool interactive = mode == UninstallMode::Interactive;
  if (s.uninstaller == nullptr) {
    core::log::warn(kTarget, "bản dựng này chưa có phần gỡ cài đặt; không thay đổi gì");
    return;
  }
  if (interactive && s.uninstaller->run_window(s.data_dir)) return;
  const std::filesystem::path& data_dir = s.data_dir;
  // Quiet mode asks nothing, so this stays false and the browsing data is kept.
  bool remove_data = false;
  if (interactive) {
    using platform::MessageAnswer, platform::MessageButtons, platform::MessageIcon;
    if (sys::message_box(s.dialogs, kAskUninstall, MessageButtons::YesNo, MessageIcon::Question) != MessageAnswer::Yes) {
      return;
    }
    remove_data = sys::message_box(s.dialogs, kAskRemoveData, MessageButtons::YesNo, MessageIcon::Question) ==
                  MessageAnswer::Yes;
  }
  // Removing what a running browser still uses would break it and lose its state. The lock
  // stays taken until the uninstaller ends, so no browser can start while the removal runs.
  if (!single::claim_instance(s.instances)) {
    core::log::warn(kTarget, "trình duyệt đang chạy; không gỡ cài đặt");
    if (interactive) {
      sys::message_box(s.dialogs, kStillRunning, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    }
    return;
  }
  // Looked up while the registration is still in place, before unregister() runs.
  std::optional<std::filesystem::path> install_dir = s.uninstaller->removable_install_dir();
  s.uninstaller->unregister(remove_data, data_dir);
  // Scheduled rather than done here, because Windows does not delete the file of a program that is
  // still running.
  if (install_dir) s.uninstaller->schedule_install_dir_removal(*install_dir);
  if (interactive) {
    sys::message_box(s.dialogs, kUninstalled, platform::MessageButtons::Ok, platform::MessageIcon::Information);
  }
}

// The instance lock could not be had and nobody took the arguments: a second browser on the
// same files would overwrite what the first one writes.
void refuse_second_instance(EntryServices& s) {
  core::log::warn(kTarget, "phiên bản khác giữ khoá nhưng không nhận tham số; không mở phiên thứ hai");
  show_error(s.dialogs, kNoSecondInstance);
}

// True when start-up goes on as the instance.
bool settle_instance(const std::vector<std::string>& args, EntryServices& s) {
  single::ClientServices client{s.instances, s.sleeper, s.clock};
  // The first try does not wait, so an ordinary start with no other instance loses no time here.
  single::ForwardResult r = single::forward_args(client, args, 0);
  if (r.code == single::Handover::NotReached) {
    // Nobody answered, so this process tries to become the instance. If the claim fails, another
    // process holds the lock but cannot be reached, perhaps because its pipe server is not up yet;
    // the second try gives it time.
    if (single::claim_instance(s.instances)) return true;
    r = single::forward_args(client, args, kSecondTryMs);
    if (r.code == single::Handover::NotReached) {
      refuse_second_instance(s);
      return false;
    }
  }
  if (r.code == single::Handover::Answered) {
    core::log::info(kTarget, "đã chuyển tham số cho phiên bản đang chạy");
    return false;
  }
  // What remains is an instance that was reached but did not answer. It is ended only if the user
  // agrees.
  core::log::warn(kTarget, "phiên bản đang chạy (pid {}) không phản hồi", r.pid);
  if (!ask_yes_no(s.dialogs, kAskKillHung)) return false;
  std::unique_ptr<platform::ProcessHandle> hung = s.processes.open(r.pid);
  bool ended = hung != nullptr && hung->terminate().has_value();
  // The lock may stay taken until the old process is really gone, so the wait comes before the
  // claim below.
  if (hung) hung->wait_for_exit(kHungExitWaitMs);
  if (!ended) {
    show_error(s.dialogs, kCannotKillHung);
    return false;
  }
  core::log::info(kTarget, "đã đóng phiên bị treo (pid {}); khởi động lại", r.pid);
  // The claim can still fail, for example when another start took the lock in the meantime.
  if (!single::claim_instance(s.instances)) {
    refuse_second_instance(s);
    return false;
  }
  return true;
}

}  // namespace

// "+12" gives 12, while "+" alone, an empty text or any other character gives nothing. Zero is
// accepted here and turned away by wait_for_predecessor.
std::optional<std::uint32_t> parse_restarted_pid(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is:
    // 4294967295 passes, and 4294967296 is refused at its last digit.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

Switches strip_switches(std::vector<std::string> args) {
  Switches out;
  std::size_t end = end_of_switches(args);
  for (std::size_t i = 0; i < end; ++i) {
    if (args[i].size() >= kRestartedPrefix.size() && args[i].starts_with(kRestartedPrefix)) {
      out.restarted = args[i].substr(kRestartedPrefix.size());
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
      // Leaving at once keeps the loop from using an index and an end that the erase has made
      // stale; a second such switch stays among the arguments.
      break;
    }
  }
  // Worked out again because the erase shortened the list. For a lone "--restarted=5" the old end
  // is 1 while the list is now empty, and args[0] would be out of range.
  end = end_of_switches(args);
  for (std::size_t i = 0; i < end; ++i) {
    if (args[i] == "--restore-session") {
      out.restore_session = true;
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  out.args = std::move(args);
  return out;
}

UninstallMode uninstall_mode(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "--uninstall") return UninstallMode::None;
  // A lone "--uninstall" passes, since all_of is true for an empty range, and becomes Interactive
  // below. With "--uninstall --quiet x" the result is None, and the program starts as a browser
  // instead.
  if (!std::all_of(args.begin() + 1, args.end(), [](const std::string& a) { return a == "--quiet"; })) {
    return UninstallMode::None;
  }
  return args.size() > 1 ? UninstallMode::Quiet : UninstallMode::Interactive;
}

std::optional<std::string> repaired_open_command(std::string_view value, std::string_view exe) {
  std::string quoted = "\"" + std::string(exe) + "\"";
  // The whole value must match, so a command that differs in any other way is left alone, and one
  // already repaired does not match again.
  if (!core::text::equals_ignoring_ascii_case(value, quoted + " \"%1\"")) return std::nullopt;
  // strip_switches stops at "--" and uninstall_mode looks only at the first argument, so an opened
  // address or file name that looks like a switch stays a plain argument.
  return quoted + " -- \"%1\"";
}

void repair_open_commands(platform::Registry& registry) {
  std::optional<install::InstallInfo> info = install::read_install_info(registry);
  // Without an install location there is no program path to compare the commands with.
  if (!info || info->install_location.empty()) return;
  std::string exe = (info->install_location / install::kProgramFileName).string();
  for (std::string_view key : {install::kUrlOpenCommandKey, install::kHtmlOpenCommandKey}) {
    Result<platform::RegistryValue> value = registry.read_value(key, platform::kDefaultValueName);
    if (!value) continue;
    std::optional<std::string> text = value->as_text();
    if (!text) continue;
    // The result of the write is ignored: a value that could not be written keeps the old form and
    // is tried again at the next start.
    if (std::optional<std::string> repaired = repaired_open_command(*text, exe)) {
      (void)registry.write_value(key, platform::kDefaultValueName, platform::RegistryValue::string(*repaired));
    }
  }
}

void start(std::vector<std::string> args, EntryServices& s) {
  core::log::info(kTarget, "Talvo {} khởi động", core::kVersion);
  Switches switches = strip_switches(std::move(args));
  wait_for_predecessor(switches, s);
  // Decided before settle_instance, which would otherwise hand "--uninstall" to a running browser
  // as ordinary arguments.
  if (UninstallMode mode = uninstall_mode(switches.args); mode != UninstallMode::None) {
    run_uninstall(mode, s);
    return;
  }
  // False also covers the normal case where a running instance took the arguments, so there is
  // nothing to report here.
  if (!settle_instance(switches.args, s)) return;
  keep_image_resident(s.image);
  repair_open_commands(s.registry);
  if (Result<void> ran = s.run_app(std::move(switches)); !ran) {
    core::log::error(kTarget, "lỗi nghiêm trọng: {}", ran.error().detailed_form());
    show_error(s.dialogs, ran.error().chain_form());
  }
}

namespace app {

Result<void> run(Switches switches, RunServices s) {
  std::unique_ptr<platform::Platform> platform = TRY(s.create_platform());
  // Only whether the engine can run matters; why it cannot is not the user's to read.
  if (!platform->web().runtime()) return std::unexpected(Error(std::string(kMissingRuntimeText)));

  AppProxy proxy(platform->loop().proxy());
  // The lock is already held by now, and until this server runs other starts find the lock taken
  // but reach nobody. Starting it before the application state is built keeps that gap short; it
  // needs the loop's proxy to pass on what it receives.
  single::run_pipe_server(single::pipe_name(s.system.instances.user_id()), proxy, s.system.instances,
                          s.system.sleeper);
  if (s.on_loop_ready) s.on_loop_ready(proxy);

  Result<std::unique_ptr<AppState>> started = start(*platform, proxy, s.system, {.restore_session = switches.restore_session});
  if (!started) {
    core::runstate::mark_clean_exit(core::runstate::path(s.system.data_dir));
    platform.reset();
    return std::unexpected(std::move(started.error()));
  }
  handle_args(**started, switches.args, true);
  finish_start(**started);

  win::LoopState state{std::move(*started), {}};
  // The handler refers to `state` and `platform` in this frame, so both must stay in place until
  // the loop returns.
  platform::run_event_loop<AppEvent>(platform->loop(), [&](LoopEvent event, platform::LoopControl& control) {
    win::on_loop_event(state, std::move(event), *platform, control);
  });
  state.app.reset();  // every window and view before the platform
  return {};
}

}  // namespace app

}  // namespace talvo_browser::win
