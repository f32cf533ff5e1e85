#pragma once
// The scripts by which the program hands one JSON value to a function of a page. They are
// run in the page's web view and nothing of their result comes back.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"

namespace talvo_browser::core::ipc {

// What a web page is told to hide and run for its `cosmetic` message. Written as a record:
// its keys keep this order.
struct CosmeticPayload {
  std::vector<std::string> hide;  // CSS selectors
  bool generichide = false;       // the site's rules switch generic hiding off
  std::string script;             // empty when none
  friend bool operator==(const CosmeticPayload&, const CosmeticPayload&) = default;
};

// {"hide":[...],"generichide":false,"script":"..."}, compact; "null" when a text in it is
// not valid UTF-8.
std::string cosmetic_payload_json(const CosmeticPayload& payload);

// The guarded call of the chrome's `__talvoReceive`: an exception in the page's handler is
// reported back through `__talvoReport` as "receive: " and its stack. A value that cannot be
// written as JSON is passed as null.
std::string receive_script(const json::Value& value);

// The page functions that plain calls may name, each with the one kind of value it takes.
enum class PageFunction : std::uint8_t {
  CosmeticGeneric,  // __talvoCosmeticGeneric(list of selectors)
  Cosmetic,         // __talvoCosmetic(CosmeticPayload)
  Boost,            // __talvoBoost(style sheet text; empty removes it)
  Receive,          // __talvoReceive(any value)
};

std::string_view page_function_name(PageFunction function);

template <PageFunction F>
struct PageArgument;
template <>
struct PageArgument<PageFunction::CosmeticGeneric> { using type = std::vector<std::string>; };
template <>
struct PageArgument<PageFunction::Cosmetic> { using type = CosmeticPayload; };
template <>
struct PageArgument<PageFunction::Boost> { using type = std::string; };
template <>
struct PageArgument<PageFunction::Receive> { using type = json::Value; };

// "window.NAME && window.NAME(JSON);" — a no-op while the page has not defined the function.
template <PageFunction F>
std::string page_call_script(const typename PageArgument<F>::type& value);
// The plain call of __talvoReceive with a message that is JSON text already.
std::string receive_call_script(std::string_view json);

}  // namespace talvo_browser::core::ipc
