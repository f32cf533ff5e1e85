#include "platform/fake/fake_system.h"

#include <algorithm>
#include <chrono>

namespace talvo_browser::platform::fake {
namespace {

class FakeProcessHandle final : public ProcessHandle {
 public:
  // Borrows the table entry, so the entry must not be erased while a handle is open. Adding other
  // processes is harmless, because a std::map keeps references to its elements valid.
  FakeProcessHandle(std::uint32_t pid, FakeProcess& p) : pid_(pid), p_(p) {}
  bool wait_for_exit(std::int64_t) override {
    // The timeout is ignored and the answer comes at once; the count lets a test see that a wait
    // was asked for.
    ++p_.waits;
    return p_.exits_when_waited || p_.terminated;
  }
  Result<void> terminate() override {
    if (p_.refuses_termination) return fail("kill: Operation not permitted");
    p_.terminated = true;
    return {};
  }
  std::optional<std::string> image_name() override { return p_.image; }
  bool descends_from_self() override { return p_.descends_from_self; }
  std::optional<ProcessEntry> entry() override {
    return ProcessEntry{.pid = pid_, .parent = p_.parent, .start_time = p_.start_time, .type = p_.type,
                        .image = p_.image};
  }

 private:
  std::uint32_t pid_;
  FakeProcess& p_;
};

}  // namespace

std::unique_ptr<ProcessHandle> FakeProcesses::open(std::uint32_t pid) {
  auto it = table.find(pid);
  // A terminated process opens like an unknown pid, but handles opened earlier keep working on the
  // entry.
  if (it == table.end() || it->second.terminated) return nullptr;
  return std::make_unique<FakeProcessHandle>(pid, it->second);
}

Result<void> FakeProcesses::spawn_detached(const std::vector<std::string>& argv) {
  spawned.push_back(argv);
  return {};
}

MessageAnswer FakeDialogs::message_box(const MessageBoxRequest& request) {
  boxes.push_back(request);
  if (answers.empty()) return MessageAnswer::Closed;
  MessageAnswer a = answers.front();
  answers.pop_front();
  return a;
}

std::optional<std::string> FakeDialogs::pick_folder(const FolderPickRequest& request) {
  folder_picks.push_back(request);
  return pick_answer;
}

std::optional<std::string> FakeDialogs::pick_open_file(const OpenFilePickRequest& request) {
  open_picks.push_back(request);
  return pick_answer;
}

std::optional<std::string> FakeDialogs::pick_save_file(const SaveFilePickRequest& request) {
  save_picks.push_back(request);
  return pick_answer;
}

Result<void> FakeDesktop::set_file_attribute(const std::string& path, std::string_view name, std::string_view value) {
  if (refuse_attributes) return fail("Operation not supported (os error 95)");
  attributes[path][std::string(name)] = std::string(value);
  return {};
}

Foreground FakeDesktop::foreground_among(std::span<const WindowId> /*windows*/) {
  // Having no foreground window is decided first, so foreground_is_other_program has no effect
  // while foreground is 0.
  if (foreground == 0) return Foreground::None;
  // Any window of this process counts, listed or not.
  return foreground_is_other_program ? Foreground::Other : Foreground::Ours;
}

Foreground FakeDesktop::foreground_of(WindowId window) {
  if (foreground == 0) return Foreground::None;
  WindowId at = foreground;
  // Climbs from the foreground window through its owners. With owners 5 -> 4 and 4 -> 3 and
  // foreground 5, asking about 3 matches at level 2. At most eight windows are compared, so a
  // cycle of owners still ends, with Other.
  for (int level = 0; level <= 7 && at != 0; ++level) {
    if (at == window) return Foreground::Ours;
    auto it = owners.find(at);
    at = it == owners.end() ? 0 : it->second;
  }
  return Foreground::Other;
}

LocalDate FakeDesktop::local_date(std::int64_t unix_ms) {
  using namespace std::chrono;
  // The offset is added before rounding to days, so the date is the local one. floor also rounds
  // times before 1970 downwards: -1 ms with no offset gives 31 December 1969, where truncation
  // would give 1 January 1970.
  auto days = floor<std::chrono::days>(sys_time<milliseconds>(milliseconds(unix_ms + utc_offset_ms)));
  year_month_day ymd(days);
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

}  // namespace talvo_browser::platform::fake
