#pragma once
// Windows a page asks for. A sign-in dialog of a known provider (or a window the user asked
// for with a size) is held for a sign-in window of its own; every other one becomes a tab.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/web_view_events.h"
#include "win/content/page_config.h"

namespace talvo_browser::win::content {

// True for an address of a sign-in host, or a sign-in path on its host (a host that begins
// with "." matches its subdomains).
bool is_sign_in_address(std::string_view url, std::span<const std::string_view> hosts = kSignInHosts,
                        std::span<const std::pair<std::string_view, std::string_view>> paths = kSignInPaths);
bool is_sign_in_popup(std::string_view url, bool user_initiated, bool has_size);

struct HeldSignIn {
  std::string url;
  std::optional<platform::LogicalSize> size;
  std::unique_ptr<platform::PendingNewWindow> pending;
};

// The sign-in pop-ups held until their window is made, by request number (UI thread only).
class HeldSignIns {
 public:
  // Holds the request; the number the sign-in window asks for it by.
  std::uint64_t hold(HeldSignIn request);
  // Takes the request out; dropping what is returned refuses the window.
  std::optional<HeldSignIn> take(std::uint64_t number);
  bool contains(std::uint64_t number) const { return held_.contains(number); }
  bool empty() const { return held_.empty(); }
  std::uint64_t last() const { return held_.empty() ? 0 : held_.rbegin()->first; }

 private:
  std::map<std::uint64_t, HeldSignIn> held_;
  std::uint64_t next_ = 0;
};

// The title of a sign-in window for the page's address.
std::string sign_in_title(std::string_view url);

}  // namespace talvo_browser::win::content
