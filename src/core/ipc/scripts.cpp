/*
 * Builds script text that calls a page function with one JSON argument. The json_text overloads
 * write the value, and call_script or receive_script splices the result between the parentheses.
 * receive_call_script skips the writing step and takes its argument as text.
 */
#include "core/ipc/scripts.h"

#include "core/json/writer.h"

namespace talvo_browser::core::ipc {
namespace {

constexpr std::string_view kNull = "null";

// A failed write shows up in finish; null in its place keeps the surrounding script parseable.
std::string json_text(json::Writer&& writer) {
  auto text = std::move(writer).finish();
  return text ? std::move(*text) : std::string(kNull);
}

std::string json_text(const json::Value& value) {
  json::Writer w;
  w.value(value);
  return json_text(std::move(w));
}

std::string json_text(const std::vector<std::string>& list) {
  json::Writer w;
  w.put(list);
  return json_text(std::move(w));
}

std::string json_text(const std::string& text) {
  json::Writer w;
  w.put(text);
  return json_text(std::move(w));
}

std::string json_text(const CosmeticPayload& payload) { return cosmetic_payload_json(payload); }

}  // namespace

std::string cosmetic_payload_json(const CosmeticPayload& payload) {
  json::Writer w;
  w.begin_object()
      .member("hide", payload.hide)
      .member("generichide", payload.generichide)
      .member("script", payload.script)
      .end_object();
  return json_text(std::move(w));
}

std::string receive_script(const json::Value& value) {
  // A thrown value without a stack is reported as itself: throw 'x' gives "receive: x".
  return "try{window.__talvoReceive && window.__talvoReceive(" + json_text(value) +
         ");}catch(e){window.__talvoReport && window.__talvoReport('receive: '+(e && e.stack || e));}";
}

std::string_view page_function_name(PageFunction function) {
  switch (function) {
    case PageFunction::CosmeticGeneric: return "__talvoCosmeticGeneric";
    case PageFunction::Cosmetic: return "__talvoCosmetic";
    case PageFunction::Boost: return "__talvoBoost";
    case PageFunction::Receive: return "__talvoReceive";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "__talvoReceive";
}

namespace {

std::string call_script(std::string_view name, std::string_view argument) {
  std::string script;
  // The fixed pieces come to 21 characters, so 24 leaves room for the whole script in one
  // allocation.
  script.reserve(argument.size() + 2 * name.size() + 24);
  script += "window.";
  script += name;
  script += " && window.";
  script += name;
  script += '(';
  script += argument;
  script += ");";
  return script;
}

}  // namespace

template <PageFunction F>
std::string page_call_script(const typename PageArgument<F>::type& value) {
  return call_script(page_function_name(F), json_text(value));
}

// The text is spliced in as it stands, so it must be one complete JSON value.
std::string receive_call_script(std::string_view json) {
  return call_script(page_function_name(PageFunction::Receive), json);
}

// The template's body is visible only here, so each PageFunction needs its instantiation in this
// list; a new one left out fails at link time.
template std::string page_call_script<PageFunction::CosmeticGeneric>(const std::vector<std::string>&);
template std::string page_call_script<PageFunction::Cosmetic>(const CosmeticPayload&);
template std::string page_call_script<PageFunction::Boost>(const std::string&);
template std::string page_call_script<PageFunction::Receive>(const json::Value&);

}  // namespace talvo_browser::core::ipc
