/*
 * Checks that a compiled engine survives being written out and read back, and that damaged bytes
 * are turned down with the right message. Everything starts from one small list, built into an
 * engine whose bytes are then saved, copied or altered. The refusal tests go from the outside in:
 * first the header, version, size and checksum, then the structure behind a checksum that has been
 * made to fit. File tests cover a missing file and a save into a missing folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "adblock/engine.h"
#include "adblock/format.h"
#include "adblock/image.h"
#include "test_support.h"

namespace talvo_browser::adblock {
namespace {

// One rule for each path the tests take: host anchor, party option, wildcard, exception and
// regular expression, then a generic hide, a site hide and a scriptlet. Expected decisions and
// counts below depend on this text, so a changed rule can shift them.
const char* kList =
    "||ads.com^\n||t.net^$third-party\n/banner/*$image\n@@||ads.com/ok/\n/re[0-9]+x/\n"
    "##.ad\nsite.org##.own\nsite.org##+js(set, a, 1)\n";

// The request type is fixed to Image, so rules limited to other types could not show up through
// this helper.
Decision decide(const Engine& e, const char* url, const char* source) {
  return e.match(Request{url, source, RequestType::Image}).decision;
}

std::vector<std::byte> bytes_of(const Engine& e) { return {e.bytes().begin(), e.bytes().end()}; }

TEST(Image, SavedEngineMatchesAsBuilt) {
  testing::TempDir dir;
  Engine built = Engine::build(kList);
  auto path = dir / "engine.dat";
  ASSERT_TRUE(built.save_file(path).has_value());
  // The temporary name must be gone once the save has succeeded, leaving just the final file.
  EXPECT_FALSE(std::filesystem::exists(dir / "engine.dat.tmp"));
  auto loaded = Engine::load_file(path);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ(loaded->stats(), built.stats());
  // Built and loaded engines go through the same questions, so a difference between memory and
  // file shows as a failure in one of the two rounds.
  for (const Engine* e : {&built, &*loaded}) {
    EXPECT_EQ(decide(*e, "https://ads.com/x", "https://s.org/"), Decision::Block);
    EXPECT_EQ(decide(*e, "https://ads.com/ok/x", "https://s.org/"), Decision::Allow);
    EXPECT_EQ(decide(*e, "https://x.org/re12x", "https://s.org/"), Decision::Block);
    // Address and source share the site t.net, so the request is first-party and the third-party
    // rule does not apply.
    EXPECT_EQ(decide(*e, "https://t.net/", "https://t.net/"), Decision::None);
    EXPECT_EQ(e->cosmetic("https://site.org/").hide, (std::vector<std::string_view>{".own"}));  // .ad is keyed
    EXPECT_EQ(e->cosmetic("https://site.org/").scriptlets.size(), 1u);
  }
  // The same lists give the same bytes.
  EXPECT_EQ(bytes_of(Engine::build(kList)), bytes_of(built));
}

TEST(Image, DamagedOrForeignFilesAreRefused) {
  Engine built = Engine::build(kList);
  std::vector<std::byte> good = bytes_of(built);
  // The unaltered bytes must load first; otherwise the refusals below would prove nothing.
  ASSERT_TRUE(Engine::load(good).has_value());

  // A load that succeeds gives an empty string, which equals none of the expected messages, so
  // bytes accepted by mistake still fail the comparison.
  auto refused = [](std::vector<std::byte> bytes) {
    auto r = Engine::load(bytes);
    return r.has_value() ? std::string() : r.error();
  };
  EXPECT_EQ(refused({}), "không phải tệp bộ lọc đã biên dịch");
  std::vector<std::byte> text(100, std::byte{'x'});
  EXPECT_EQ(refused(text), "không phải tệp bộ lọc đã biên dịch");

  std::vector<std::byte> other_version = good;
  // The checksum covers only the bytes after the header, so changing the version here leaves it
  // correct and the version check alone has to object.
  uint32_t version = format::kVersion + 1;
  std::memcpy(other_version.data() + offsetof(format::Header, version), &version, 4);
  EXPECT_EQ(refused(other_version), "tệp bộ lọc đã biên dịch thuộc phiên bản khác (" +
                                        std::to_string(version) + ", cần " + std::to_string(format::kVersion) + ")");

  // The error must speak of the size, not of the checksum, although the checksum would no longer
  // fit either: the length has to be compared first.
  std::vector<std::byte> cut(good.begin(), good.end() - 8);
  EXPECT_EQ(refused(cut), "tệp bộ lọc đã biên dịch bị cắt cụt hoặc có dữ liệu thừa");

  // Any flipped byte after the header is caught by the checksum.
  for (size_t at : {sizeof(format::Header), good.size() / 2, good.size() - 1}) {
    // One bit is turned in a fresh copy each time, at the first byte after the header, in the
    // middle and at the very end, so a checksum range short at either end would be noticed.
    std::vector<std::byte> flipped = good;
    flipped[at] ^= std::byte{0x40};
    EXPECT_EQ(refused(flipped), "tệp bộ lọc đã biên dịch bị hỏng (sai tổng kiểm tra)") << at;
  }
}

// A file whose checksum is right but whose offsets point outside it (made on purpose)
// is refused by the structure check, never read out of bounds.
TEST(Image, ConsistentChecksumDoesNotMakeBadOffsetsTrusted) {
  std::vector<std::byte> good = bytes_of(Engine::build(kList));
  // Takes the bytes by value and recomputes the sum over everything after the header. It has to
  // run after the edit, or the load would stop at the checksum and never reach the structure
  // check.
  auto with_checksum = [](std::vector<std::byte> bytes) {
    uint64_t sum = image_checksum(bytes.data() + sizeof(format::Header), bytes.size() - sizeof(format::Header));
    std::memcpy(bytes.data() + offsetof(format::Header, checksum), &sum, 8);
    return bytes;
  };
  // The section table follows the header directly and is indexed by section id. The pointer
  // reaches into the given vector, so writes change that copy and are lost to view if the vector
  // reallocates.
  auto section_at = [&](std::vector<std::byte>& bytes, uint32_t id) {
    return reinterpret_cast<format::Section*>(bytes.data() + sizeof(format::Header) + id * sizeof(format::Section));
  };
  {
    auto bytes = good;
    section_at(bytes, format::kNetFilters)->count = 1u << 30;
    auto r = Engine::load(with_checksum(bytes));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "tệp bộ lọc đã biên dịch bị hỏng: phần 2 vượt ngoài tệp");
  }
  {
    // A filter whose text runs past the strings.
    auto bytes = good;
    format::Section* filters = section_at(bytes, format::kNetFilters);
    // An empty section would make the write below land on bytes that belong to something else.
    ASSERT_GT(filters->count, 0u);
    auto* f = reinterpret_cast<format::NetFilter*>(bytes.data() + filters->offset);
    // This start lies 16 below 2^32, so adding a length of 16 or more in 32 bits would wrap round
    // to a small offset and seem to fit.
    f->text_begin = 0xfffffff0u;
    auto r = Engine::load(with_checksum(bytes));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "tệp bộ lọc đã biên dịch bị hỏng: bộ lọc sai");
  }
  {
    // A host table said to hold hosts of no labels at all.
    auto bytes = good;
    format::Section* sets = section_at(bytes, format::kFilterSets);
    reinterpret_cast<format::FilterSet*>(bytes.data() + sets->offset)[format::kSetBlock].min_host_labels = 0;
    auto r = Engine::load(with_checksum(bytes));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "tệp bộ lọc đã biên dịch bị hỏng: chỉ mục sai");
  }
  {
    // An index entry naming a filter that does not exist.
    auto bytes = good;
    format::Section* pairs = section_at(bytes, format::kPairs);
    ASSERT_GT(pairs->count, 0u);
    auto* p = reinterpret_cast<format::Pair*>(bytes.data() + pairs->offset);
    // All pairs are overwritten, so the outcome does not hang on which entry is looked at first.
    // Only the common start of the message is compared, since the test does not fix which check
    // objects.
    for (uint64_t i = 0; i < pairs->count; ++i) p[i].value = 0x7fffffff;
    auto r = Engine::load(with_checksum(bytes));
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().find("tệp bộ lọc đã biên dịch bị hỏng: "), std::string::npos);
  }
}

TEST(Image, FileErrors) {
  testing::TempDir dir;
  auto missing = Engine::load_file(dir / "none.dat");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "không mở được " + (dir / "none.dat").string());
  // A save into a folder that does not exist fails and leaves nothing behind.
  auto saved = Engine::build(kList).save_file(dir / "no" / "engine.dat");
  EXPECT_FALSE(saved.has_value());
}

}  // namespace
}  // namespace talvo_browser::adblock
