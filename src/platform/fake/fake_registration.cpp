/*
 * Answers registration queries from values the test has set and notes the requests made. Each
 * method defined here holds the same mutex for its whole body and returns copies, so a result does
 * not change when a setter runs later.
 */
#include "platform/fake/fake_registration.h"

namespace talvo_browser::platform::fake {

std::optional<std::filesystem::path> FakeRegistration::program_file() const {
  std::lock_guard guard(mutex_);
  return program_file_;
}

std::filesystem::path FakeRegistration::home_dir() const {
  std::lock_guard guard(mutex_);
  return home_;
}

void FakeRegistration::set_home_dir(std::filesystem::path home) {
  std::lock_guard guard(mutex_);
  home_ = std::move(home);
}

std::vector<std::filesystem::path> FakeRegistration::shortcut_files() const {
  std::lock_guard guard(mutex_);
  return shortcuts_;
}

void FakeRegistration::notify_associations_changed() {
  std::lock_guard guard(mutex_);
  recorder_.record("notify_associations_changed");
  ++notifications_;
}

Result<void> FakeRegistration::start_helper(const std::vector<std::string>& arguments) {
  std::lock_guard guard(mutex_);
  // Recorded before the planned failure is looked up, so a failed start shows among the recorder's
  // calls but adds nothing to helpers().
  recorder_.record("start_helper");
  if (auto planned = recorder_.take_failure("start_helper")) return std::unexpected(std::move(*planned));
  helpers_.push_back(arguments);
  return {};
}

bool FakeRegistration::wait_for_starter_exit() {
  std::lock_guard guard(mutex_);
  // Nothing is waited for: the flag from set_started_as_helper() comes back at once, false until a
  // test sets it.
  return helper_;
}

void FakeRegistration::set_program_file(std::optional<std::filesystem::path> file) {
  std::lock_guard guard(mutex_);
  program_file_ = std::move(file);
}

void FakeRegistration::set_shortcut_files(std::vector<std::filesystem::path> files) {
  std::lock_guard guard(mutex_);
  shortcuts_ = std::move(files);
}

void FakeRegistration::set_started_as_helper(bool helper) {
  std::lock_guard guard(mutex_);
  helper_ = helper;
}

int FakeRegistration::notifications() const {
  std::lock_guard guard(mutex_);
  return notifications_;
}

std::vector<std::vector<std::string>> FakeRegistration::helpers() const {
  std::lock_guard guard(mutex_);
  return helpers_;
}

}  // namespace talvo_browser::platform::fake
