#pragma once
// The registration's system side in memory, for tests: a fake registry, a program file and
// shortcut paths the test sets, and a record of notifications and helpers started. Planned
// failures (recorder().fail): "start_helper".

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_recorder.h"
#include "platform/fake/fake_registry.h"
#include "platform/registration.h"

namespace talvo_browser::platform::fake {

class FakeRegistration final : public SystemRegistration {
 public:
  FakeRegistry& registry() override { return registry_; }
  std::optional<std::filesystem::path> program_file() const override;
  std::filesystem::path home_dir() const override;
  std::vector<std::filesystem::path> shortcut_files() const override;
  void notify_associations_changed() override;
  Result<void> start_helper(const std::vector<std::string>& arguments) override;
  bool wait_for_starter_exit() override;

  // ---- For tests.
  void set_program_file(std::optional<std::filesystem::path> file);
  void set_shortcut_files(std::vector<std::filesystem::path> files);
  void set_home_dir(std::filesystem::path home);
  void set_started_as_helper(bool helper);
  int notifications() const;
  // The argument lists of the helpers started, in order.
  std::vector<std::vector<std::string>> helpers() const;
  FakeRecorder& recorder() { return recorder_; }

 private:
  mutable std::mutex mutex_;
  FakeRegistry registry_;
  FakeRecorder recorder_;
  std::optional<std::filesystem::path> program_file_;
  std::vector<std::filesystem::path> shortcuts_;
  std::filesystem::path home_;
  bool helper_ = false;
  int notifications_ = 0;
  std::vector<std::vector<std::string>> helpers_;
};

}  // namespace talvo_browser::platform::fake
