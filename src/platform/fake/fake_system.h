#pragma once
// Processes, pauses, the program image, dialogs and the desktop services in memory, each
// scripted by the test and remembering what was asked of it.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/processes.h"
#include "platform/program_image.h"

namespace talvo_browser::platform::fake {

// A pause that moves the manual clock instead of waiting.
class FakeSleeper final : public Sleeper {
 public:
  explicit FakeSleeper(core::ManualClock& clock) : clock_(clock) {}
  void sleep_ms(std::int64_t ms) override {
    clock_.advance(ms);
    slept.push_back(ms);
  }
  std::vector<std::int64_t> slept;

 private:
  core::ManualClock& clock_;
};

struct FakeProcess {
  std::string image = "talvo-browser";
  bool descends_from_self = false;
  bool exits_when_waited = true;  // wait_for_exit answers true
  bool refuses_termination = false;
  bool terminated = false;
  int waits = 0;
  std::uint32_t parent = 1;
  std::uint64_t start_time = 0;
  std::string type;  // its "--type=" argument
};

class FakeProcesses final : public Processes {
 public:
  std::uint32_t self_pid() const override { return self; }
  std::optional<std::filesystem::path> own_program() const override { return program; }
  std::unique_ptr<ProcessHandle> open(std::uint32_t pid) override;
  std::vector<ProcessEntry> descendants() override {
    ++listed;
    return tree;
  }
  Result<void> spawn_detached(const std::vector<std::string>& argv) override;
  void end_self(int code) override { ended_with = code; }

  std::uint32_t self = 100;
  std::optional<std::filesystem::path> program = std::filesystem::path("/opt/talvo/talvo-browser");
  std::optional<int> ended_with;  // the code end_self was asked for
  std::map<std::uint32_t, FakeProcess> table;
  std::vector<ProcessEntry> tree;  // what descendants() answers
  int listed = 0;
  std::vector<std::vector<std::string>> spawned;
};

class FakeProgramImage final : public ProgramImage {
 public:
  std::optional<bool> on_system_filesystem() override { return on_system; }
  std::vector<ImageRegion> regions() override { return image_regions; }
  std::size_t page_size() const override { return 4096; }
  std::uint64_t raise_lock_limit(std::uint64_t wanted) override {
    asked_limit = wanted;
    return std::min(wanted, lock_limit);
  }
  bool lock(std::uintptr_t start, std::size_t length) override {
    locked.emplace_back(start, length);
    return !refuse_locks;
  }

  std::optional<bool> on_system = true;
  std::vector<ImageRegion> image_regions;
  std::uint64_t lock_limit = UINT64_MAX;
  std::uint64_t asked_limit = 0;
  bool refuse_locks = false;
  std::vector<std::pair<std::uintptr_t, std::size_t>> locked;
};

class FakeDialogs final : public Dialogs {
 public:
  MessageAnswer message_box(const MessageBoxRequest& request) override;
  std::optional<std::string> pick_folder(const FolderPickRequest& request) override;
  std::optional<std::string> pick_open_file(const OpenFilePickRequest& request) override;
  std::optional<std::string> pick_save_file(const SaveFilePickRequest& request) override;

  // Answers given in turn; Closed once they run out.
  std::deque<MessageAnswer> answers;
  std::vector<MessageBoxRequest> boxes;
  std::optional<std::string> pick_answer;
  std::vector<FolderPickRequest> folder_picks;
  std::vector<OpenFilePickRequest> open_picks;
  std::vector<SaveFilePickRequest> save_picks;
};

// A scripted mouse: tests set where it is and what is pressed.
class FakePointer final : public Pointer {
 public:
  std::optional<PhysicalPoint> position() override { return at; }
  bool primary_held() override { return held; }
  bool button_pressed_since_last() override { return std::exchange(pressed, false) || held; }

  std::optional<PhysicalPoint> at;  // none: unreadable
  bool held = false;
  bool pressed = false;  // latched until the next query
};

class FakeDesktop final : public Desktop {
 public:
  Result<void> set_file_attribute(const std::string& path, std::string_view name, std::string_view value) override;
  void open_with_default(const std::string& target) override { opened.push_back(target); }
  void show_in_folder(const std::string& path) override { shown.push_back(path); }
  Foreground foreground_among(std::span<const WindowId> windows) override;
  Foreground foreground_of(WindowId window) override;
  std::uint64_t idle_ms() override { return idle; }
  LocalDate local_date(std::int64_t unix_ms) override;
  std::optional<UserFolders> user_folders() override { return folders; }
  std::filesystem::path downloads_folder() override { return downloads; }
  bool set_clipboard_text(std::string_view text) override {
    if (refuse_clipboard) return false;
    clipboard = std::string(text);
    return true;
  }
  Pointer& pointer() override { return mouse; }

  std::string clipboard;
  bool refuse_clipboard = false;
  std::optional<UserFolders> folders;  // none: no home
  std::filesystem::path downloads = "/home/user/Downloads";  // empty: no home
  // path -> attribute -> value
  std::map<std::string, std::map<std::string, std::string>> attributes;
  bool refuse_attributes = false;
  std::vector<std::string> opened, shown;
  // 0 for none; a window of this process when it is in `own_windows`.
  WindowId foreground = 0;
  bool foreground_is_other_program = false;
  std::map<WindowId, WindowId> owners;  // window -> its owner
  std::uint64_t idle = 0;
  std::int64_t utc_offset_ms = 0;
  FakePointer mouse;
};

}  // namespace talvo_browser::platform::fake
