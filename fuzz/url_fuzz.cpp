// Arbitrary bytes as a URL, on their own and against several bases (and, after a newline,
// against the base that follows). Every URL that parses must read back to itself and have
// getters that tile its href.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "url/hosts.h"
#include "url/url.h"

namespace {

using talvo_browser::url::HostType;
using talvo_browser::url::Url;

void require(bool ok) {
  if (!ok) std::abort();
}

// Rebuilds the URL from its getters in the order the parts stand in the href, then checks that
// what is left over is first the query and then the fragment.
void check(const Url& u) {
  const std::string& href = u.href();
  std::string rebuilt(u.protocol());
  if (u.host_type() != HostType::None) {
    rebuilt += "//";
    if (u.has_credentials()) {
      rebuilt += u.username();
      if (!u.password().empty()) rebuilt.append(":").append(u.password());
      rebuilt += '@';
    }
    rebuilt += u.host();
  } else if (!u.has_opaque_path() && u.pathname().starts_with("//")) {
    // Without a host, a path that starts with "//" would read back as a host, so the href carries
    // "/." before it: "web+demo:/.//x/y" has the path "//x/y".
    rebuilt += "/.";
  }
  rebuilt += u.pathname();
  std::string_view before_fragment = u.href_without_fragment();
  require(before_fragment.starts_with(rebuilt));
  std::string_view query = before_fragment.substr(rebuilt.size());
  // A query that is present but empty leaves its "?" in the href while search() may be empty, so a
  // lone "?" is accepted too; the fragment below gets the same treatment with "#".
  require(query.empty() || query == "?" || query == u.search());
  std::string_view fragment = std::string_view(href).substr(before_fragment.size());
  require(fragment.empty() || fragment == "#" || fragment == u.hash());
  require(u.hostname().empty() || u.host().starts_with(u.hostname()));

  // The href must be a fixed point: parsing it again without a base gives the same text.
  auto again = Url::parse(href);
  require(again && again->href() == href);
  (void)u.origin();
  (void)talvo_browser::url::registrable_domain(u.hostname());
}

void parse_and_check(std::string_view input, const Url* base) {
  if (auto u = Url::parse(input, base)) check(*u);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Parsed on the first call and kept for the later ones.
  static const std::optional<Url> bases[] = {
      Url::parse("http://user:pw@example.com:8080/a/b?q#f"),
      Url::parse("file:///C:/dir/file"),
      Url::parse("file://host/dir/"),
      Url::parse("sc://h/a/b?q"),
      Url::parse("sc:opaque?q"),
      Url::parse("web+demo:/.//x/y"),
  };
  parse_and_check(input, nullptr);
  for (const auto& base : bases) parse_and_check(input, &*base);
  // Text before the first newline is the URL and the rest is its base.
  std::size_t newline = input.find('\n');
  if (newline != std::string_view::npos) {
    if (auto base = Url::parse(input.substr(newline + 1)))
      parse_and_check(input.substr(0, newline), &*base);
  }
  if (auto host = talvo_browser::url::host_of(input))
    (void)talvo_browser::url::same_site(*host, "example.com");
  return 0;
}
