#pragma once
// The one error path of the program: every fallible operation returns Result<T>;
// nothing is thrown across a layer.

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace talvo_browser {

// File and vault errors carry a kind so that loaders can choose their fall-back
// (a missing file is silent, a damaged one is set aside).
enum class ErrorKind { Other, NotFound, PermissionDenied, InvalidData };

class Error {
 public:
  Error() = default;
  explicit Error(std::string message, ErrorKind kind = ErrorKind::Other)
      : message_(std::move(message)), kind_(kind) {}

  // Wraps this error in an outer message; the old message becomes the first cause.
  Error context(std::string outer) && {
    causes_.insert(causes_.begin(), std::move(message_));
    message_ = std::move(outer);
    return std::move(*this);
  }
  Error context(std::string outer) const& { return Error(*this).context(std::move(outer)); }

  const std::string& message() const { return message_; }
  const std::vector<std::string>& causes() const { return causes_; }
  ErrorKind kind() const { return kind_; }
  Error& with_kind(ErrorKind kind) { kind_ = kind; return *this; }

  // "message"
  const std::string& short_form() const { return message_; }
  // "message: cause: cause"
  std::string chain_form() const;
  // "message\n\nCaused by:\n    cause\n    cause"
  std::string detailed_form() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::string message_;
  std::vector<std::string> causes_;
  ErrorKind kind_ = ErrorKind::Other;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message, ErrorKind kind = ErrorKind::Other) {
  return std::unexpected<Error>(Error(std::move(message), kind));
}

namespace detail {
// What TRY yields: the value, or nothing for a Result<void>.
template <class R>
decltype(auto) try_value(R&& r) {
  if constexpr (!std::is_void_v<typename std::remove_cvref_t<R>::value_type>) return std::move(*r);
}
}  // namespace detail

}  // namespace talvo_browser

// TRY(expr): the value of a Result, or return its error from the enclosing function.
// Works for Result<void> too (then it yields nothing).
#define TALVO_TRY_CONCAT_(a, b) a##b
#define TALVO_TRY_NAME_(n) TALVO_TRY_CONCAT_(talvo_try_, n)
#define TRY(expr)                                                           \
  ({                                                                        \
    auto&& TALVO_TRY_NAME_(__LINE__) = (expr);                              \
    if (!TALVO_TRY_NAME_(__LINE__))                                         \
      return std::unexpected(std::move(TALVO_TRY_NAME_(__LINE__)).error()); \
    ::talvo_browser::detail::try_value(TALVO_TRY_NAME_(__LINE__));          \
  })
