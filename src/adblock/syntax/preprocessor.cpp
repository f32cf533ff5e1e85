/*
 * Works out which lines of a filter list are in force. A recursive-descent parser turns a
 * condition into true or false, and a stack of open blocks combines those results into the count
 * behind active(). A directive that pushes, flips or pops a frame has to be followed by recount(),
 * or the count goes stale. Lines must arrive in list order, because a block is judged against the
 * state at the moment it opens.
 */
#include "adblock/syntax/preprocessor.h"

#include <algorithm>

namespace talvo_browser::adblock::syntax {
namespace {

// Recursive descent over: expr := and ('||' and)*; and := unary ('&&' unary)*;
// unary := '!' unary | '(' expr ')' | name.
class ConditionParser {
 public:
  ConditionParser(std::string_view text, std::span<const std::string> env) : text_(text), env_(env) {}

  // Text left after a complete expression fails the parse, so "a b" is refused rather than read as
  // "a".
  bool parse(bool& value) {
    if (!parse_or(value, 0)) return false;
    skip_space();
    return pos_ == text_.size();
  }

 private:
  // Bounds the recursion: "!" and "(" each add a level, so 64 nested parentheses still parse and a
  // 65th fails.
  static constexpr int kMaxDepth = 64;
  std::string_view text_;
  std::span<const std::string> env_;
  size_t pos_ = 0;

  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  bool take(std::string_view token) {
    skip_space();
    if (text_.substr(pos_, token.size()) != token) return false;
    pos_ += token.size();
    return true;
  }
  bool parse_or(bool& value, int depth) {
    if (depth > kMaxDepth || !parse_and(value, depth)) return false;
    while (take("||")) {
      bool rhs = false;
      // The right side is parsed even when the result is already settled, since pos_ must move
      // past it and bad syntax there must fail the whole condition.
      if (!parse_and(rhs, depth)) return false;
      value = value || rhs;
    }
    return true;
  }
  bool parse_and(bool& value, int depth) {
    if (!parse_unary(value, depth)) return false;
    while (take("&&")) {
      bool rhs = false;
      if (!parse_unary(rhs, depth)) return false;
      value = value && rhs;
    }
    return true;
  }
  bool parse_unary(bool& value, int depth) {
    if (depth > kMaxDepth) return false;
    if (take("!")) {
      if (!parse_unary(value, depth + 1)) return false;
      value = !value;
      return true;
    }
    if (take("(")) {
      if (!parse_or(value, depth + 1)) return false;
      return take(")");
    }
    skip_space();
    size_t start = pos_;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      bool name_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      if (!name_char) break;
      ++pos_;
    }
    if (pos_ == start) return false;
    std::string_view name = text_.substr(start, pos_ - start);
    value = std::find(env_.begin(), env_.end(), name) != env_.end();
    return true;
  }
};

}  // namespace

bool evaluate_condition(std::string_view condition, std::span<const std::string> environment) {
  bool value = false;
  ConditionParser parser(condition, environment);
  return parser.parse(value) && value;
}

void Preprocessor::recount() {
  inactive_depth_ = 0;
  for (const Frame& f : frames_) {
    // With the outer "if" off, a nested frame has outer_active false, so neither of its branches
    // can turn lines on.
    bool on = f.outer_active && (f.in_else ? !f.taken : f.taken);
    if (!on) ++inactive_depth_;
  }
}

bool Preprocessor::directive(std::string_view line) {
  if (line.starts_with("!#if ") || line == "!#if") {
    bool outer = active();
    // A bare "!#if" has four characters; min() keeps substr in range and yields an empty
    // condition, which is false.
    bool taken = outer && evaluate_condition(line.substr(std::min<size_t>(line.size(), 5)), environment_);
    frames_.push_back({taken, outer, false});
    recount();
    return true;
  }
  if (line.starts_with("!#else")) {
    // A stray "else" outside any block changes nothing.
    if (!frames_.empty() && !frames_.back().in_else) {
      frames_.back().in_else = true;
      recount();
    }
    return true;
  }
  if (line.starts_with("!#endif")) {
    if (!frames_.empty()) {
      frames_.pop_back();
      recount();
    }
    return true;
  }
  return false;
}

}  // namespace talvo_browser::adblock::syntax
