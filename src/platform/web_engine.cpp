#include "platform/web_engine.h"

#include <atomic>
#include <cctype>

#include <fmt/format.h>

#include "platform/web_view.h"

namespace talvo_browser::platform {

namespace {
std::atomic<std::uint32_t> next_frame_number{1};
// Where `tag` ("<head") starts a tag of that name at or after `from`, letter case aside.
std::size_t find_tag(std::string_view html, std::string_view tag, std::size_t from = 0) {
  for (std::size_t at = from; at + tag.size() <= html.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; same && i < tag.size(); ++i) {
      same = std::tolower(static_cast<unsigned char>(html[at + i])) == tag[i];
    }
    if (!same) continue;
    const std::size_t after = at + tag.size();
    if (after == html.size() || html[after] == '>' || html[after] == '/' ||
        std::isspace(static_cast<unsigned char>(html[after]))) {
      return at;
    }
  }
  return std::string_view::npos;
}

// Just past the '>' of the tag that starts at `at`; none when it is not closed.
std::size_t past_tag(std::string_view html, std::size_t at) {
  const std::size_t end = html.find('>', at);
  return end == std::string_view::npos ? end : end + 1;
}

}  // namespace

WebView::WebView() : frame_number_(next_frame_number.fetch_add(1, std::memory_order_relaxed)) {}

std::string html_with_policy(std::string_view html, std::string_view policy) {
  std::string element = "<meta http-equiv=\"Content-Security-Policy\" content=\"";
  for (char c : policy) {
    if (c == '&') {
      element += "&amp;";
    } else if (c == '"') {
      element += "&quot;";
    } else if (c == '<') {
      element += "&lt;";
    } else {
      element += c;
    }
  }
  element += "\">";
  std::size_t at = 0;
  if (std::size_t head = find_tag(html, "<head"); head != std::string_view::npos) {
    at = past_tag(html, head);
  } else if (std::size_t doctype = find_tag(html, "<!doctype"); doctype != std::string_view::npos) {
    // Before the doctype the document would fall into quirks mode; the parser makes the head.
    at = past_tag(html, doctype);
  }
  if (at == std::string_view::npos) at = 0;
  std::string out;
  out.reserve(html.size() + element.size());
  out.append(html.substr(0, at)).append(element).append(html.substr(at));
  return out;
}

Result<bool> serves_environment(const EnvironmentOptions& existing, const EnvironmentOptions& wanted) {
  if (existing.name != wanted.name || existing.off_the_record != wanted.off_the_record) return false;
  if (!existing.off_the_record && existing.data_dir != wanted.data_dir) {
    return fail(fmt::format("môi trường {} đã có với thư mục khác", wanted.name));
  }
  return true;
}

}  // namespace talvo_browser::platform
