/*
 * Exercises the result type through small digit parsers: a failure must travel up through TRY with
 * its message and kind intact, and added context must show in the error's text forms.
 */
#include "core/result.h"

#include <gtest/gtest.h>

namespace talvo_browser {
namespace {

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return fail("not a digit", ErrorKind::InvalidData);
  return c - '0';
}

Result<int> sum_two(const char* text) {
  // TRY yields the digit or returns the error from sum_two at once, so a bad first character gets
  // no "second digit" context.
  int a = TRY(parse_digit(text[0]));
  auto b = parse_digit(text[1]);
  if (!b) return std::unexpected(std::move(b).error().context("second digit"));
  return a + *b;
}

TEST(Result, TryPassesValuesAndErrorsUp) {
  EXPECT_EQ(sum_two("34").value(), 7);
  EXPECT_EQ(sum_two("x4").error().message(), "not a digit");
  EXPECT_EQ(sum_two("x4").error().kind(), ErrorKind::InvalidData);
}

TEST(Result, ContextBuildsTheThreeForms) {
  Error e = sum_two("3x").error();
  EXPECT_EQ(e.short_form(), "second digit");
  EXPECT_EQ(e.chain_form(), "second digit: not a digit");
  // Each context goes in front, so the chain reads from the outermost message to the cause.
  EXPECT_EQ(Error("outer").context("top").context("very top").chain_form(), "very top: top: outer");
  EXPECT_EQ(e.detailed_form(), "second digit\n\nCaused by:\n    not a digit");
  EXPECT_EQ(Error("alone").detailed_form(), "alone");
  EXPECT_EQ(e.kind(), ErrorKind::InvalidData);
}

Result<void> check_digit(char c) {
  TRY(parse_digit(c));
  return {};
}

Result<int> twice_checked(char c) {
  // The checked result carries no value, so TRY stands here as a statement, and 'x' already
  // returns from this line.
  TRY(check_digit(c));
  return 2 * TRY(parse_digit(c));
}

TEST(Result, TryWorksForResultsWithoutValue) {
  EXPECT_EQ(twice_checked('4').value(), 8);
  EXPECT_EQ(twice_checked('x').error().message(), "not a digit");
}

}  // namespace
}  // namespace talvo_browser
