/*
 * Opens a compiled filter image and proves its structure before anything is looked up in it.
 * Image::open takes over the storage, tests the header from the cheapest check to the dearest, and
 * hands the rest to check, which points the member tables into the storage and bounds their
 * offsets, counts and cross-references. The tables are not copied, so they live exactly as long as
 * the storage the Image holds. Only an image that passes gets its uid and its regex cache.
 */
#include "adblock/image.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "adblock/syntax/cosmetic.h"
#include "adblock/syntax/network.h"

namespace talvo_browser::adblock {
namespace {

using namespace format;

// Indexed by SectionId, so the order must follow that enum. check compares these sizes with the
// ones stored in the file, which catches a record whose size has changed.
constexpr uint32_t kElementSize[kSectionCount] = {
    1,                      // kStrings
    sizeof(OptionSet),      // kOptionSets
    sizeof(NetFilter),      // kNetFilters
    4,                      // kKeys
    sizeof(Pair),           // kPairs
    4,                      // kDirectories
    8,                      // kBlooms
    4,                      // kIds
    8,                      // kDomainLists
    sizeof(FilterSet),      // kFilterSets
    sizeof(CosmeticFilter), // kCosmeticFilters
    sizeof(Pair),           // kCosmeticDomains
    sizeof(CosmeticIndex),  // kCosmeticIndex
    sizeof(HashIndex),      // kSuffixIndex
};

// check refuses a filter with any bit outside this mask, so a new pattern flag has to be added
// here as well.
constexpr uint32_t kKnownPatternFlags = syntax::kHostAnchor | syntax::kStartAnchor | syntax::kEndAnchor |
                                       syntax::kRegex | syntax::kPlain | syntax::kSinglePart;

// Gives each opened image its own number. Counting starts at 1, which leaves 0 free to mean no
// image.
std::atomic<uint64_t> next_uid{1};

// r must lie between 1 and 63; 0 would shift by 64 bits, which is undefined.
inline uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// Subtracts instead of adding so that a huge begin or count cannot wrap around. With limit 12,
// begin 10 and count 5 fail because only 2 are left; begin 12 with count 0 passes.
bool in_range(uint64_t begin, uint64_t count, uint64_t limit) { return begin <= limit && count <= limit - begin; }

}  // namespace

Storage Storage::allocate(size_t size) {
  Storage s;
  // Whole 64-bit words give the alignment the records need, and the trailing parentheses zero
  // them. The count is rounded up and one word is added: 10 bytes take 3 words, and size 0 still
  // has a valid pointer. size keeps the exact byte count.
  s.words.reset(new uint64_t[(size + 7) / 8 + 1]());
  s.size = size;
  return s;
}

// Part of the saved format: a change to any constant, rotation or step makes existing files fail.
// Four lanes each take every fourth word, then the leftover words and the last bytes are folded in
// one at a time. For 45 bytes that is one round of 32, one word of 8 and a tail of 5.
uint64_t image_checksum(const std::byte* data, size_t size) {
  constexpr uint64_t k1 = 0x9e3779b97f4a7c15ull, k2 = 0xc2b2ae3d27d4eb4full;
  // Mixing in the size separates inputs that differ only in trailing zero bytes, which the
  // zero-padded tail alone would not.
  uint64_t lanes[4] = {k1 ^ size, k2, k1 + k2, ~k1};
  size_t words = size / 8;
  size_t i = 0;
  for (; i + 4 <= words; i += 4) {
    for (int l = 0; l < 4; ++l) {
      uint64_t w;
      // memcpy reads the word without asking for an aligned address.
      std::memcpy(&w, data + (i + l) * 8, 8);
      lanes[l] = rotl(lanes[l] ^ (w * k1), 31) * k2;
    }
  }
  uint64_t h = rotl(lanes[0], 1) + rotl(lanes[1], 7) + rotl(lanes[2], 12) + rotl(lanes[3], 18);
  for (; i < words; ++i) {
    uint64_t w;
    std::memcpy(&w, data + i * 8, 8);
    h = rotl(h ^ (w * k1), 31) * k2;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, data + words * 8, size % 8);
  h = rotl(h ^ (tail * k1), 31) * k2;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

// Returns null and sets error on failure, in which case the storage is freed. Turning
// verify_checksum off skips only the checksum; the structural check still runs.
std::unique_ptr<Image> Image::open(Storage storage, bool verify_checksum, std::string& error) {
  const std::byte* base = storage.data();
  size_t size = storage.size;
  // The size is tested first because the magic and the header are read from these bytes.
  if (size < sizeof(Header) || std::memcmp(base, kMagic, sizeof(kMagic)) != 0) {
    error = "không phải tệp bộ lọc đã biên dịch";
    return nullptr;
  }
  Header header;
  std::memcpy(&header, base, sizeof(header));
  // Comes before the size and checksum tests so that a file of another version is reported as such
  // and not as damaged.
  if (header.version != kVersion) {
    error = "tệp bộ lọc đã biên dịch thuộc phiên bản khác (" + std::to_string(header.version) + ", cần " +
            std::to_string(kVersion) + ")";
    return nullptr;
  }
  if (header.file_size != size || size % 8 != 0) {
    error = "tệp bộ lọc đã biên dịch bị cắt cụt hoặc có dữ liệu thừa";
    return nullptr;
  }
  // Starts after the header because the header holds the checksum itself.
  if (verify_checksum && image_checksum(base + sizeof(Header), size - sizeof(Header)) != header.checksum) {
    error = "tệp bộ lọc đã biên dịch bị hỏng (sai tổng kiểm tra)";
    return nullptr;
  }
  std::unique_ptr<Image> image(new Image());
  image->storage_ = std::move(storage);
  std::string problem = image->check();
  if (!problem.empty()) {
    error = "tệp bộ lọc đã biên dịch bị hỏng: " + problem;
    return nullptr;
  }
  // Relaxed order is enough, as only the uniqueness of the number matters.
  image->uid_ = next_uid.fetch_add(1, std::memory_order_relaxed);
  // Needs filter_count_, which check has just set.
  image->regexes_ = std::make_unique<RegexCache>(image->filter_count_);
  return image;
}

// Every offset and count is checked here once, so that matching never needs to.
std::string Image::check() {
  // An empty string means the image is sound; otherwise the text names the problem. The section
  // table is read first, then the pointers are set, then the records behind them are tested, since
  // each stage relies on the one before.
  const std::byte* base = storage_.data();
  size_t size = storage_.size;
  const Header& h = header();
  if (h.section_count != kSectionCount) return "sai số phần";
  size_t table_end = sizeof(Header) + sizeof(Section) * kSectionCount;
  if (table_end > size) return "bảng phần vượt ngoài tệp";
  const void* section_ptr[kSectionCount];
  uint64_t section_count[kSectionCount];
  for (uint32_t i = 0; i < kSectionCount; ++i) {
    Section s;
    std::memcpy(&s, base + sizeof(Header) + i * sizeof(Section), sizeof(s));
    // Sections must stand in SectionId order, so the slot number alone identifies a section below.
    if (s.id != i || s.element_size != kElementSize[i]) return "phần " + std::to_string(i) + " sai kiểu";
    // The multiple of 8 keeps the casts below aligned, and the lower bound keeps sections off the
    // header and table.
    if (s.offset % 8 != 0 || s.offset < table_end) return "phần " + std::to_string(i) + " sai vị trí";
    // Bounding count by the file size first keeps the multiplication from wrapping for these small
    // element sizes.
    if (s.count > size || !in_range(s.offset, s.count * s.element_size, size)) {
      return "phần " + std::to_string(i) + " vượt ngoài tệp";
    }
    section_ptr[i] = base + s.offset;
    section_count[i] = s.count;
  }
  strings_ = static_cast<const char*>(section_ptr[kStrings]);
  strings_size_ = section_count[kStrings];
  options_ = static_cast<const OptionSet*>(section_ptr[kOptionSets]);
  option_count_ = section_count[kOptionSets];
  filters_ = static_cast<const NetFilter*>(section_ptr[kNetFilters]);
  // Makes the narrowing to 32 bits lossless and keeps kNone from being a filter number.
  if (section_count[kNetFilters] >= kNone) return "quá nhiều bộ lọc";
  filter_count_ = static_cast<uint32_t>(section_count[kNetFilters]);
  keys_ = static_cast<const uint32_t*>(section_ptr[kKeys]);
  key_count_ = section_count[kKeys];
  pairs_ = static_cast<const Pair*>(section_ptr[kPairs]);
  pair_count_ = section_count[kPairs];
  dirs_ = static_cast<const uint32_t*>(section_ptr[kDirectories]);
  dir_count_ = section_count[kDirectories];
  blooms_ = static_cast<const uint64_t*>(section_ptr[kBlooms]);
  bloom_count_ = section_count[kBlooms];
  ids_ = static_cast<const uint32_t*>(section_ptr[kIds]);
  id_count_ = section_count[kIds];
  domain_words_ = static_cast<const uint64_t*>(section_ptr[kDomainLists]);
  domain_word_count_ = section_count[kDomainLists];
  sets_ = static_cast<const FilterSet*>(section_ptr[kFilterSets]);
  cosmetics_ = static_cast<const CosmeticFilter*>(section_ptr[kCosmeticFilters]);
  cosmetic_count_ = section_count[kCosmeticFilters];
  cosmetic_domains_ = static_cast<const Pair*>(section_ptr[kCosmeticDomains]);
  cosmetic_domain_count_ = section_count[kCosmeticDomains];
  cosmetic_index_ = static_cast<const CosmeticIndex*>(section_ptr[kCosmeticIndex]);
  // The loops below read exactly kSetCount sets and a single record of each one-record section, so
  // these counts must be exact.
  if (section_count[kFilterSets] != kSetCount) return "sai số tập bộ lọc";
  if (section_count[kCosmeticIndex] != 1 || section_count[kSuffixIndex] != 1) return "thiếu chỉ mục";
  if (domain_word_count_ == 0) return "thiếu danh sách tên miền";

  auto string_ok = [&](uint64_t begin, uint64_t len) { return in_range(begin, len, strings_size_); };
  // Takes the index of a list's header word. A header at word 5 with 2 includes and 1 exclude
  // needs words 6 to 8, so the section must hold at least 9 words.
  auto domain_list_ok = [&](uint32_t at) {
    if (at == 0) return true;
    if (at >= domain_word_count_) return false;
    uint64_t word = domain_words_[at];
    uint64_t total = (word & 0xffffffffu) + (word >> 32);
    return in_range(uint64_t{at} + 1, total, domain_word_count_);
  };
  // value_limit is the size of the table the values point into; it is unused for an index without
  // values.
  auto index_ok = [&](const HashIndex& x, uint64_t value_limit, bool needs_values) {
    if (needs_values != (x.has_values != 0)) return false;
    if (!in_range(x.begin, x.count, needs_values ? pair_count_ : key_count_)) return false;
    // Bounds the shift below and the directory to 2^24 + 1 entries.
    if (x.dir_bits > 24) return false;
    uint64_t dir_len = (uint64_t{1} << x.dir_bits) + 1;
    if (!in_range(x.dir_begin, dir_len, dir_count_)) return false;
    const uint32_t* dir = dirs_ + x.dir_begin;
    // Starting at 0, never falling and ending at count puts every bucket inside the entries. With
    // dir_bits 2 and count 7, the directory 0, 3, 3, 5, 7 describes four buckets, the second one
    // empty.
    if (dir[0] != 0 || dir[dir_len - 1] != x.count) return false;
    for (uint64_t i = 1; i < dir_len; ++i) {
      if (dir[i] < dir[i - 1]) return false;
    }
    if (x.bloom_words != 0 && !in_range(x.bloom_begin, x.bloom_words, bloom_count_)) return false;
    if (needs_values) {
      for (uint32_t i = 0; i < x.count; ++i) {
        if (pairs_[x.begin + i].value >= value_limit) return false;
      }
    }
    return true;
  };
  auto ids_ok = [&](uint32_t begin, uint32_t count, uint64_t limit) {
    if (!in_range(begin, count, id_count_)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      if (ids_[begin + i] >= limit) return false;
    }
    return true;
  };

  for (uint64_t i = 0; i < option_count_; ++i) {
    const OptionSet& o = options_[i];
    if (!string_ok(o.raw_begin, o.raw_len) || !string_ok(o.value_begin, o.value_len)) return "tùy chọn sai";
    if (!domain_list_ok(o.domains) || !domain_list_ok(o.to) || !domain_list_ok(o.denyallow)) {
      return "danh sách tên miền sai";
    }
  }
  for (uint32_t i = 0; i < filter_count_; ++i) {
    const NetFilter& f = filters_[i];
    // The pattern may be a copy placed after the text, so it needs a range test of its own.
    if (!string_ok(f.text_begin, f.text_len) || !string_ok(f.text_begin + f.pattern_rel, f.pattern_len)) {
      return "bộ lọc sai";
    }
    if (f.token_offset != kNoTokenOffset && f.token_offset >= f.pattern_len) return "bộ lọc sai";
    if (f.options >= option_count_ || (f.pattern_flags & ~kKnownPatternFlags)) return "bộ lọc sai";
  }
  for (uint32_t s = 0; s < kSetCount; ++s) {
    const FilterSet& set = sets_[s];
    if (!index_ok(set.plain_hosts, 0, false) || !index_ok(set.hosts, option_count_, true) ||
        !index_ok(set.tokens, filter_count_, true) || !index_ok(set.domains, filter_count_, true)) {
      return "chỉ mục sai";
    }
    // plain_options may stay kNone while plain_hosts is empty.
    if (set.plain_hosts.count > 0 && set.plain_options >= option_count_) return "chỉ mục sai";
    if (set.min_host_labels == 0) return "chỉ mục sai";
    if (!ids_ok(set.any_begin, set.any_count, filter_count_)) return "chỉ mục sai";
  }
  for (uint64_t i = 0; i < cosmetic_count_; ++i) {
    const CosmeticFilter& c = cosmetics_[i];
    if (!string_ok(c.body_begin, c.body_len)) return "bộ lọc hiển thị sai";
    // Scriptlet is taken as the highest kind; one added after it would be refused until this bound
    // moves.
    if (c.kind > static_cast<uint16_t>(syntax::CosmeticKind::Scriptlet)) return "bộ lọc hiển thị sai";
  }
  for (uint64_t i = 0; i < cosmetic_domain_count_; ++i) {
    const Pair& p = cosmetic_domains_[i];
    // A pair exists only for a filter that has a list, so 0 is refused here; cosmetic_domains uses
    // 0 to say there is none.
    if (p.key >= cosmetic_count_ || p.value == 0 || !domain_list_ok(p.value)) return "bộ lọc hiển thị sai";
  }
  const CosmeticIndex& ci = *cosmetic_index_;
  if (!index_ok(ci.hosts, cosmetic_count_, true) || !index_ok(ci.classes, cosmetic_count_, true) ||
      !index_ok(ci.ids, cosmetic_count_, true) || !ids_ok(ci.generic_begin, ci.generic_count, cosmetic_count_)) {
    return "chỉ mục hiển thị sai";
  }
  const HashIndex& suffixes = *static_cast<const HashIndex*>(section_ptr[kSuffixIndex]);
  // The rule kinds sit in the low bits of the stored keys, so this index carries no values.
  if (!index_ok(suffixes, 0, false) || suffixes.bloom_words != 0) return "chỉ mục hậu tố sai";
  suffix_rules_ = index(suffixes);
  return {};
}

// Binary search, so the pairs must be sorted by filter. With pairs (3, 10) and (8, 25), filter 8
// gives 25, while filter 5 lands on key 8, does not match and gives 0.
uint32_t Image::cosmetic_domains(uint32_t i) const {
  const Pair* begin = cosmetic_domains_;
  const Pair* end = cosmetic_domains_ + cosmetic_domain_count_;
  const Pair* it = std::lower_bound(begin, end, i, [](const Pair& p, uint32_t id) { return p.key < id; });
  return it != end && it->key == i ? it->value : 0;
}

}  // namespace talvo_browser::adblock
