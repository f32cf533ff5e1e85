#pragma once
// "!#if", "!#else" and "!#endif" blocks: which lines of a list apply here.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvo_browser::adblock::syntax {

// Evaluates a condition such as "env_chromium && !env_mobile" or "(a || b) && !c".
// Names outside `environment` are false; a condition that does not parse is false.
bool evaluate_condition(std::string_view condition, std::span<const std::string> environment);

class Preprocessor {
 public:
  explicit Preprocessor(std::span<const std::string> environment) : environment_(environment) {}

  // Takes a line that begins with "!#". True when it was one of the block directives
  // (the caller then drops it); false for any other "!#" line.
  bool directive(std::string_view line);
  // Whether the lines at this point are in force.
  bool active() const { return inactive_depth_ == 0; }

 private:
  struct Frame {
    bool taken;        // the "if" branch was in force
    bool outer_active; // the block around this one was in force
    bool in_else;
  };
  std::span<const std::string> environment_;
  std::vector<Frame> frames_;
  size_t inactive_depth_ = 0;  // frames whose current branch is off
  void recount();
};

}  // namespace talvo_browser::adblock::syntax
