#pragma once
// The engine's flat image: the saved file and the engine in memory are the same bytes.
// Every record is plain data with fixed-width fields, so a loaded file is used where it
// lies once its checksum and every offset in it have been checked. Little-endian only.

#include <cstdint>

namespace talvo_browser::adblock::format {

inline constexpr char kMagic[8] = {'T', 'L', 'V', 'A', 'D', 'B', 'L', 'K'};
// Raised on any change to a record, a hash or the meaning of a field.
inline constexpr uint32_t kVersion = 1;
// Texts and selectors longer than this are not taken.
inline constexpr uint32_t kMaxText = 0xffff;
inline constexpr uint32_t kNone = 0xffffffffu;

struct Header {
  char magic[8];
  uint32_t version;
  uint32_t section_count;
  uint64_t file_size;
  uint64_t checksum;  // of every byte after the header
  uint64_t rules;
  uint64_t skipped;
  uint64_t network;
  uint64_t cosmetic;
};
static_assert(sizeof(Header) == 64);

enum SectionId : uint32_t {
  kStrings,         // char: texts, patterns, selectors, option values
  kOptionSets,      // OptionSet
  kNetFilters,      // NetFilter
  kKeys,            // uint32_t: keys of the indexes without values
  kPairs,           // Pair: keys and values of the other indexes
  kDirectories,     // uint32_t: bucket starts of every HashIndex
  kBlooms,          // uint64_t: the bitmaps in front of the indexes
  kIds,             // uint32_t: plain lists of filter numbers
  kDomainLists,     // uint64_t: DomainList words
  kFilterSets,      // FilterSet, kSetCount of them
  kCosmeticFilters, // CosmeticFilter
  kCosmeticDomains, // Pair: cosmetic filter -> DomainList, sorted by filter
  kCosmeticIndex,   // CosmeticIndex, one
  kSuffixIndex,     // HashIndex, one: the public suffix rules
  kSectionCount,
};

struct Section {
  uint32_t id;
  uint32_t element_size;
  uint64_t offset;  // from the start of the file, a multiple of 8
  uint64_t count;
};
static_assert(sizeof(Section) == 24);

struct Pair {
  uint32_t key;
  uint32_t value;
};

// A set of 64-bit hashes. The top `dir_bits` bits pick a bucket (entries directory[b]
// to directory[b + 1], relative to begin); each entry keeps the 32 bits below them, so
// a key is told apart by dir_bits + 32 bits. Entries are sorted within a bucket. An
// optional blocked Bloom filter of bloom_words 64-bit words answers most misses without
// touching the entries.
struct HashIndex {
  uint32_t begin = 0;      // into kKeys, or into kPairs when has_values
  uint32_t count = 0;
  uint32_t dir_begin = 0;
  uint8_t dir_bits = 0;
  uint8_t has_values = 0;
  uint16_t reserved = 0;
  uint32_t bloom_begin = 0;
  uint32_t bloom_words = 0;
};
static_assert(sizeof(HashIndex) == 24);

// The filter sets of the network side, each searched on its own.
enum SetId : uint32_t {
  kSetImportant,           // blocking filters marked important (they are in kSetBlock too)
  kSetBlock,               // blocking filters (with redirect= and important ones)
  kSetAllow,               // exceptions
  kSetRedirect,            // redirect= and redirect-rule= filters
  kSetRedirectAllow,       // @@ ... $redirect / $redirect-rule
  kSetCsp,
  kSetCspAllow,
  kSetRemoveParam,
  kSetRemoveParamAllow,
  kSetPage,                // @@ ... $document / $elemhide / $generichide / $genericblock (the page's address)
  kSetCount,
};

struct FilterSet {
  HashIndex plain_hosts;  // "||host^" filters of the option set plain_options (no values)
  HashIndex hosts;        // other "||host^" filters: value option set
  HashIndex tokens;       // value filter
  HashIndex domains;      // filters with no usable token, by page domain: value filter
  uint32_t plain_options = kNone;
  uint32_t any_begin = 0;  // filters tried on every request (Ids)
  uint32_t any_count = 0;
  uint32_t min_host_labels = 1;  // the fewest labels of any host in plain_hosts and hosts
};

struct OptionSet {
  uint32_t flags;       // syntax::OptionFlag
  uint32_t types;       // bit per RequestType
  uint32_t raw_begin;   // the options as written (for the filter's text)
  uint32_t raw_len;
  uint32_t domains;     // DomainList word index, 0: none
  uint32_t to;          // DomainList of to=, 0: none
  uint32_t denyallow;   // DomainList (includes only), 0: none
  uint32_t value_begin; // csp policy, redirect resource, removeparam argument
  uint32_t value_len;
  uint16_t methods;     // 0: any
  uint16_t priority;
};
static_assert(sizeof(OptionSet) == 40);

// Bits of NetFilter::quick: what the option set holds, copied beside the pattern so
// that most candidates are turned down without reading the option set.
enum QuickFlag : uint8_t {
  kQuickThirdParty = 1u << 0,
  kQuickFirstParty = 1u << 1,
  kQuickIncludes = 1u << 2,   // domain= names a page domain
  kQuickMatchCase = 1u << 3,
  kQuickMore = 1u << 4,       // methods, domain lists or to=/denyallow=: read the option set
};

inline constexpr uint16_t kNoTokenOffset = 0xffff;

struct NetFilter {
  uint32_t text_begin;
  uint32_t options;        // OptionSet
  uint16_t text_len;
  uint16_t pattern_rel;    // the pattern (lower-cased unless match-case) starts at text_begin +
                           // pattern_rel: inside the text, or in a copy right after it
  uint16_t pattern_len;
  uint16_t types;          // the option set's types
  uint16_t token_offset;   // where in the pattern the token it is filed under starts
  uint8_t pattern_flags;   // syntax::PatternFlag
  uint8_t quick;           // QuickFlag
};
static_assert(sizeof(NetFilter) == 20);

// A domain list is one header word (includes in the low half, excludes in the high
// half) followed by the sorted include hashes and then the sorted exclude hashes.
// Word 0 of the section is a placeholder so that 0 means "no list".

enum CosmeticFlag : uint8_t {
  kCosmeticException = 1u << 0,
  kCosmeticHasDomains = 1u << 1,  // has a DomainList in kCosmeticDomains (it excludes hosts)
};

struct CosmeticFilter {
  uint32_t body_begin;
  uint16_t body_len;
  uint8_t kind;   // syntax::CosmeticKind
  uint8_t flags;  // CosmeticFlag
};
static_assert(sizeof(CosmeticFilter) == 8);

struct CosmeticIndex {
  HashIndex hosts;    // key host or entity hash, value cosmetic filter (exceptions too)
  HashIndex classes;  // key class name hash, value generic filter
  HashIndex ids;      // key id name hash, value generic filter
  uint32_t generic_begin = 0;  // generic filters that no name keys (Ids)
  uint32_t generic_count = 0;
};

// Kinds of a public suffix rule, kept in the low bits of its stored key.
enum SuffixKind : uint32_t {
  kSuffixNormal = 1,
  kSuffixWildcard = 2,  // "*.name": every label under name is a public suffix
  kSuffixException = 4, // "!name": name is not one after all
  kSuffixKindMask = 7,
};

}  // namespace talvo_browser::adblock::format
