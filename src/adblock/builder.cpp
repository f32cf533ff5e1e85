/*
 * Compiles the text of ad-block lists into one binary image of flat arrays and hash indexes. Lines
 * are parsed, stripped of repeats and kept as small entries that view the list text; finish() then
 * cancels filters named by badfilters, files the network filters set by set, adds the cosmetic
 * filters and public suffix rules, and copies the arrays into the image. The list texts must
 * therefore stay in memory until finish() returns, and the lists must be added before it is
 * called. Filters, option sets and strings live in arrays common to the sets and are referred to
 * by number or offset, so a filter in several sets has at most one record.
 */
#include "adblock/builder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "adblock/format.h"
#include "adblock/hash.h"
#include "adblock/host.h"
#include "adblock/index.h"
#include "adblock/pattern.h"
#include "adblock/syntax/cosmetic.h"
#include "adblock/syntax/list.h"
#include "adblock/syntax/network.h"

namespace talvo_browser::adblock {
namespace {

using namespace format;
using syntax::CosmeticKind;
using syntax::NetworkFilter;
using syntax::NetworkOptions;

// Tokens found in most addresses: a filter keyed by one of them would be tried on
// nearly every request, so they are the last choice.
constexpr std::string_view kCommonTokens[] = {
    "http", "https", "www", "com", "net", "org", "js", "css", "html", "htm", "php", "jpg", "jpeg", "png", "gif",
    "svg", "webp", "json", "static", "cdn", "min", "assets", "img", "images", "image", "api", "v1", "v2", "js1",
    "index", "id", "de", "uk", "co", "io", "ajax", "libs", "lib", "dist", "content", "media", "s", "i", "a",
};

// About this many entries share a directory bucket (a cache line or two of keys).
constexpr size_t kBucketTarget = 16;

// Gives the smallest bit count whose buckets hold n entries at about kBucketTarget each, up to 24.
// For n = 1000, 16 << 5 = 512 is too few and 16 << 6 = 1024 is enough, so the answer is 6; up to
// 16 entries need 0 bits, a single bucket.
uint32_t dir_bits_for(size_t n) {
  uint32_t bits = 0;
  while (bits < 24 && (kBucketTarget << bits) < n) ++bits;
  return bits;
}

// Seen-before test for text hashes; far cheaper than a node-based set at this size.
class SeenSet {
 public:
  // The capacity stays a power of two because insert() wraps with a mask.
  explicit SeenSet(size_t expected) {
    size_t cap = 1024;
    while (cap < expected * 2) cap <<= 1;
    slots_.assign(cap, 0);
  }
  // Returns true when the key is new. It compares hashes and not texts, so two texts with the same
  // 64-bit hash count as one.
  bool insert(uint64_t key) {
    if (key == 0) key = 1;  // 0 marks a free slot
    // Growing before the table is more than half full keeps free slots in it, and the endless
    // probe loop below needs one to stop at.
    if ((size_ + 1) * 2 > slots_.size()) grow();
    size_t mask = slots_.size() - 1;
    for (size_t i = bloom_mix(key) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == key) return false;
      if (slots_[i] == 0) {
        slots_[i] = key;
        ++size_;
        return true;
      }
    }
  }

 private:
  void grow() {
    std::vector<uint64_t> old;
    old.swap(slots_);
    slots_.assign(old.size() * 2, 0);
    // insert() counts the keys again. The doubled table is about a quarter full by then, so these
    // calls do not grow it once more.
    size_ = 0;
    for (uint64_t k : old) {
      if (k) insert(k);
    }
  }
  std::vector<uint64_t> slots_;
  size_t size_ = 0;
};

struct Entry {
  uint64_t key;
  uint32_t value;
  // Sorting by key and then value puts equal pairs side by side, as std::unique needs, and lists
  // the values of one key in rising order.
  bool operator<(const Entry& o) const { return key != o.key ? key < o.key : value < o.value; }
  bool operator==(const Entry& o) const { return key == o.key && value == o.value; }
};

// One network filter while the image is made; 32 bytes, views into the list text.
struct NetEntry {
  const char* line = nullptr;
  uint32_t options = 0;   // index into opts
  uint16_t line_len = 0;  // at most kMaxText
  // Both are relative to line, not to the list text.
  uint16_t pattern_off = 0, pattern_len = 0;
  uint16_t host_len = 0;  // a "||host^" filter: its host, at pattern_off; 0 otherwise
  uint16_t sets = 0;      // bit per SetId
  uint8_t pattern_flags = 0;
  // Set by apply_badfilters(); finish() then leaves the filter out of the sets and the count.
  bool removed = false;
  // Once a set has filed the filter under a token, the others file it there too: the
  // record holds one token offset.
  bool has_token = false;
  // Hash of the token the filter is filed under; it means nothing while has_token is false.
  uint64_t token = 0;

  std::string_view text() const { return {line, line_len}; }
  std::string_view pattern() const { return {line + pattern_off, pattern_len}; }
  std::string_view host() const { return {line + pattern_off, host_len}; }
};

// One parsed option text, shared by the filters that write their options identically and agree on
// being exceptions or not.
struct OptEntry {
  NetworkOptions parsed;
  std::string_view raw;
  bool exception = false;
  // Stays kNone until emit_options() writes the set, so option sets that no emitted filter uses do
  // not reach the image.
  uint32_t emitted = kNone;  // OptionSet number
};

// One cosmetic filter while the image is made: views into the list text; the hosts are
// split again when the filter is emitted.
struct CosEntry {
  std::string_view hosts_text;
  std::string_view body;
  CosmeticKind kind;
  bool exception;
  bool has_hosts;
  bool has_not_hosts;
};

class Builder {
 public:
  explicit Builder(const BuildOptions& options) : options_(options) {}

  void add_list(std::string_view text) {
    nets_.reserve(nets_.size() + text.size() / 24);  // lines of real lists average well above that
    size_t skipped = 0;
    syntax::for_each_rule_line(
        text, options_.environment, [&](std::string_view line) { add_line(line); }, skipped);
    skipped_ += skipped;
  }

  Storage finish();

 private:
  // Held by reference: the caller's options must outlive the builder.
  const BuildOptions& options_;
  uint64_t skipped_ = 0;

  std::vector<NetEntry> nets_;
  // Shared by network and cosmetic filters and kept from list to list, so a line repeated in a
  // second list is dropped as well.
  SeenSet seen_{1 << 16};
  std::vector<OptEntry> opts_;
  // Index 0 is for ordinary filters and 1 for exceptions. The value is an index into opts_, or -1
  // for text that did not parse.
  std::unordered_map<std::string_view, int32_t> opt_cache_[2];
  std::vector<std::string> badfilters_;   // normalised forms of the filters to cancel
  // A cheap first test for apply_badfilters(): a filter whose pattern is not here cannot be
  // cancelled.
  std::unordered_set<std::string_view> badfilter_patterns_;
  std::vector<CosEntry> cosmetics_;
  syntax::CosmeticFilter cosmetic_scratch_;

  // Output arrays.
  std::string strings_;
  // Offsets into strings_ by content. The keys view the strings passed in and not their copies,
  // since the buffer of strings_ can move as it grows.
  std::unordered_map<std::string_view, uint32_t> interned_;
  std::vector<OptionSet> out_opts_;
  std::vector<NetFilter> out_filters_;
  std::vector<uint32_t> keys_;
  std::vector<Pair> pairs_;
  std::vector<uint32_t> dirs_;
  std::vector<uint64_t> blooms_;
  std::vector<uint32_t> ids_;
  // Starts with one unused word so that offset 0 can mean "no domain list".
  std::vector<uint64_t> domain_words_{0};
  FilterSet sets_[kSetCount];
  std::vector<CosmeticFilter> out_cosmetics_;
  std::vector<Pair> cosmetic_domains_;
  CosmeticIndex cosmetic_index_;
  HashIndex suffix_index_;
  uint64_t rules_ = 0, network_rules_ = 0, cosmetic_rules_ = 0;

  void add_line(std::string_view line);
  void add_network(std::string_view line);
  void add_cosmetic(std::string_view line, size_t separator);
  int32_t options_for(std::string_view raw, bool exception);
  std::string normal_form(const NetworkFilter& f) const;
  void apply_badfilters();

  uint32_t intern(std::string_view s);
  uint32_t add_raw_string(std::string_view s);
  bool domain_hash(std::string_view name, uint64_t& hash);
  uint32_t domain_list(const std::vector<std::string_view>& yes, const std::vector<std::string_view>& no);
  uint32_t emit_options(OptEntry& o);
  uint32_t emit_filter(NetEntry& n, std::vector<uint32_t>& record_of, uint32_t index, uint32_t token_offset);
  HashIndex add_index(std::vector<Entry>& entries, bool with_values, unsigned bloom_bits_per_key);
  HashIndex add_suffix_index(const std::vector<SuffixRule>& rules);
  void append_directory(const std::vector<Entry>& entries, uint32_t bits);
  void build_set(SetId id, const std::vector<uint32_t>& members, std::vector<uint32_t>& record_of);
  void build_cosmetics();
  Storage serialize();
};

void Builder::add_line(std::string_view line) {
  size_t sep = syntax::find_cosmetic_separator(line);
  if (sep != std::string_view::npos) {
    add_cosmetic(line, sep);
  } else {
    add_network(line);
  }
}

// Returns the index in opts_, or -1 when the options do not parse. Failures are cached too, so bad
// options repeated on many lines are parsed once.
int32_t Builder::options_for(std::string_view raw, bool exception) {
  auto& cache = opt_cache_[exception ? 1 : 0];
  auto it = cache.find(raw);
  if (it != cache.end()) return it->second;
  OptEntry entry;
  int32_t index = -1;
  if (syntax::parse_network_options(raw, exception, entry.parsed)) {
    entry.raw = raw;
    entry.exception = exception;
    index = static_cast<int32_t>(opts_.size());
    opts_.push_back(std::move(entry));
  }
  cache.emplace(raw, index);
  return index;
}

// "pattern$sorted,options" without badfilter: what a badfilter and its target share.
std::string Builder::normal_form(const NetworkFilter& f) const {
  std::string_view body = f.text;
  if (f.exception) body.remove_prefix(2);
  // The extra 1 is the '$' between pattern and options.
  std::string_view pattern = body.substr(0, f.options.empty() ? body.size() : body.size() - f.options.size() - 1);
  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (pos < f.options.size()) {
    size_t end = f.options.find(',', pos);
    if (end == std::string_view::npos) end = f.options.size();
    std::string_view part = f.options.substr(pos, end - pos);
    // Dropping this option is what makes a badfilter equal to the filter it cancels.
    if (part != "badfilter") parts.push_back(part);
    pos = end + 1;
  }
  // Options in any order, and the names of a list option in any order.
  std::vector<std::string> sorted;
  for (std::string_view part : parts) {
    size_t eq = part.find('=');
    if (eq == std::string_view::npos || part.find('|') == std::string_view::npos) {
      sorted.emplace_back(part);
      continue;
    }
    std::vector<std::string_view> names;
    std::string_view value = part.substr(eq + 1);
    // The test is <= so that the empty name after a trailing bar is kept: "a|" gives "a" and "".
    for (size_t p = 0; p <= value.size();) {
      size_t bar = value.find('|', p);
      if (bar == std::string_view::npos) bar = value.size();
      names.push_back(value.substr(p, bar - p));
      p = bar + 1;
    }
    std::sort(names.begin(), names.end());
    std::string joined(part.substr(0, eq + 1));
    for (size_t i = 0; i < names.size(); ++i) {
      if (i) joined.push_back('|');
      joined.append(names[i]);
    }
    sorted.push_back(std::move(joined));
  }
  // For "||a.com^$script,badfilter,domain=b.com|a.com" the parts are now "domain=a.com|b.com" and
  // "script", and the result is "||a.com^$domain=a.com|b.com,script".
  std::sort(sorted.begin(), sorted.end());
  std::string out(f.exception ? "@@" : "");
  out.append(pattern);
  for (size_t i = 0; i < sorted.size(); ++i) {
    out.push_back(i == 0 ? '$' : ',');
    out.append(sorted[i]);
  }
  return out;
}

// Parses one line and either records a badfilter or stores an entry with the sets it belongs to.
// Nothing is written to the output arrays here, because a later line may still cancel the filter.
void Builder::add_network(std::string_view line) {
  NetworkFilter f;
  // The length limit is what allows the offsets and lengths below to be cut to 16 bits.
  if (line.size() > kMaxText || !syntax::parse_network_filter(line, f)) {
    ++skipped_;
    return;
  }
  int32_t opt = options_for(f.options, f.exception);
  if (opt < 0) {
    ++skipped_;
    return;
  }
  const NetworkOptions& o = opts_[opt].parsed;
  // A badfilter is not stored as a filter. It is kept in normal form, with its pattern apart,
  // until every list has been read.
  if (o.flags & syntax::kBadFilter) {
    badfilters_.push_back(normal_form(f));
    std::string_view body = f.text.substr(f.exception ? 2 : 0);
    badfilter_patterns_.insert(body.substr(0, body.size() - f.options.size() - 1));
    return;
  }
  // The hash covers the line as written, so the same filter with its options in another order is
  // stored as a second entry.
  if (!seen_.insert(hash_text(line))) return;  // a repeat of a filter already taken
  NetEntry n;
  n.line = line.data();
  n.line_len = static_cast<uint16_t>(line.size());
  // This subtraction needs f.pattern to be a view into line, not a copy.
  n.pattern_off = static_cast<uint16_t>(f.pattern.data() - line.data());
  n.pattern_len = static_cast<uint16_t>(f.pattern.size());
  n.pattern_flags = static_cast<uint8_t>(f.pattern_flags);
  n.options = static_cast<uint32_t>(opt);
  uint32_t fl = o.flags;
  if (f.exception) {
    // An exception can be in two sets: the page set for its page flags, and one of the sets below
    // when it also names request types.
    if (fl & syntax::kPageFlags) n.sets |= 1u << kSetPage;
    if (o.types != 0) {
      // The first match wins, so an exception with both csp and a redirect option goes to the csp
      // set.
      SetId s = (fl & syntax::kCsp)                                  ? kSetCspAllow
                : (fl & (syntax::kRedirect | syntax::kRedirectRule)) ? kSetRedirectAllow
                : (fl & syntax::kRemoveParam)                        ? kSetRemoveParamAllow
                                                                     : kSetAllow;
      n.sets |= 1u << s;
    }
  } else if (fl & syntax::kCsp) {
    // These three branches choose a single set. An important flag on such a filter does not put it
    // in the important set, which the last branch alone fills.
    n.sets |= 1u << kSetCsp;
  } else if (fl & syntax::kRemoveParam) {
    n.sets |= 1u << kSetRemoveParam;
  } else if (fl & syntax::kRedirectRule) {
    n.sets |= 1u << kSetRedirect;
  } else {
    // Important filters are in the block set as well: a request that nothing blocks is
    // then answered by that set alone.
    n.sets |= 1u << kSetBlock;
    if (fl & syntax::kImportant) n.sets |= 1u << kSetImportant;
    // A redirect filter blocks as well, so it is in both sets, while a redirect-rule is in the
    // redirect set without blocking by itself.
    if (fl & syntax::kRedirect) n.sets |= 1u << kSetRedirect;
  }
  // "||host^": looked up by host hash, and its text is rebuilt from the host.
  uint32_t pf = f.pattern_flags;
  // "||ads.example^" qualifies and gets host_len 11. A '/', '*' or capital letter fails the check
  // below, and the filter stays an ordinary pattern. The size limits leave a host of 1 to 255
  // characters.
  if ((pf & syntax::kHostAnchor) && !(pf & (syntax::kStartAnchor | syntax::kEndAnchor | syntax::kRegex)) &&
      f.pattern.size() >= 2 && f.pattern.size() <= 256 && f.pattern.back() == '^') {
    std::string_view host = f.pattern.substr(0, f.pattern.size() - 1);
    bool ok = host.front() != '.';
    for (char c : host) {
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_')) {
        ok = false;
        break;
      }
    }
    if (ok) n.host_len = static_cast<uint16_t>(host.size());
  }
  nets_.push_back(n);
}

void Builder::add_cosmetic(std::string_view line, size_t separator) {
  syntax::CosmeticFilter& f = cosmetic_scratch_;
  if (line.size() > kMaxText || !syntax::parse_cosmetic_filter(line, separator, f)) {
    ++skipped_;
    return;
  }
  // Cosmetic lines use the same set as network lines; the xor gives them keys of their own.
  if (!seen_.insert(hash_text(line) ^ 0x5bd1e995u)) return;
  cosmetics_.push_back({f.hosts_text, f.body, f.kind, f.exception, !f.hosts.empty(), !f.not_hosts.empty()});
}

// Marks the filters that a badfilter cancels. It runs after every list is read and before the sets
// are made, so a badfilter also works on filters from earlier or later lists.
void Builder::apply_badfilters() {
  if (badfilters_.empty()) return;
  std::unordered_set<std::string_view> cancel(badfilters_.begin(), badfilters_.end());
  for (NetEntry& n : nets_) {
    NetworkFilter f;
    std::string_view body = n.text().substr(n.text().starts_with("@@") ? 2 : 0);
    // Only filters whose pattern some badfilter names need their normal form.
    std::string_view options = opts_[n.options].raw;
    std::string_view pattern = body.substr(0, options.empty() ? body.size() : body.size() - options.size() - 1);
    // The normal form takes a new parse, splitting and sorting, so it is made for the few filters
    // that pass this lookup.
    if (!badfilter_patterns_.contains(pattern)) continue;
    if (!syntax::parse_network_filter(n.text(), f)) continue;
    if (cancel.contains(normal_form(f))) n.removed = true;
  }
}

// Appends without looking for an equal string. The result is an offset and so stays right when
// strings_ moves.
uint32_t Builder::add_raw_string(std::string_view s) {
  if (strings_.size() + s.size() >= kNone) return 0;  // cannot happen with real lists
  uint32_t at = static_cast<uint32_t>(strings_.size());
  strings_.append(s);
  return at;
}

uint32_t Builder::intern(std::string_view s) {
  auto it = interned_.find(s);
  if (it != interned_.end()) return it->second;
  uint32_t at = add_raw_string(s);
  interned_.emplace(s, at);
  return at;
}

// Lower-cased, non-ASCII names turned into their ASCII form, then hashed.
bool Builder::domain_hash(std::string_view name, uint64_t& hash) {
  bool ascii = true, lower = true;
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (c >= 'A' && c <= 'Z') lower = false;
  }
  // The common case is hashed in place, without a copy.
  if (ascii && lower) {
    hash = hash_domain(name);
    return true;
  }
  std::string text(name);
  for (char& c : text) c = to_lower_ascii(c);
  if (!ascii) {
    // The ".*" ending is not part of a domain name, so it is taken off before the conversion and
    // put back for the hash.
    bool entity = text.ends_with(".*");
    std::string ascii_name;
    if (!ascii_domain(entity ? std::string_view(text).substr(0, text.size() - 2) : std::string_view(text), ascii_name)) {
      // Callers leave out a name that has no ASCII form.
      return false;
    }
    text = std::move(ascii_name);
    if (entity) text += ".*";
  }
  hash = hash_domain(text);
  return true;
}

// Writes one count word, then the sorted hashes of the included names, then those of the excluded
// ones, and returns where the count word is.
uint32_t Builder::domain_list(const std::vector<std::string_view>& yes, const std::vector<std::string_view>& no) {
  if (yes.empty() && no.empty()) return 0;
  std::vector<uint64_t> in, out;
  for (auto d : yes) {
    uint64_t h;
    if (domain_hash(d, h)) in.push_back(h);
  }
  for (auto d : no) {
    uint64_t h;
    if (domain_hash(d, h)) out.push_back(h);
  }
  std::sort(in.begin(), in.end());
  in.erase(std::unique(in.begin(), in.end()), in.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  uint32_t at = static_cast<uint32_t>(domain_words_.size());
  // The low half counts the included names and the high half the excluded ones. Two included and
  // one excluded give 0x0000000100000002, followed by three hashes.
  domain_words_.push_back(static_cast<uint64_t>(in.size()) | (static_cast<uint64_t>(out.size()) << 32));
  domain_words_.insert(domain_words_.end(), in.begin(), in.end());
  domain_words_.insert(domain_words_.end(), out.begin(), out.end());
  return at;
}

uint32_t Builder::emit_options(OptEntry& o) {
  // Filters that share the entry get the number of the set already written.
  if (o.emitted != kNone) return o.emitted;
  const NetworkOptions& p = o.parsed;
  OptionSet s{};
  s.flags = p.flags | (o.exception ? uint32_t{syntax::kException} : 0u);
  // An exception does not carry the important flag into the image, even when its text has it.
  if (o.exception) s.flags &= ~syntax::kImportant;
  s.types = p.types;
  s.raw_begin = intern(o.raw);
  s.raw_len = static_cast<uint32_t>(o.raw.size());
  s.domains = domain_list(p.domains, p.not_domains);
  s.to = domain_list(p.to, p.not_to);
  s.denyallow = domain_list(p.denyallow, {});
  s.value_begin = intern(p.value);
  s.value_len = static_cast<uint32_t>(p.value.size());
  s.methods = p.methods;
  s.priority = p.priority;
  o.emitted = static_cast<uint32_t>(out_opts_.size());
  out_opts_.push_back(s);
  return o.emitted;
}

// The pattern as matching reads it: lower-cased unless case matters, '*' runs as one.
std::string_view match_form(const NetEntry& n, bool keep_case, std::string& scratch) {
  if (n.pattern_flags & syntax::kRegex) return n.pattern();
  bool clean = true;
  for (size_t i = 0; i < n.pattern().size(); ++i) {
    char c = n.pattern()[i];
    if ((!keep_case && c >= 'A' && c <= 'Z') || (c == '*' && i > 0 && n.pattern()[i - 1] == '*')) {
      clean = false;
      break;
    }
  }
  // Returning the view unchanged matters: emit_filter() compares pointers to see whether a copy
  // must be stored.
  if (clean) return n.pattern();
  scratch.clear();
  for (char c : n.pattern()) {
    if (c == '*' && !scratch.empty() && scratch.back() == '*') continue;
    scratch.push_back(keep_case ? c : to_lower_ascii(c));
  }
  return scratch;
}

bool keeps_case(const NetEntry& n, const NetworkOptions& o) {
  // A regex keeps its case in any event, because lower-casing would turn \D into \d and change its
  // meaning.
  return (o.flags & syntax::kMatchCase) || (n.pattern_flags & syntax::kRegex);
}

// Writes the record of a filter the first time a set needs it and returns the same number
// afterwards. The token offset of a later call is ignored, which is why NetEntry ties a filter to
// one token.
uint32_t Builder::emit_filter(NetEntry& n, std::vector<uint32_t>& record_of, uint32_t index, uint32_t token_offset) {
  if (record_of[index] != kNone) return record_of[index];
  OptEntry& o = opts_[n.options];
  NetFilter f{};
  f.text_begin = add_raw_string(n.text());
  f.text_len = static_cast<uint16_t>(n.text().size());
  std::string scratch;
  std::string_view pattern = match_form(n, keeps_case(n, o.parsed), scratch);
  // Equal pointers mean that match_form() changed nothing, so the pattern can be read out of the
  // stored text.
  if (pattern.data() == n.pattern().data()) {
    f.pattern_rel = static_cast<uint16_t>(n.pattern().data() - n.text().data());
  } else {
    f.pattern_rel = f.text_len;  // the copy follows the text
    // Nothing else may be added to strings_ between the text and this copy, as pattern_rel counts
    // from the start of the text.
    add_raw_string(pattern);
  }
  f.pattern_len = static_cast<uint16_t>(pattern.size());
  // An offset that does not fall inside the pattern is stored as kNoTokenOffset.
  f.token_offset = token_offset < f.pattern_len ? static_cast<uint16_t>(token_offset) : kNoTokenOffset;
  // The options as written are part of the text: the option set points there.
  if (!o.raw.empty() && !interned_.contains(o.raw) && o.raw.data() >= n.text().data() &&
      o.raw.data() + o.raw.size() <= n.text().data() + n.text().size()) {
    interned_.emplace(o.raw, f.text_begin + static_cast<uint32_t>(o.raw.data() - n.text().data()));
  }
  // Must come after the lines above: emit_options() interns the raw options and then finds them
  // inside this filter's text instead of adding a copy. For a filter that merely shares the
  // options of another line, the pointer test fails and emit_options() looks them up itself.
  f.options = emit_options(o);
  const OptionSet& opt = out_opts_[f.options];
  f.pattern_flags = static_cast<uint8_t>(n.pattern_flags);
  f.types = static_cast<uint16_t>(opt.types);
  uint32_t fl = opt.flags;
  // A summary of the option set kept in the filter record. kQuickMore says that methods or a
  // domain list are present and the option set itself has to be read.
  f.quick = static_cast<uint8_t>(((fl & syntax::kThirdParty) ? kQuickThirdParty : 0) |
                                 ((fl & syntax::kFirstParty) ? kQuickFirstParty : 0) |
                                 ((fl & syntax::kIncludesDomains) ? kQuickIncludes : 0) |
                                 ((fl & syntax::kMatchCase) ? kQuickMatchCase : 0) |
                                 ((opt.methods || opt.domains || opt.to || opt.denyallow) ? kQuickMore : 0));
  record_of[index] = static_cast<uint32_t>(out_filters_.size());
  out_filters_.push_back(f);
  return record_of[index];
}

// The bucket starts of sorted entries on their top `bits` bits, then the end.
void Builder::append_directory(const std::vector<Entry>& entries, uint32_t bits) {
  // Needs entries sorted by key. Bucket b runs from one number to the next, so 2^bits + 1 numbers
  // are written: with bits = 1 and three keys whose top bits are 0, 0, 1 they are 0, 2, 3. The
  // bits == 0 test in the loop avoids a shift by 64, which is undefined.
  uint64_t buckets = uint64_t{1} << bits;
  size_t i = 0;
  for (uint64_t b = 0; b < buckets; ++b) {
    dirs_.push_back(static_cast<uint32_t>(i));
    while (i < entries.size() && (bits == 0 || (entries[i].key >> (64 - bits)) == b)) ++i;
  }
  dirs_.push_back(static_cast<uint32_t>(entries.size()));
}

// Turns unmixed hashes into a sorted table, its bucket directory and, if asked, a Bloom filter. It
// mixes the keys in place, so a vector must not be passed twice.
HashIndex Builder::add_index(std::vector<Entry>& entries, bool with_values, unsigned bloom_bits_per_key) {
  for (Entry& e : entries) e.key = bloom_mix(e.key);  // indexes are keyed by the mixed hash
  std::sort(entries.begin(), entries.end());
  // With values, a key may stay several times, once for each different value. Without values, one
  // entry per key is enough.
  if (with_values) {
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  } else {
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                  entries.end());
  }
  HashIndex x;
  x.count = static_cast<uint32_t>(entries.size());
  x.has_values = with_values ? 1 : 0;
  // Counts from the start of pairs_ or keys_, depending on has_values.
  x.begin = static_cast<uint32_t>(with_values ? pairs_.size() : keys_.size());
  x.dir_begin = static_cast<uint32_t>(dirs_.size());
  x.dir_bits = static_cast<uint8_t>(dir_bits_for(entries.size()));
  uint32_t bits = x.dir_bits;
  for (const Entry& e : entries) {
    // The table keeps 32 bits of a key; how it is shortened depends on the directory bits, so
    // dir_bits has to be settled first.
    uint32_t stored = IndexView::stored_key(e.key, bits);
    if (with_values) {
      pairs_.push_back({stored, e.value});
    } else {
      keys_.push_back(stored);
    }
  }
  append_directory(entries, bits);
  if (bloom_bits_per_key && !entries.empty()) {
    // Rounds up to whole 64-bit words: 100 keys at 10 bits need 1000 bits, and (1000 + 63) / 64 =
    // 16 words.
    uint32_t words = static_cast<uint32_t>((uint64_t{entries.size()} * bloom_bits_per_key + 63) / 64);
    x.bloom_begin = static_cast<uint32_t>(blooms_.size());
    x.bloom_words = words;
    blooms_.resize(blooms_.size() + words, 0);
    // A key sets its bits within a single word, so testing it reads one word.
    for (const Entry& e : entries) blooms_[x.bloom_begin + bloom_word(e.key, words)] |= bloom_mask(e.key);
  }
  return x;
}

// Like add_index() without values or a Bloom filter, except that the kinds of a rule travel inside
// the stored key.
HashIndex Builder::add_suffix_index(const std::vector<SuffixRule>& rules) {
  std::vector<Entry> entries;
  entries.reserve(rules.size());
  for (const SuffixRule& r : rules) entries.push_back({bloom_mix(r.hash), r.kinds});
  std::sort(entries.begin(), entries.end());
  HashIndex x;
  x.count = static_cast<uint32_t>(entries.size());
  x.begin = static_cast<uint32_t>(keys_.size());
  x.dir_begin = static_cast<uint32_t>(dirs_.size());
  x.dir_bits = static_cast<uint8_t>(dir_bits_for(entries.size()));
  uint32_t bits = x.dir_bits;
  for (const Entry& e : entries) {
    // The kind bits replace the key bits under the mask, so a lookup has to ignore those bits when
    // it compares keys.
    keys_.push_back((IndexView::stored_key(e.key, bits) & ~kSuffixKindMask) | (e.value & kSuffixKindMask));
  }
  append_directory(entries, bits);
  return x;
}

// Fills one FilterSet. Host filters go into hash tables that give an option set and get no record
// here; the others are filed under a token, under page domains or in the list tried every time,
// and do get one.
void Builder::build_set(SetId id, const std::vector<uint32_t>& members, std::vector<uint32_t>& record_of) {
  FilterSet& set = sets_[id];
  // Host filters: the commonest option set goes in the table without values.
  std::vector<uint32_t> option_use(opts_.size(), 0);
  uint32_t plain = kNone, best = 0;
  for (uint32_t m : members) {
    if (nets_[m].host().empty()) continue;
    uint32_t uses = ++option_use[nets_[m].options];
    // The strict comparison leaves a tie with the option set that reached the count first.
    if (uses > best) {
      best = uses;
      plain = nets_[m].options;
    }
  }
  std::vector<Entry> plain_hosts, hosts, tokens, domains;
  std::vector<uint32_t> general;
  uint32_t min_labels = UINT32_MAX;
  plain_hosts.reserve(best);
  for (uint32_t m : members) {
    NetEntry& n = nets_[m];
    if (n.host().empty()) {
      general.push_back(m);
      continue;
    }
    uint64_t h = hash_domain(n.host());
    // "ads.example.com" has two dots and so three labels.
    uint32_t labels = 1 + static_cast<uint32_t>(std::count(n.host().begin(), n.host().end(), '.'));
    if (labels < min_labels) min_labels = labels;
    if (n.options == plain) {
      plain_hosts.push_back({h, 0});
    } else {
      // The value is the option set, not a filter record.
      hosts.push_back({h, emit_options(opts_[n.options])});
    }
  }
  if (plain != kNone) set.plain_options = emit_options(opts_[plain]);
  // A set without host filters gets 1.
  set.min_host_labels = min_labels == UINT32_MAX ? 1 : min_labels;

  // Other filters: each under the token that the fewest filters share.
  std::vector<std::vector<PatternToken>> candidates(general.size());
  // Counted anew for this set, so a filter's rarest token may differ between sets.
  std::unordered_map<uint64_t, uint32_t> frequency;
  std::string scratch;
  for (size_t i = 0; i < general.size(); ++i) {
    NetEntry& n = nets_[general[i]];
    if (n.pattern_flags & syntax::kRegex) {
      regex_tokens(n.pattern(), candidates[i]);
    } else {
      // The tokens must come from the same form that emit_filter() stores, or their offsets would
      // point to the wrong place.
      std::string_view pattern = match_form(n, keeps_case(n, opts_[n.options].parsed), scratch);
      pattern_tokens(pattern, n.pattern_flags, candidates[i]);
    }
    for (const PatternToken& t : candidates[i]) ++frequency[t.hash];
  }
  static const std::unordered_set<uint64_t> common = [] {
    std::unordered_set<uint64_t> s;
    for (auto t : kCommonTokens) s.insert(hash_token(t));
    return s;
  }();
  // Added to the cost of a common token: "com" in 2 filters costs 100002 and loses to a word found
  // in 500. It is still chosen when the pattern has nothing better and names no page domains.
  constexpr uint64_t kCommonPenalty = 100000;
  // Where each filter goes: under a token, under the page domains it names, or with the
  // filters tried on every request.
  enum class Place : uint8_t { Token, Domains, Any };
  struct Assignment {
    Place place;
    uint64_t key;
    uint32_t offset;
    uint32_t member;
  };
  std::vector<Assignment> assigned;
  assigned.reserve(general.size());
  for (size_t i = 0; i < general.size(); ++i) {
    NetEntry& n = nets_[general[i]];
    const PatternToken* best_token = nullptr;
    uint64_t best_cost = UINT64_MAX;
    for (const PatternToken& t : candidates[i]) {
      uint64_t cost = frequency[t.hash] + (common.contains(t.hash) ? kCommonPenalty : 0);
      // A filter already filed under a token by an earlier set keeps it: that token costs 0 and
      // the rest cost nearly the maximum.
      if (n.has_token) cost = t.hash == n.token ? 0 : UINT64_MAX - 1;
      if (cost < best_cost) {
        best_cost = cost;
        best_token = &t;
      }
    }
    const NetworkOptions& o = opts_[n.options].parsed;
    // Also true for a filter without any token, whose cost is still the maximum. Being tried on a
    // few pages is better than on a large share of requests.
    if (!n.has_token && best_cost >= kCommonPenalty && !o.domains.empty()) {
      assigned.push_back({Place::Domains, 0, kUnknownOffset, general[i]});  // tried only on the pages it names
    } else if (best_token) {
      n.has_token = true;
      n.token = best_token->hash;
      assigned.push_back({Place::Token, best_token->hash, best_token->offset, general[i]});
    } else {
      assigned.push_back({Place::Any, 0, kUnknownOffset, general[i]});
    }
  }
  // Records (and their texts) are laid out bucket by bucket, so that trying the filters
  // of one token reads memory in order.
  std::stable_sort(assigned.begin(), assigned.end(), [](const Assignment& a, const Assignment& b) {
    // The stable sort leaves filters with the same place and key in list order.
    return a.place != b.place ? a.place < b.place : a.key < b.key;
  });
  std::vector<uint32_t> any;
  for (const Assignment& a : assigned) {
    NetEntry& n = nets_[a.member];
    // A filter that an earlier set emitted keeps its old record, so it may lie outside this
    // bucket's run.
    uint32_t record = emit_filter(n, record_of, a.member, a.offset);
    switch (a.place) {
      case Place::Token:
        tokens.push_back({a.key, record});
        break;
      case Place::Domains:
        // The one record is filed under each page domain that can be hashed.
        for (auto d : opts_[n.options].parsed.domains) {
          uint64_t h;
          if (domain_hash(d, h)) domains.push_back({h, record});
        }
        break;
      case Place::Any:
        any.push_back(record);
        break;
    }
  }
  // Plain hosts need no values, since plain_options answers for them all.
  set.plain_hosts = add_index(plain_hosts, false, 10);
  set.hosts = add_index(hosts, true, 10);
  set.tokens = add_index(tokens, true, 16);
  set.domains = add_index(domains, true, 12);
  // ids_ is shared, so the set remembers its own slice of it.
  set.any_begin = static_cast<uint32_t>(ids_.size());
  set.any_count = static_cast<uint32_t>(any.size());
  ids_.insert(ids_.end(), any.begin(), any.end());
}

// Collects the selectors lifted everywhere, then files each remaining filter by its hosts, by
// class or id, or as generic. Two passes are needed because an exception may come after the filter
// it lifts.
void Builder::build_cosmetics() {
  // "#@#selector" without hosts lifts the selector everywhere: such filters never apply.
  auto body_key = [](const CosEntry& e) { return hash_text(e.body) * 3 + static_cast<uint64_t>(e.kind); };
  std::unordered_set<uint64_t> lifted;
  for (const CosEntry& e : cosmetics_) {
    if (e.exception && !e.has_hosts) lifted.insert(body_key(e));
  }
  std::vector<Entry> hosts, classes, ids;
  std::vector<uint32_t> generic;
  std::vector<std::string_view> yes, no;
  for (const CosEntry& e : cosmetics_) {
    // Counted before the tests below, so filters that are lifted and the exceptions that lift them
    // are part of the total.
    ++cosmetic_rules_;
    // Such an exception has done its work once it is in lifted.
    if (e.exception && !e.has_hosts) continue;
    // This drops filters limited to hosts too, whenever the body and kind are the same.
    if (!lifted.empty() && lifted.contains(body_key(e))) continue;
    CosmeticFilter c{};
    c.body_begin = intern(e.body);
    c.body_len = static_cast<uint16_t>(e.body.size());
    c.kind = static_cast<uint8_t>(e.kind);
    c.flags = static_cast<uint8_t>((e.exception ? kCosmeticException : 0) |
                                   (e.has_not_hosts ? kCosmeticHasDomains : 0));
    uint32_t id = static_cast<uint32_t>(out_cosmetics_.size());
    out_cosmetics_.push_back(c);
    if (e.has_hosts || e.has_not_hosts) syntax::split_hosts(e.hosts_text, yes, no);
    // Filters with excluded hosts are listed with their domain list. The ids grow as the loop
    // runs, so the pairs come out sorted by filter id.
    if (e.has_not_hosts) cosmetic_domains_.push_back({id, domain_list(yes, no)});
    if (e.has_hosts) {
      for (auto h : yes) {
        uint64_t key;
        if (domain_hash(h, key)) hosts.push_back({key, id});
      }
      // A filter that names hosts is found through them and must not be filed as generic as well.
      continue;
    }
    char kind = 0;
    // Hide filters alone can have a class or id key; the other kinds leave kind at 0 and become
    // generic.
    std::string_view key = e.kind == CosmeticKind::Hide ? syntax::selector_key(e.body, kind) : std::string_view{};
    if (kind == '.') {
      classes.push_back({hash_token(key), id});
    } else if (kind == '#') {
      ids.push_back({hash_token(key), id});
    } else {
      generic.push_back(id);
    }
  }
  cosmetic_index_.hosts = add_index(hosts, true, 0);
  cosmetic_index_.classes = add_index(classes, true, 0);
  cosmetic_index_.ids = add_index(ids, true, 0);
  // The sets are built by now, so the generic filters follow their slices in ids_.
  cosmetic_index_.generic_begin = static_cast<uint32_t>(ids_.size());
  cosmetic_index_.generic_count = static_cast<uint32_t>(generic.size());
  ids_.insert(ids_.end(), generic.begin(), generic.end());
}

// The order matters: cancelled filters must be marked before the members are gathered, and the
// arrays must be complete before serialize() takes their addresses.
Storage Builder::finish() {
  apply_badfilters();
  std::vector<uint32_t> members[kSetCount];
  for (uint32_t i = 0; i < nets_.size(); ++i) {
    const NetEntry& n = nets_[i];
    if (n.removed) continue;
    ++network_rules_;
    // A filter can join several sets but is counted once: one with important and redirect is in
    // the block, important and redirect sets.
    for (uint32_t s = 0; s < kSetCount; ++s) {
      if (n.sets & (1u << s)) members[s].push_back(i);
    }
  }
  strings_.reserve(1 << 20);
  // Shared by the calls to build_set(), so a filter gets one record for all its sets.
  std::vector<uint32_t> record_of(nets_.size(), kNone);
  for (uint32_t s = 0; s < kSetCount; ++s) build_set(static_cast<SetId>(s), members[s], record_of);
  build_cosmetics();
  rules_ = network_rules_ + cosmetic_rules_;

  std::string_view list = options_.public_suffix_list;
  // An empty option means the built-in suffix rules.
  suffix_index_ = add_suffix_index(list.empty() ? default_suffix_rules() : suffix_rules(list));
  return serialize();
}

// Lays out the image as header, section table and sections, and copies the arrays into it.
Storage Builder::serialize() {
  struct Part {
    const void* data;
    uint64_t count;
    uint32_t element_size;
  };
  // The place in this array becomes the section number, so the order is part of the format and
  // must agree with the readers of the image.
  Part parts[kSectionCount] = {
      {strings_.data(), strings_.size(), 1},
      {out_opts_.data(), out_opts_.size(), sizeof(OptionSet)},
      {out_filters_.data(), out_filters_.size(), sizeof(NetFilter)},
      {keys_.data(), keys_.size(), 4},
      {pairs_.data(), pairs_.size(), sizeof(Pair)},
      {dirs_.data(), dirs_.size(), 4},
      {blooms_.data(), blooms_.size(), 8},
      {ids_.data(), ids_.size(), 4},
      {domain_words_.data(), domain_words_.size(), 8},
      {sets_, kSetCount, sizeof(FilterSet)},
      {out_cosmetics_.data(), out_cosmetics_.size(), sizeof(CosmeticFilter)},
      {cosmetic_domains_.data(), cosmetic_domains_.size(), sizeof(Pair)},
      {&cosmetic_index_, 1, sizeof(CosmeticIndex)},
      {&suffix_index_, 1, sizeof(HashIndex)},
  };
  uint64_t offset = sizeof(Header) + sizeof(Section) * kSectionCount;
  Section table[kSectionCount];
  for (uint32_t i = 0; i < kSectionCount; ++i) {
    // Sections start on a multiple of 8, so 64-bit words in them are aligned: offset 1003 moves up
    // to 1008.
    offset = (offset + 7) & ~uint64_t{7};
    table[i] = {i, parts[i].element_size, offset, parts[i].count};
    offset += parts[i].count * parts[i].element_size;
  }
  uint64_t size = (offset + 7) & ~uint64_t{7};
  Storage storage = Storage::allocate(size);
  std::byte* base = storage.data();
  std::memcpy(base + sizeof(Header), table, sizeof(table));
  for (uint32_t i = 0; i < kSectionCount; ++i) {
    // An empty vector may give a null pointer, which memcpy must not be handed even for 0 bytes.
    if (parts[i].count) std::memcpy(base + table[i].offset, parts[i].data, parts[i].count * parts[i].element_size);
  }
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof(kMagic));
  h.version = kVersion;
  h.section_count = kSectionCount;
  h.file_size = size;
  h.rules = rules_;
  h.skipped = skipped_;
  h.network = network_rules_;
  h.cosmetic = cosmetic_rules_;
  // Covers everything after the header, so it has to be taken once the table and sections are in
  // place. The header is not covered and is written last.
  h.checksum = image_checksum(base + sizeof(Header), size - sizeof(Header));
  std::memcpy(base, &h, sizeof(h));
  return storage;
}

}  // namespace

// The lists share one builder, so repeats and badfilters work across them. The texts and the
// options must stay valid until this returns; the image holds copies.
Storage build_image(std::span<const std::string_view> lists, const BuildOptions& options) {
  Builder builder(options);
  for (std::string_view list : lists) builder.add_list(list);
  return builder.finish();
}

}  // namespace talvo_browser::adblock
