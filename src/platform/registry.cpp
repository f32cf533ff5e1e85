/*
 * Builds registry values and turns them into type names and text, without touching any stored key.
 * The type decides which one of text, strings and number counts; the factories leave the others
 * empty or zero, so equal values compare equal.
 */
#include "platform/registry.h"

namespace talvo_browser::platform {


std::string_view registry_type_name(RegistryType type) {
  switch (type) {
    case RegistryType::String: return "REG_SZ";
    case RegistryType::ExpandString: return "REG_EXPAND_SZ";
    case RegistryType::MultiString: return "REG_MULTI_SZ";
    case RegistryType::Dword: return "REG_DWORD";
  }
  return "REG_NONE";
}

// The braces fill the fields in declaration order, so reordering them in the struct breaks these
// factories.
RegistryValue RegistryValue::string(std::string text) { return {RegistryType::String, std::move(text), {}, 0}; }
RegistryValue RegistryValue::expand_string(std::string text) {
  return {RegistryType::ExpandString, std::move(text), {}, 0};
}
RegistryValue RegistryValue::multi_string(std::vector<std::string> strings) {
  return {RegistryType::MultiString, {}, std::move(strings), 0};
}
RegistryValue RegistryValue::dword(std::uint32_t number) { return {RegistryType::Dword, {}, {}, number}; }

// Strings "a" and "b" give "a\nb". NULs are dropped only from the end of the joined text.
std::optional<std::string> RegistryValue::as_text() const {
  std::string out;
  switch (type) {
    case RegistryType::String:
    case RegistryType::ExpandString: out = text; break;
    case RegistryType::MultiString:
      for (std::size_t i = 0; i < strings.size(); ++i) {
        if (i > 0) out += '\n';
        out += strings[i];
      }
      break;
    case RegistryType::Dword: return std::nullopt;
  }
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

}  // namespace talvo_browser::platform
