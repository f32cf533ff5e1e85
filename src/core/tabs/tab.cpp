/*
 * Builds and serializes the record of one open tab. Tab::create takes the address and the clock
 * and fills in a first security level and activity time; TabList::open_as then sets opener, space
 * and group. Later edits change the record in place, and serialize() turns its current state into
 * the JSON view. Helpers keep that view well formed by turning an unset optional or a non-finite
 * number into null.
 */
#include "core/tabs/tab.h"

#include <cmath>

namespace talvo_browser::core::tabs {
namespace {

// Without a trailing slash, as security_of_address checks the character that follows it.
constexpr std::string_view kInternalOrigin = "https://talvo.localhost";

// JSON has no NaN or infinity, so such a zoom goes out as null.
json::Value finite_or_null(double value) {
  return std::isfinite(value) ? json::Value(value) : json::Value(nullptr);
}

template <class T>
json::Value optional_or_null(const std::optional<T>& value) {
  return value ? json::Value(*value) : json::Value(nullptr);
}

}  // namespace

std::string_view security_word(SecurityLevel level) {
  switch (level) {
    case SecurityLevel::Unknown: return "unknown";
    case SecurityLevel::Internal: return "internal";
    case SecurityLevel::Local: return "local";
    case SecurityLevel::Secure: return "secure";
    case SecurityLevel::Warning: return "warning";
    case SecurityLevel::Insecure: return "insecure";
    case SecurityLevel::Dangerous: return "dangerous";
  }
  // Reached only by a value outside the enumerators. With no default case, compilers can warn when
  // a new level lacks its word.
  return "unknown";
}

json::Value as_str(SecurityLevel level) { return std::string(security_word(level)); }

SecurityLevel security_of_address(std::string_view url) {
  // Must come before the https test, which the internal origin would pass too.
  if (url.starts_with(kInternalOrigin)) {
    const std::string_view rest = url.substr(kInternalOrigin.size());
    // The prefix alone proves nothing: a rest of "/tabs" stays Internal, while ".example" or
    // ":8080" is another origin and falls through to Secure.
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') return SecurityLevel::Internal;
  }
  if (url.starts_with("https://")) return SecurityLevel::Secure;
  if (url.starts_with("http://")) return SecurityLevel::Insecure;
  if (url.starts_with("file:")) return SecurityLevel::Local;
  return SecurityLevel::Unknown;
}

std::uint64_t now_ms(const Clock& clock) {
  const std::int64_t now = clock.now_ms();
  // A plain cast would turn -1 into the largest 64-bit number, which would look like the latest
  // activity of all.
  return now < 0 ? 0 : static_cast<std::uint64_t>(now);
}

Tab Tab::create(std::uint64_t id, std::string_view profile, bool incognito, std::string_view url,
                const Clock& clock) {
  Tab tab;
  tab.id = id;
  tab.profile = std::string(profile);
  tab.incognito = incognito;
  tab.url = std::string(url);
  tab.security = security_of_address(url);
  tab.last_active = now_ms(clock);
  return tab;
}

json::Value Tab::serialize() const {
  // Started as an array, so a tab without offers still gives an empty list.
  json::Value files = json::Value::array();
  for (const mediafile::MediaOffer& offer : media_files) files.push_back(mediafile::offer_json(offer));
  // opener and last_active are left out on purpose; see their note in Tab.
  return {
      {"id", id},
      {"profile", profile},
      {"incognito", incognito},
      {"url", url},
      {"title", title},
      {"pinned", pinned},
      {"group", optional_or_null(group)},
      {"loading", loading},
      {"canBack", can_back},
      {"canForward", can_forward},
      {"audible", audible},
      {"muted", muted},
      {"security", as_str(security)},
      {"blocked", blocked},
      {"cookiesBlocked", cookies_blocked},
      {"favicon", favicon},
      {"thumb", thumb},
      {"sleeping", sleeping},
      {"zoom", finite_or_null(zoom)},
      {"mediaTitle", media_title},
      {"reader", reader},
      {"readerOpen", reader_open},
      {"popups", popups},
      {"crashed", crashed},
      {"unresponsive", unresponsive},
      {"memoryMb", memory_mb},
      {"theme", optional_or_null(theme)},
      {"space", space},
      {"mediaFiles", std::move(files)},
      {"httpsFailed", https_failed},
  };
}

json::Value tab_group_to_json(const TabGroup& group) {
  return {{"id", group.id},
          {"profile", group.profile},
          {"name", group.name},
          {"color", group.color},
          {"collapsed", group.collapsed}};
}

}  // namespace talvo_browser::core::tabs
