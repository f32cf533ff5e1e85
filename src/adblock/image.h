#pragma once
// An image in memory: the bytes (built here or read from a file), checked once, and
// typed views into its sections. Nothing in it changes after it is made except the
// cache of compiled regular expressions.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "adblock/format.h"
#include "adblock/index.h"
#include "adblock/regex.h"

namespace talvo_browser::adblock {

// 8-byte aligned bytes.
struct Storage {
  std::unique_ptr<uint64_t[]> words;
  size_t size = 0;
  static Storage allocate(size_t size);
  std::byte* data() { return reinterpret_cast<std::byte*>(words.get()); }
  const std::byte* data() const { return reinterpret_cast<const std::byte*>(words.get()); }
};

uint64_t image_checksum(const std::byte* data, size_t size);

class Image {
 public:
  // Checks the structure (and, when `verify_checksum`, the checksum) and takes the bytes;
  // null with `error` set when they are refused.
  static std::unique_ptr<Image> open(Storage storage, bool verify_checksum, std::string& error);

  std::span<const std::byte> bytes() const { return {storage_.data(), storage_.size}; }
  const format::Header& header() const { return *reinterpret_cast<const format::Header*>(storage_.data()); }
  uint64_t uid() const { return uid_; }

  std::string_view str(uint32_t begin, uint32_t len) const { return {strings_ + begin, len}; }
  const format::OptionSet& options(uint32_t i) const { return options_[i]; }
  uint64_t option_count() const { return option_count_; }
  const format::NetFilter& filter(uint32_t i) const { return filters_[i]; }
  uint32_t filter_count() const { return filter_count_; }
  const format::FilterSet& set(format::SetId id) const { return sets_[id]; }
  const format::CosmeticFilter& cosmetic(uint32_t i) const { return cosmetics_[i]; }
  // The DomainList of a cosmetic filter that has one (kCosmeticDomains), else 0.
  uint32_t cosmetic_domains(uint32_t i) const;
  const format::CosmeticIndex& cosmetic_index() const { return *cosmetic_index_; }
  const uint64_t* domain_words() const { return domain_words_; }
  const uint32_t* ids() const { return ids_; }

  IndexView index(const format::HashIndex& h) const {
    IndexView v;
    if (h.has_values) {
      v.pairs = pairs_ + h.begin;
    } else {
      v.keys = keys_ + h.begin;
    }
    v.dir = dirs_ + h.dir_begin;
    v.count = h.count;
    v.bits = h.dir_bits;
    if (h.bloom_words) {
      v.bloom = blooms_ + h.bloom_begin;
      v.bloom_words = h.bloom_words;
    }
    return v;
  }
  const IndexView& suffix_rules() const { return suffix_rules_; }
  RegexCache& regexes() const { return *regexes_; }

 private:
  Image() = default;
  std::string check();

  Storage storage_;
  uint64_t uid_ = 0;
  const char* strings_ = nullptr;
  uint64_t strings_size_ = 0;
  const format::OptionSet* options_ = nullptr;
  uint64_t option_count_ = 0;
  const format::NetFilter* filters_ = nullptr;
  uint32_t filter_count_ = 0;
  const uint32_t* keys_ = nullptr;
  uint64_t key_count_ = 0;
  const format::Pair* pairs_ = nullptr;
  uint64_t pair_count_ = 0;
  const uint32_t* dirs_ = nullptr;
  uint64_t dir_count_ = 0;
  const uint64_t* blooms_ = nullptr;
  uint64_t bloom_count_ = 0;
  const uint32_t* ids_ = nullptr;
  uint64_t id_count_ = 0;
  const uint64_t* domain_words_ = nullptr;
  uint64_t domain_word_count_ = 0;
  const format::FilterSet* sets_ = nullptr;
  const format::CosmeticFilter* cosmetics_ = nullptr;
  uint64_t cosmetic_count_ = 0;
  const format::Pair* cosmetic_domains_ = nullptr;
  uint64_t cosmetic_domain_count_ = 0;
  const format::CosmeticIndex* cosmetic_index_ = nullptr;
  IndexView suffix_rules_;
  std::unique_ptr<RegexCache> regexes_;
};

}  // namespace talvo_browser::adblock
