#pragma once
// The fake platform's memory of what was asked of it, and the failures a test has planned.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace talvo_browser::platform::fake {

class FakeRecorder {
 public:
  // Every call on a fake object, in order, as one line: "window 1 show", "view 2 navigate x".
  void record(std::string line) { calls_.push_back(std::move(line)); }
  const std::vector<std::string>& calls() const { return calls_; }
  void clear_calls() { calls_.clear(); }
  // True when some recorded line equals `line`.
  bool called(std::string_view line) const;

  // The next `times` calls of the operation fail with the message; times 0 means every call
  // until stop_failing. Operation names are listed in fake_platform.h.
  void fail(std::string op, std::string message = "lỗi giả lập", int times = 1);
  void stop_failing(const std::string& op) { failures_.erase(op); }

  // For the fakes: the planned failure of this call, if any.
  std::optional<Error> take_failure(const std::string& op);

 private:
  struct Planned {
    std::string message;
    int remaining = 1;  // 0: forever
  };
  std::vector<std::string> calls_;
  std::map<std::string, Planned, std::less<>> failures_;
};

}  // namespace talvo_browser::platform::fake
