#pragma once
// What one request or one page is, as matching sees it: the address split once, the
// host's keys, the tokens, and (cached per thread for the page last asked about) the
// page-wide exceptions.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "adblock/engine.h"
#include "adblock/host.h"
#include "adblock/image.h"

namespace talvo_browser::adblock {

struct Address {
  std::string_view original;  // as given
  std::string_view lower;     // lower-cased copy, same length
  size_t host_begin = 0;      // the host in both, without a final dot
  size_t host_end = 0;
  std::string_view host() const { return lower.substr(host_begin, host_end - host_begin); }
};

// Splits scheme://[user@]host[:port]/... without building a URL object: the request
// addresses come canonical from the browser engine, and this runs for every request.
void split_address(std::string_view url, std::string& lower, Address& out);

// The runs of letters and digits of a lower-cased address: their hashes, the hashes
// mixed for the Bloom filters with their masks, and where each starts. The arrays only ever grow.
struct TokenList {
  std::vector<uint64_t> hash, mixed, mask;
  std::vector<uint32_t> start;
  size_t count = 0;
};
void address_tokens(std::string_view lower, TokenList& out);

struct PageInfo {
  Address address;
  HostKeys keys;            // split: entities and the site are known
  std::string_view site;    // registrable domain (the host when it has none)
  bool has_host = false;
  bool document = false;    // allowed as a whole
  bool elemhide = false;
  bool generichide = false;
  bool genericblock = false;
  FilterRef document_filter;
};

// The page as of `page_url` for this image, computed once per page and thread.
const PageInfo& page_info(const Image& image, std::string_view page_url);

// Whether a DomainList lets a host through: the most specific name of the host that the
// list holds decides (an exclusion beats an inclusion of the same name); with none, the
// list lets through only when it includes nothing.
bool domain_list_allows(const uint64_t* words, uint32_t at, const HostKeys& keys);

// The text of a filter the matcher named.
std::string filter_text(const Image& image, const FilterRef& ref);

Verdict match_request(const Image& image, const Request& request);
CosmeticRules cosmetic_rules(const Image& image, std::string_view page_url);
std::vector<std::string_view> generic_selectors(const Image& image, std::string_view page_url,
                                                std::span<const std::string_view> classes,
                                                std::span<const std::string_view> ids);

}  // namespace talvo_browser::adblock
