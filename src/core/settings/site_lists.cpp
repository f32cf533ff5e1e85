#include "core/settings/site_lists.h"

#include <unicode/ustring.h>

#include <algorithm>

#include "core/text.h"
#include "core/unicode.h"

namespace talvo_browser::core::settings {

namespace {

std::string_view strip_www(std::string_view host) { return core::text::without_www(host, core::text::WwwLabels::Every); }

// Full Unicode lower-casing (one character may become several, a final capital sigma
// becomes a final small sigma). Text that is not valid UTF-8 is left as it is.
std::string to_lower(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return core::text::ascii_lowercase(text);
  }
  // The first pass has no buffer and only measures, so U_BUFFER_OVERFLOW_ERROR is the expected
  // status here. It must be reset before the next call, because ICU functions return at once on a
  // failing status.
  UErrorCode status = U_ZERO_ERROR;
  int32_t units = 0;
  u_strFromUTF8(nullptr, 0, &units, text.data(), static_cast<int32_t>(text.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(text);
  std::u16string wide(static_cast<std::size_t>(units), u'\0');
  status = U_ZERO_ERROR;
  u_strFromUTF8(wide.data(), units, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::string(text);

  // Lower-casing can lengthen text: "İ" is one unit and becomes two, within the 1 * 3 + 1 = 4
  // reserved. The empty locale selects root rules, independent of the system language.
  std::u16string lower(wide.size() * 3 + 1, u'\0');
  status = U_ZERO_ERROR;
  int32_t n = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(), units, "", &status);
  if (U_FAILURE(status)) return std::string(text);
  lower.resize(static_cast<std::size_t>(n));

  // A UTF-16 unit needs at most three UTF-8 bytes.
  std::string out(lower.size() * 3, '\0');
  int32_t bytes = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &bytes, lower.data(), n, &status);
  if (U_FAILURE(status)) return std::string(text);
  out.resize(static_cast<std::size_t>(bytes));
  return out;
}

}  // namespace

const std::vector<std::string>& hidden_selectors(const Settings& settings, std::string_view host) {
  // Static because a reference is returned. A reference to a found list points into settings and
  // dies with that host's entry.
  static const std::vector<std::string> kNone;
  auto it = settings.hidden_elements.find(std::string(strip_www(host)));
  return it == settings.hidden_elements.end() ? kNone : it->second;
}

bool popups_allowed(const Settings& settings, std::string_view host) {
  std::string_view rest = strip_www(host);
  // Without this, an empty host would match an empty entry.
  if (rest.empty()) return false;
  return std::any_of(settings.popup_allow.begin(), settings.popup_allow.end(),
                     [&](const std::string& entry) { return strip_www(entry) == rest; });
}

bool hide_element(Settings& settings, std::string_view host, std::string_view selector) {
  std::string key = to_lower(strip_www(unicode::trim_white_space(host)));
  std::string_view sel = unicode::trim_white_space(selector);
  // These checks come before operator[], which inserts a missing key, so refused input leaves no
  // empty list behind.
  if (sel.empty() || sel.size() > kMaxSelectorBytes || key.empty()) return false;
  std::vector<std::string>& list = settings.hidden_elements[key];
  if (std::find(list.begin(), list.end(), sel) != list.end()) return false;
  if (list.size() >= kMaxHiddenPerHost) return false;
  list.emplace_back(sel);
  return true;
}

void unhide_element(Settings& settings, std::string_view host, std::string_view selector) {
  auto it = settings.hidden_elements.find(to_lower(strip_www(host)));
  if (it == settings.hidden_elements.end()) return;
  std::erase(it->second, selector);
  if (it->second.empty()) settings.hidden_elements.erase(it);
}

}  // namespace talvo_browser::core::settings
