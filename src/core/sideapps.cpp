/*
 * Reads unread counts out of page titles and edits the list of pinned side apps that the caller
 * hands in. Title parsing tries its patterns from strictest position to loosest and stops at the
 * first count; the address decides only whether the mail pattern takes part. New entries get their
 * id, and a missing name, from the host of the normalized address. Ids tie the list together:
 * adding avoids taken ones, moving looks entries up by them, and the settings pass drops repeats.
 */
#include "core/sideapps.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/omnibox.h"
#include "core/text.h"
#include "core/unicode.h"
#include "url/hosts.h"

namespace talvo_browser::core::sideapps {
namespace {

// True for empty text too, so count_of tests for emptiness first.
bool all_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A count of at most `max_digits` ASCII digits that is not 0.
std::optional<std::uint32_t> count_of(std::string_view digits, std::size_t max_digits) {
  // The digit limit also keeps the sum below from overflowing: callers pass 5 or 6, and 999999
  // fits easily in 32 bits. Leading zeros count as digits, so "007" gives 7.
  if (digits.empty() || digits.size() > max_digits || !all_digits(digits)) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : digits) n = n * 10 + static_cast<std::uint32_t>(c - '0');
  if (n == 0) return std::nullopt;
  return n;
}

// Splits the bracket into digits and a rest, and the rest decides whether the number is a count.
// "(12 tin mới) Zalo" gives 12 and " tin mới", which passes; "(3 of 10)" fails because the rest
// holds another digit.
std::optional<std::uint32_t> leading_count(std::string_view t) {
  if (!t.starts_with('(')) return std::nullopt;
  std::size_t close = t.find(')', 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view inside = t.substr(1, close - 1);
  std::size_t d = 0;
  while (d < inside.size() && inside[d] >= '0' && inside[d] <= '9') ++d;
  std::string_view rest = inside.substr(d);
  // The limit of 21 is in bytes and includes the leading space, so accented letters use it up
  // faster than plain ones.
  bool rest_ok = rest.empty() || rest == "+" ||
                 (rest.starts_with(' ') && rest.size() <= 21 && rest.find('(') == std::string_view::npos &&
                  rest.find_first_of("0123456789") == std::string_view::npos);
  if (!rest_ok) return std::nullopt;
  auto n = count_of(inside.substr(0, d), 5);
  // "99+" means more than 99, so it is reported as 100.
  if (n && rest == "+") ++*n;
  return n;
}

// Takes the first bracket pair anywhere in the title, but only when a hyphen or dash follows it:
// "Inbox (4) - name" gives 4, while "Inbox (4) name" gives none.
std::optional<std::uint32_t> mail_count(std::string_view t) {
  std::size_t open = t.find('('), close = t.find(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  std::string_view after = unicode::trim_white_space(t.substr(close + 1));
  if (!after.starts_with("-") && !after.starts_with("–") && !after.starts_with("—")) return std::nullopt;
  std::string_view inside = t.substr(open + 1, close - open - 1);
  if (inside.empty() || inside.size() > 6) return std::nullopt;
  // A plus in front is dropped without raising the number, unlike the plus behind it in
  // leading_count.
  if (inside.starts_with('+')) inside.remove_prefix(1);
  return count_of(inside, 6);
}

std::optional<std::uint32_t> trailing_count(std::string_view t) {
  if (!t.ends_with(')')) return std::nullopt;
  std::size_t open = t.rfind('(');
  // A bracket that opens the title is leading_count's case, and that rule has already turned it
  // down by the time this one runs.
  if (open == std::string_view::npos || open == 0) return std::nullopt;
  // The title ends with ")" and "(" stands before it, so the length cannot go below zero: "Discord
  // (2)" has size 11 and open 8, which leaves 1 character.
  return count_of(t.substr(open + 1, t.size() - open - 2), 5);
}

}  // namespace

TitleBadge unread_from_title(std::string_view title, std::string_view configured_url) {
  std::string_view t = unicode::trim_white_space(title);
  if (auto n = leading_count(t)) return {*n, false};
  if (host_without_www(configured_url) == host_without_www(preset("gmail")->url)) {
    if (auto n = mail_count(t)) return {*n, false};
  }
  if (auto n = trailing_count(t)) return {*n, false};
  for (std::string_view mark : {"*", "•", "●", "🔴"}) {
    // The space is required so that a name that merely begins with the mark, such as "*Name", is
    // no dot. mark.size() counts bytes, which steps over the multi-byte marks whole.
    if (t.starts_with(mark) && t.substr(mark.size()).starts_with(' ')) return {0, true};
  }
  return {};
}

std::optional<SideAppPreset> preset(std::string_view id) {
  for (const SideAppPreset& p : kPresets)
    if (p.id == id) return p;
  return std::nullopt;
}

std::string host_without_www(std::string_view url) {
  const std::string host = url::host_of(url).value_or("");
  return std::string(core::text::without_www(host, core::text::WwwLabels::One));
}

namespace {

constexpr std::size_t kMaxNameChars = 40;

bool has_id(const std::vector<settings::SideApp>& list, std::string_view id) {
  return std::ranges::any_of(list, [&](const settings::SideApp& a) { return a.id == id; });
}

// Turns a host into an id of a-z, 0-9 and hyphens that is never empty: "chat.zalo.me" becomes
// "chat-zalo-me".
std::string id_base(std::string_view host) {
  if (host.empty()) return "app";
  std::string base;
  for (std::size_t i = 0; i < host.size();) {
    const unsigned char c = static_cast<unsigned char>(host[i]);
    if (c >= 'A' && c <= 'Z') {
      base += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      base += static_cast<char>(c);
    } else {
      base += '-';
    }
    // One hyphen for a whole character, however many bytes it takes.
    std::size_t len = 1;
    if (c >= 0xF0) {
      len = 4;
    } else if (c >= 0xE0) {
      len = 3;
    } else if (c >= 0xC0) {
      len = 2;
    }
    // A character cut off at the end of the text would announce more bytes than remain; the
    // minimum stops the index at the end.
    i += std::min(len, host.size() - i);
  }
  return base;
}

}  // namespace

std::expected<settings::SideApp, std::string> add_app(const std::optional<std::string>& preset_id,
                                                      const std::optional<std::string>& name,
                                                      const std::optional<std::string>& address,
                                                      const std::vector<settings::SideApp>& list) {
  if (list.size() >= kMaxApps) return std::unexpected(fmt::format("Thanh bên chứa tối đa {} ứng dụng.", kMaxApps));
  // An id that matches no preset falls through to the address, so the caller may pass both.
  if (preset_id) {
    if (auto row = preset(*preset_id)) {
      if (has_id(list, row->id)) return std::unexpected(fmt::format("{} đã có trên thanh bên.", row->name));
      return settings::SideApp{std::string(row->id), std::string(row->name), std::string(row->url)};
    }
  }
  std::optional<std::string> url = omnibox::normalize_web_url(address.value_or(""));
  if (!url) return std::unexpected(std::string("Địa chỉ không hợp lệ — ví dụ: chat.zalo.me"));
  // Compared after normalizing, so two spellings that normalize alike count as one address.
  if (std::ranges::any_of(list, [&](const settings::SideApp& a) { return a.url == *url; })) {
    return std::unexpected(std::string("Địa chỉ này đã có trên thanh bên."));
  }
  const std::string host = host_without_www(*url);
  const std::string base = id_base(host);
  std::string id = base;
  // Different hosts can share a base, as "a-b.com" and "a.b.com" both give "a-b-com"; the second
  // one becomes "a-b-com-2". The loop ends because the list is finite.
  for (std::uint32_t n = 2; has_id(list, id); ++n) id = base + "-" + std::to_string(n);
  std::string shown = unicode::first_chars(unicode::trim_white_space(unicode::lossy_utf8(name.value_or(""))),
                                           kMaxNameChars);
  if (shown.empty()) shown = host;
  return settings::SideApp{std::move(id), std::move(shown), std::move(*url)};
}

bool move_app(std::vector<settings::SideApp>& list, std::string_view id, std::int32_t delta) {
  auto found = std::ranges::find_if(list, [&](const settings::SideApp& a) { return a.id == id; });
  if (found == list.end()) return false;
  const auto from = static_cast<std::int64_t>(found - list.begin());
  // 64-bit arithmetic keeps from + delta from overflowing for extreme deltas. The upper bound is
  // at least 0, since an entry was found.
  const std::int64_t to = std::clamp<std::int64_t>(from + delta, 0, static_cast<std::int64_t>(list.size()) - 1);
  if (to == from) return false;
  // Rotating shifts the entries in between by one place and keeps their order. In A B C D, moving
  // D by -2 gives from 3 and to 1, hence A D B C; moving A by 2 gives B C A D.
  if (to < from) {
    std::rotate(list.begin() + to, list.begin() + from, list.begin() + from + 1);
  } else {
    std::rotate(list.begin() + from, list.begin() + from + 1, list.begin() + to + 1);
  }
  return true;
}

bool unique_name(std::vector<std::string>& seen, const settings::SideApp& app) {
  if (unicode::trim_white_space(app.id).empty()) return false;
  if (std::ranges::find(seen, app.id) != seen.end()) return false;
  // Tested before the id is recorded, so an entry with a bad address does not block a later one
  // that has the same id and a good address.
  if (!omnibox::normalize_web_url(app.url)) return false;
  seen.push_back(app.id);
  return true;
}

}  // namespace talvo_browser::core::sideapps
